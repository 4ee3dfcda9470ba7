// Report items, the notify tables over USB and SNMP, and the address texts.
#include "fax/SFaxReports.h"

#include "core/SLogger.h"
#include "core/VFStringRoutines.h"
#include "device/SDevice.h"
#include "fax/FaxNumber.h"
#include "fax/FaxPacket.h"

#include <arpa/inet.h>

#include <cstring>

namespace VeltorFramework::FaxSDK {

using namespace Packet;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_FAX_SDK");
}

constexpr std::uint32_t kUsbTableLimit = 20480;
constexpr std::uint16_t kUsbBlock = 255;

const wchar_t* yesNo(bool b)
{
    return b ? L"YES" : L"NO";
}

const wchar_t* resultName(FaxReportResult r)
{
    const wchar_t* n = faxReportResultName(r);
    return n ? n : L"";
}

} // namespace

FaxSdkStatus walkReportItems(const std::uint8_t* data, std::uint32_t size, std::vector<SFaxReportItem>& items,
                             Common::ISCallback* callback)
{
    std::uint32_t o = 0;
    while (o < size) {
        if (data[o] == 255) {
            log().print(L"[FAX GET REPORT] ERROR: item data size is 0");
            return ERROR;
        }
        std::uint32_t s = std::uint32_t(data[o]) + 1;
        if (s > size - o) {
            log().print(L"[FAX GET REPORT] ERROR: item data size is incorrect (data size = '%d', report size = '%d', "
                        L"offset = '%d'",
                        s, size, o);
            return ERROR;
        }
        if (s < 16 || s > SFaxReportItem::kMaxSize) {
            log().print(L"[FAX GET REPORT] ERROR: phone number size '%d' > '%d'", static_cast<int>(s) - 16, 23);
            return ERROR;
        }
        SFaxReportItem item;
        std::memset(item.bytes, 0xFF, sizeof item.bytes);
        std::memcpy(item.bytes, data + o, s);
        items.push_back(item);
        Common::SFaxProgress progress;
        progress.kind = 2;
        progress.current = o;
        progress.total = size;
        if (callback && !callback->onProgress(progress)) {
            log().print(L"[FAX GET REPORT] CANCEL by user");
            return CANCEL;
        }
        o += s;
    }
    return SUCCESS;
}

bool decodeTxReportItem(const SFaxReportItem& item, SFaxTxReportEntry& e)
{
    std::size_t s = item.size();
    if (s > SFaxReportItem::kMaxSize || s < 16)
        return false;
    const std::uint8_t* b = item.bytes;
    e = SFaxTxReportEntry();
    e.jobId = getU16(b + 1);
    e.startMonth = b[3];
    e.startDay = b[4];
    e.startHour = b[5];
    e.startMinute = b[6];
    e.durationMinutes = b[7];
    e.durationSeconds = b[8];
    e.kind = b[9] >= 1 && b[9] <= 3 ? b[9] : 0;
    e.pagesSent = getU16(b + 10);
    e.totalPages = getU16(b + 12);
    e.code = b[14];
    e.result = toFaxReportResult(e.code);
    std::size_t numberBytes = s - 16;
    if (b[15] == 0) {
        wchar_t digits[48];
        if (unpackFaxNumber(b + 16, numberBytes, digits, 48))
            e.number.assign(digits);
    } else if (b[15] == 1 && numberBytes) {
        if (!e.number.assign(reinterpret_cast<const char*>(b + 16), numberBytes))
            e.number.clear();
    }
    return true;
}

void decodeUsbNotifyBlock(const std::uint8_t* data, std::size_t size, std::vector<SFaxNotifyEntry>& entries)
{
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::uint8_t* p = data + i;
        if (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF)
            continue;
        SFaxNotifyEntry e;
        e.jobId = getU16(p);
        e.completed = !(p[2] & 0x80);
        e.code = p[2] & 0x7F;
        e.result = toFaxReportResult(e.code);
        log().print(L"[FAX GET NOTIFY REPORT USB]: \n   JOB_ID:\t\t%d\n   COMPLETED:\t%ts\n   ERROR:\t\t%ts", e.jobId,
                    yesNo(e.completed), resultName(e.result));
        entries.push_back(e);
    }
}

