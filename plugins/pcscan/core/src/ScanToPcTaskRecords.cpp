#include "pcscan/ScanToPcTaskRecords.h"

#include "common/StringUtil.h"
#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "pcscan/ScanActivationRecord.h"

#include <plat/guid.h>
#include <plat/text.h>

#include <cstring>

namespace ScanToPcTaskRecords {

namespace {

const char* const kScanRequestObject = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.";

} // namespace

// The id with the status entry cut out.
std::wstring RemoveStatusEntry(const std::wstring& deviceId)
{
    const std::size_t p = deviceId.find(L"STATUS:");
    if (p == std::wstring::npos)
        return deviceId;
    const std::size_t end = deviceId.find(L';', p);
    if (end == std::wstring::npos)
        return deviceId.substr(0, p);
    return deviceId.substr(0, p) + deviceId.substr(end + 1);
}

// Vendor and product texts as one hexadecimal number.
std::uint32_t UsbIdentity(const std::wstring& vid, const std::wstring& pid)
{
    return StringUtil::ParseNumber(vid + pid);
}

// The object and the instance id, UTF-8.
std::string ScanRequestAddress(const std::wstring& instanceId)
{
    return kScanRequestObject + plat::toUtf8(instanceId);
}

// The fixed fields, the device id without status and the port.
bool FillUsbMonitor(ULONG& size, const ScanActivationRecord& record, std::uint32_t identity, BYTE* buffer)
{
    if (buffer == nullptr || size < kUsbMonitorSize)
        return false;
    size = kUsbMonitorSize;
    TavRecordWriter w(buffer, kUsbMonitorSize);
    w.U32(0, 0x10000);
    w.U32(4, 0x20001);
    w.U32(12, 3000);
    w.U32(32, identity);
    w.Wide(40, 256, RemoveStatusEntry(record.deviceid));
    w.Wide(552, 256, record.portorip);
    w.U32(1064, 0x22003C);
    w.U32(1068, 3);
    const BYTE request[3] = {0x9A, 0x00, 0x00};
    w.Bytes(1072, request, sizeof request);
    w.U32(1328, 8);
    w.U8(1590, 0xFF);
    return w.Ok();
}

// The fixed fields, the host, the community and the scan-request address.
bool FillSnmpScanMonitor(const ScanActivationRecord& record, const std::wstring& instanceId,
                         const std::wstring& community, ULONG& size, BYTE* buffer)
{
    if (buffer == nullptr || size < kSnmpMonitorSize)
        return false;
    size = kSnmpMonitorSize;
    TavRecordWriter w(buffer, kSnmpMonitorSize);
    w.U32(0, 0x10001);
    w.U32(4, 0x30000);
    w.U32(8, 0x20000);
    w.U32(52, 3000);
    w.Narrow(56, 256, plat::toUtf8(record.portorip));
    w.Narrow(316, 128, plat::toUtf8(community.empty() ? std::wstring(L"public") : community));
    w.U32(452, 10);
    w.Narrow(kScanRequestOffset, kScanRequestBytes, ScanRequestAddress(instanceId));
    w.U32(720, 0x40004);
    w.U8(980, 31);
    return w.Ok();
}

// Version, type, the product and the callback class.
bool FillInvokeAction(BYTE* buffer, ULONG& size, const std::wstring& callbackClass)
{
    if (buffer == nullptr || size < kActionSize)
        return false;
    size = kActionSize;
    TavRecordWriter w(buffer, kActionSize);
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    CLSID clsid{};
    const std::wstring text = callbackClass.substr(0, 255);
    if (FAILED(::CLSIDFromString(text.c_str(), &clsid)) || clsid == GUID{})
        return false;
    w.Guid(12, GUID_WEX_PRODUCT);
    w.Guid(28, clsid);
    return w.Ok();
}

// The address field rewritten whole, the rest of the record kept.
bool SetScanRequestAddress(BYTE* record, ULONG size, const std::wstring& instanceId)
{
    if (record == nullptr || size < kScanRequestOffset + kScanRequestBytes)
        return false;
    BYTE field[kScanRequestBytes];
    TavRecordWriter w(field, sizeof field);
    w.Narrow(0, sizeof field, ScanRequestAddress(instanceId));
    std::memcpy(record + kScanRequestOffset, field, sizeof field);
    return w.Ok();
}

} // namespace ScanToPcTaskRecords
