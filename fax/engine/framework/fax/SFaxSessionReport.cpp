// The fax session's report steps: the report request and reply, and the TX report.
#include "fax/SFaxReports.h"

#include "core/SDynamicBuffer.h"
#include "core/SLogger.h"
#include "fax/FaxPacket.h"

#include <algorithm>
#include <cstring>

namespace VeltorFramework::FaxSDK {

using namespace Packet;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_FAX_SDK");
}

constexpr std::uint32_t kFirstPiece = 65536;
// The most report data a device can have: one item of at most 39 bytes for each of the 65536 job
// identifiers.
constexpr std::uint32_t kMaxReportData = 65536u * SFaxReportItem::kMaxSize;

} // namespace

FaxSdkStatus SFaxSession::getReport(const std::uint8_t* request, std::uint32_t requestSize,
                                    std::vector<SFaxReportItem>& items)
{
    if (!device_)
        return WRONG_USAGE_FAX_SDK;
    std::uint8_t reply[28];
    Common::SConstByteRange range{request, requestSize};
    std::uint32_t received = 0;
    Common::SDeviceRes r = device_->execute(&range, 1, reply, sizeof reply, received, true);
    if (r != Common::SDeviceRes::SUCCESS) {
        log().print(L"[FAX GET REPORT] ERROR: execute command");
        return deviceResultToFaxStatus(r);
    }
    if (!startsWith(reply, 0x04, 0x00)) {
        log().print(L"[FAX GET REPORT] ERROR: fax command is not valid");
        return ERROR;
    }
    std::uint32_t length = getU32(reply + 4);
    if (length < 20 || length - 20 > kMaxReportData) {
        log().print(L"[FAX GET REPORT] ERROR: packet length (%d) is invalid", length);
        return ERROR;
    }
    if (length == 20)
        return SUCCESS;
    // The buffer grows with the data as it arrives (doubling from 64 KB), so a length the device
    // does not send takes no memory ahead of its bytes.
    std::uint32_t dataSize = length - 20;
    SDynamicBuffer<std::uint8_t> data;
    std::uint32_t saved = 0;
    device_->getReadCommandTimeout(saved);
    device_->setReadCommandTimeout(0);
    for (std::uint32_t have = 0; have < dataSize; have += received) {
        std::uint32_t piece = std::min(dataSize - have, std::max<std::uint32_t>(kFirstPiece, have));
        if (!data.resize(std::size_t(have) + piece)) {
            device_->setReadCommandTimeout(saved);
            log().print(L"[FAX GET REPORT] ERROR: can't allocate buffer, size=%d", dataSize);
            return ERROR;
        }
        r = device_->read(data.data() + have, piece, received, true);
        if (r != Common::SDeviceRes::SUCCESS)
            break;
    }
    device_->setReadCommandTimeout(saved);
    if (r != Common::SDeviceRes::SUCCESS) {
        log().print(L"[FAX GET REPORT] ERROR: read report data");
        return deviceResultToFaxStatus(r);
    }
    device_->discardInput();
    return walkReportItems(data.data(), dataSize, items, callback_);
}

FaxSdkStatus SFaxSession::getTxReport(std::vector<SFaxTxReportEntry>& entries)
{
    if (!opened_)
        return NOT_OPENED;
    if (state_ == 7) {
        lastError_ = WRONG_USAGE_FAX_SDK;
        return lastError_;
    }
    log().print(L"[FAX GET TX REPORT]: START");
    std::uint8_t request[28];
    header(request, 0x03, 0x00, 20);
    std::memcpy(request + 8, job_.hostBlock, 20);
    std::vector<SFaxReportItem> items;
    FaxSdkStatus r = getReport(request, sizeof request, items);
    log().print(L"[FAX GET TX REPORT]: %ts", faxSdkStatusName(r));
    lastError_ = r;
    if (r != SUCCESS)
        return r;
    entries.clear();
    for (const SFaxReportItem& item : items) {
        SFaxTxReportEntry e;
        if (!decodeTxReportItem(item, e))
            return ERROR;
        entries.push_back(e);
    }
    return SUCCESS;
}

} // namespace VeltorFramework::FaxSDK
