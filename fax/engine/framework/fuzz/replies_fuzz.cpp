// Device replies of any shape to the fax session's query steps and TX report, and the text decoders
// of device answers: packed fax numbers and device-ID values.
#include "device/DeviceId.h"
#include "device/ISDevicePort.h"
#include "device/SDevice.h"
#include "fax/FaxNumber.h"
#include "fax/SFaxReports.h"
#include "fax/SFaxSession.h"

#include "qvrtest/fakeclock.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace VeltorFramework;

namespace {

// A port that takes every write and answers reads from the fuzzer's bytes, then times out.
class ReplyPort final : public Common::ISDevicePort {
public:
    explicit ReplyPort(std::string_view replies) : replies_(replies) {}
    bool release() override
    {
        delete this;
        return true;
    }
    Common::DevicePortResult open() override
    {
        open_ = true;
        return Common::SUCCESS;
    }
    bool isOpen() const override { return open_; }
    Common::DevicePortResult write(const void*, std::uint32_t length, std::uint32_t& written, std::uint32_t) override
    {
        written = length;
        return Common::SUCCESS;
    }
    Common::DevicePortResult read(void* buffer, std::uint32_t size, std::uint32_t& received, std::uint32_t) override
    {
        received = 0;
        if (replies_.empty())
            return Common::TIMEOUT;
        // The first byte of each piece says how many bytes this read hands over.
        std::size_t n = static_cast<std::uint8_t>(replies_[0]) + 1;
        replies_.remove_prefix(1);
        n = std::min({n, replies_.size(), static_cast<std::size_t>(size)});
        std::memcpy(buffer, replies_.data(), n);
        replies_.remove_prefix(n);
        received = static_cast<std::uint32_t>(n);
        return n ? Common::SUCCESS : Common::TIMEOUT;
    }
    bool discardInput() override { return true; }
    Common::DevicePortResult requestOnEndpointZero(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, void*,
                                                   std::uint16_t, std::uint32_t& t, std::uint32_t) override
    {
        t = 0;
        return Common::NOT_SUPPORTED;
    }
    bool close() override
    {
        open_ = false;
        return true;
    }
    bool getLocalIpAddress(std::uint8_t (&)[16]) override { return false; }
    bool getLocalIpAddress(std::uint8_t (&)[4]) override { return false; }
    bool getLocalIpAddress(SWString&) override { return false; }

private:
    std::string_view replies_;
    bool open_ = false;
};

class ReplyInfo final : public Common::ISDeviceInfo {
public:
    explicit ReplyInfo(std::string_view replies) : replies_(replies) {}
    Common::ISDevicePort* createPort() const override { return new ReplyPort(replies_); }
    void destroyPort(Common::ISDevicePort* port) const override { delete port; }

private:
    std::string_view replies_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static qvrtest::ScopedFakeClock clock;
    std::string_view all(reinterpret_cast<const char*>(data), size);

    ReplyInfo info(all);
    Common::SDevice device;
    if (device.open(info) == Common::SDeviceRes::SUCCESS) {
        FaxSDK::SFaxSessionPtr session;
        FaxSDK::createFaxSession(session, &device, nullptr);
        FaxSDK::SFaxCapabilities caps;
        session.queryCapabilities(caps);
        FaxSDK::SFaxJobInfo job;
        job.pageCount = 1;
        job.userId.assign(L"user");
        job.password.assign(L"pass");
        job.addressees.push_back({1, SWString(L"123")});
        if (session.checkConnection(job) == FaxSDK::SUCCESS) {
            std::vector<FaxSDK::SFaxTxReportEntry> report;
            session.getTxReport(report);
            const std::uint8_t page[3] = {1, 2, 3};
            session.sendDocument(3, page);
        }
        session.reset();
    }

    wchar_t number[2 * 23 + 1];
    FaxSDK::unpackFaxNumber(data, std::min<std::size_t>(size, 23), number, sizeof number / sizeof number[0]);

    SWString id;
    id.assignUtf8(all.data(), std::min<std::size_t>(size, 512));
    Common::getDeviceIdValue(id, L"MODE");
    Common::getDeviceIdValue(id, L"MDL");
    Common::isFax3(id);
    return 0;
}
