// The device answers the status monitor's ports read: the first byte picks the reader, the rest is
// the answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/text.h"
#include "statusmon/IPv4NetworkPrinterPort.h"
#include "statusmon/IPv6NetworkPrinterPort.h"
#include "statusmon/USBPrinterPort.h"
#include "statusmon/WSDPrinterPort.h"
#include "statusmon/WsDiscovery.h"

namespace {

// A USB device that answers every vendor request with the fuzzer's bytes.
class ReplyDevice : public plat::UsbDevice {
public:
    explicit ReplyDevice(std::string reply) : reply_(std::move(reply)) {}
    plat::UsbStatus open(std::uint16_t, std::uint16_t) override { return plat::UsbStatus::Ok; }
    void close() override {}
    bool isOpen() const override { return true; }
    plat::UsbStatus write(const void*, std::size_t, std::size_t& written, std::uint32_t) override
    {
        written = 0;
        return plat::UsbStatus::Failed;
    }
    plat::UsbStatus read(void*, std::size_t, std::size_t& got, std::uint32_t) override
    {
        got = 0;
        return plat::UsbStatus::Failed;
    }
    plat::UsbStatus deviceId(std::string& id) override
    {
        id = reply_;
        return plat::UsbStatus::Ok;
    }
    plat::UsbStatus vendorRequest(const plat::UsbVendorRequest& request, void* reply, std::size_t length,
                                  std::size_t& got) override
    {
        // Document blocks past the first few answer nothing, so a large announced length ends.
        if (request.code == 0x0D && (request.valueHigh || request.valueLow > 4)) {
            got = 0;
            return plat::UsbStatus::Failed;
        }
        got = std::min(length, reply_.size());
        std::copy(reply_.begin(), reply_.begin() + static_cast<std::ptrdiff_t>(got),
                  static_cast<char*>(reply));
        return plat::UsbStatus::Ok;
    }
    void setTimeouts(const plat::UsbTimeouts&) override {}
    plat::UsbTimeouts timeouts() const override { return {}; }

private:
    std::string reply_;
};

template <typename Port> struct TextPort : Port {
    TextPort() : Port(L"p", L"q", L"m", L"127.0.0.1", L"public") {}
    void convert(const std::wstring& text)
    {
        this->m_szJobTable = text;
        this->ConvertNetJob();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::wstring text = plat::fromUtf8(bytes);
    switch (data[0] % 5) {
    case 0: {
        static TextPort<IPv4NetworkPrinterPort> v4;
        static TextPort<IPv6NetworkPrinterPort> v6;
        v4.convert(text.substr(0, 1023));
        v6.convert(text.substr(0, 1023));
        break;
    }
    case 1: {
        USBPrinterPort port(L"USB001", L"q", L"m");
        port.SetControlPort(std::make_unique<ReplyDevice>(bytes));
        port.GetJobTable();
        port.GetStatus();
        std::wstring tag;
        port.GetServiceTag(tag);
        port.GetTrayCapacityNLevel(static_cast<int>(bytes.size() % 8));
        port.GetTraySizeNType1To3();
        port.GetTraySizeNType4To5();
        port.GetXmlFile();
        break;
    }
    case 2: {
        std::vector<std::string> xaddrs;
        WsDiscovery::ParseMatches(bytes, "urn:uuid:1", xaddrs);
        break;
    }
    default: {
        std::wstring host;
        WSDPrinterPort::CutLocation(text, host);
        break;
    }
    }
    return 0;
}