FaxSdkStatus getUsbNotifyReport(const Common::USB::SUSBDeviceInfo& info, std::vector<SFaxNotifyEntry>& entries)
{
    log().print(L"[FAX GET NOTIFY REPORT USB]: START");
    Common::SDevice device;
    Common::SDeviceRes r = device.open(info);
    if (r != Common::SDeviceRes::SUCCESS) {
        log().print(L"[FAX GET NOTIFY REPORT USB]: ERROR: can't open device (%ts)", info.getModelName().c_str());
        return deviceResultToFaxStatus(r);
    }
    std::uint8_t head[8] = {};
    std::uint32_t got = 0;
    r = device.requestOnEndpointZero(0xC1, 0x1E, 0, 0, head, sizeof head, got, 5000, true);
    if (r != Common::SDeviceRes::SUCCESS) {
        log().print(L"[FAX GET NOTIFY REPORT USB]: ERROR: can't get table size");
        return deviceResultToFaxStatus(r);
    }
    if (got < 6 || head[0] != 0x1E || head[1] != 0x00) {
        log().print(L"[FAX GET NOTIFY REPORT USB]: ERROR: table size response is invalid");
        return ERROR;
    }
    std::uint32_t size = getU32(head + 2);
    if (size > kUsbTableLimit)
        size = kUsbTableLimit;
    std::uint32_t blocks = (size + kUsbBlock - 1) / kUsbBlock;
    log().print(L"[FAX GET NOTIFY REPORT USB]: INFO: table size = %d, block count = %d", size, blocks);
    for (std::uint32_t b = 1; b <= blocks; ++b) {
        std::uint8_t block[kUsbBlock];
        r = device.requestOnEndpointZero(0xC1, 0x1E, static_cast<std::uint16_t>(b), 0, block, kUsbBlock, got, 5000,
                                         true);
        if (r != Common::SDeviceRes::SUCCESS) {
            log().print(L"[FAX GET NOTIFY REPORT USB]: ERROR: can't receive block info");
            return deviceResultToFaxStatus(r);
        }
        decodeUsbNotifyBlock(block, got < kUsbBlock ? got : kUsbBlock, entries);
    }
    device.close();
    log().print(L"[FAX GET NOTIFY REPORT USB]: SUCCESS");
    return SUCCESS;
}

void decodeNetNotifyTable(const std::uint8_t* data, std::size_t size, std::vector<SFaxNotifyEntry>& entries)
{
    std::size_t o = 0;
    while (o + 9 <= size) {
        const std::uint8_t* p = data + o;
        SFaxNotifyEntry e;
        std::uint8_t status;
        if (p[0] != 0) {
            std::memcpy(e.origin, p, 6);
            e.jobId = getU16(p + 6);
            status = p[8];
            e.address = formatIPv4(p);
            o += 9;
        } else {
            if (o + 27 > size)
                break;
            std::uint8_t v6[16];
            std::memcpy(v6, p + 1, 8);
            std::memcpy(v6 + 8, p + 10, 8);
            std::memcpy(e.origin, p + 18, 6);
            e.jobId = getU16(p + 24);
            status = p[26];
            e.address = formatIPv6(v6);
            o += 27;
        }
        e.completed = !(status & 0x80);
        e.code = status & 0x7F;
        e.result = toFaxReportResult(e.code);
        log().print(L"[FAX GET NOTIFY REPORT]: \n   IP ADDRESS: %ts\n   JOB_ID:\t\t%d\n   COMPLETED:\t%ts\n   ERROR:\t\t%ts",
                    e.address.c_str(), e.jobId, yesNo(e.completed), resultName(e.result));
        entries.push_back(e);
    }
}

bool GetReportFunctor::operator()(SNMPSDK::SSNMPHost& host)
{
    SNMPSDK::SSNMPOidValue value;
    if (host.getValue(kNotifyTableOid, value))
        buffer_ = value.getByteVal();
    else
        buffer_.clear();
    log().print(L"[FAX GET NOTIFY REPORT]: execute report functor, buffer size is '%d'",
                static_cast<int>(buffer_.size()));
    return true;
}

FaxSdkStatus SFaxNetReportSource::getNotifyReport(std::vector<SFaxNotifyEntry>& entries)
{
    log().print(L"[FAX GET NOTIFY REPORT]: START");
    std::vector<SNMPSDK::SSNMPOidDesc> oids{SNMPSDK::SSNMPOidDesc(kNotifyTableOid, SNMPSDK::SSNMPOidDesc::Bytes)};
    SNMPSDK::SSNMP snmp(community_);
    GetReportFunctor functor;
    if (!snmp.requestAsync(false, device_.getIpAddress().c_str(), 0, oids, functor, 500)) {
        log().print(L"[FAX GET NOTIFY REPORT]: ERROR");
        return ERROR;
    }
    log().print(L"[FAX GET NOTIFY REPORT]: SUCCESS");
    decodeNetNotifyTable(functor.buffer().data(), functor.buffer().size(), entries);
    return SUCCESS;
}

SWString formatIPv4(const std::uint8_t b[4])
{
    wchar_t text[16];
    VFStringRoutines::Sprintf(text, 16, L"%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return SWString(text);
}

SWString formatIPv6(const std::uint8_t b[16])
{
    char text[INET6_ADDRSTRLEN];
    SWString out;
    if (::inet_ntop(AF_INET6, b, text, sizeof text))
        out.assign(text);
    return out;
}

} // namespace VeltorFramework::FaxSDK
