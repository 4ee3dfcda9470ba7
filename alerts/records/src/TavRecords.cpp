#include "tavrecords/TavRecords.h"

#include "common/TavRecordReader.h"
#include "common/TavRecordWriter.h"
#include "common/TavTaskManager.h"
#include "plat/text.h"
#include "tickwell/TickwellIds.h"

namespace {

constexpr std::size_t kWideField = 256;
constexpr std::size_t kTrayTextField = 264;
constexpr std::size_t kTooltipField = 128;
constexpr std::size_t kAddressField = 40;
constexpr std::size_t kCommunityField = 128;
constexpr std::size_t kOidField = 256;
constexpr std::uint32_t kUsbPrintVendorGetCommand = 0x22003C;
constexpr std::uint32_t kSnmpParameter = 10;
constexpr std::uint32_t kSnmpValueDescriptor = 0x40008;
constexpr std::uint32_t kTrayFlags = 8;
constexpr std::uint32_t kInvokeActionType = 0x10000;

// Whether the buffer can take a record of `needed` bytes.
bool room(const BYTE* buffer, const ULONG* size, ULONG needed)
{
    return buffer != nullptr && size != nullptr && *size >= needed;
}

// Whether a wide text fits a field of `chars` 16-bit units with its zero.
bool fitsWide(std::wstring_view text, std::size_t chars)
{
    return plat::toUtf16(text).size() < chars;
}

// Whether a narrow text fits a field of `bytes` bytes with its zero.
bool fitsNarrow(std::string_view text, std::size_t bytes)
{
    return text.size() < bytes;
}

// The header of every monitor and action record.
void header(TavRecordWriter& w, std::uint32_t type, std::uint32_t flags = 0)
{
    w.U32(0, Tav::RECORD_VERSION);
    w.U32(4, type);
    w.U32(8, flags);
}

// The text without blanks at either end; tabs and other white space stay.
std::wstring_view trimBlanks(std::wstring_view text)
{
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

} // namespace

// The fields of a USB print status task.
bool TavRecords::FillUSBPrintMonitor(BYTE* buffer, ULONG* size, std::wstring_view modelName,
                                     std::wstring_view portName, std::uint8_t mask)
{
    const std::wstring_view model = trimBlanks(modelName);
    if (!room(buffer, size, kUSBPrintSize) || !fitsWide(model, kWideField) || !fitsWide(portName, kWideField))
        return false;
    TavRecordWriter w(buffer, kUSBPrintSize);
    header(w, TAV_MONITOR_TYPE_USB_PRINT);
    w.U32(12, kStatusPollingMs);
    w.Wide(40, kWideField, model);
    w.Wide(552, kWideField, portName);
    w.U32(1064, kUsbPrintVendorGetCommand);
    w.U32(1068, 3);
    w.U8(1072, 2);
    w.U32(1328, 8);
    w.U8(kUSBMaskOffset, mask);
    *size = kUSBPrintSize;
    return w.Ok();
}

// The fields of an SNMP agent status task.
bool TavRecords::FillSNMPAgentMonitor(BYTE* buffer, ULONG* size, std::string_view address,
                                      std::string_view community, std::uint8_t mask)
{
    const std::string_view read = community.empty() ? std::string_view("public") : community;
    if (!room(buffer, size, kSNMPAgentSize) || !fitsNarrow(address, kAddressField) ||
        !fitsNarrow(read, kCommunityField))
        return false;
    TavRecordWriter w(buffer, kSNMPAgentSize);
    header(w, TAV_MONITOR_TYPE_SNMPAGENT);
    w.U32(12, kStatusPollingMs);
    w.Narrow(16, kAddressField, address);
    w.Narrow(60, kCommunityField, read);
    w.U32(196, kSnmpParameter);
    w.Narrow(208, kOidField, kStatusOid);
    w.U32(464, kSnmpValueDescriptor);
    w.U8(kSNMPMaskOffset, mask);
    *size = kSNMPAgentSize;
    return w.Ok();
}

// The printer's three names and the events asked for.
bool TavRecords::FillSpoolerMonitor(BYTE* buffer, ULONG* size, std::uint32_t eventMask,
                                    std::wstring_view printerName, std::wstring_view driverName,
                                    std::wstring_view portName)
{
    if (!room(buffer, size, kSpoolerSize) || !fitsWide(printerName, kWideField) ||
        !fitsWide(driverName, kWideField) || !fitsWide(portName, kWideField))
        return false;
    TavRecordWriter w(buffer, kSpoolerSize);
    header(w, TAV_MONITOR_TYPE_SPOOLER);
    w.U32(12, eventMask);
    w.Wide(16, kWideField, printerName);
    w.Wide(528, kWideField, driverName);
    w.Wide(1040, kWideField, portName);
    *size = kSpoolerSize;
    return w.Ok();
}

// The interval, the count and the listed numbers.
bool TavRecords::FillMergeMonitor(BYTE* buffer, ULONG* size, std::uint32_t intervalMs, ULONG count,
                                  const ULONG* tasks)
{
    if (!room(buffer, size, kMergeSize) || count > kMaxMergeTasks || (count > 0 && tasks == nullptr))
        return false;
    TavRecordWriter w(buffer, kMergeSize);
    header(w, TAV_MONITOR_TYPE_MERGE);
    w.U32(12, intervalMs);
    w.U32(16, count);
    for (ULONG i = 0; i < count; ++i)
        w.U32(20 + 4 * i, tasks[i]);
    *size = kMergeSize;
    return w.Ok();
}

// The timer monitor's class and the interval.
bool TavRecords::FillCustomMonitor(BYTE* buffer, ULONG* size, std::uint32_t type, std::uint32_t intervalMs)
{
    if (!room(buffer, size, kCustomSize))
        return false;
    TavRecordWriter w(buffer, kCustomSize);
    header(w, type);
    w.Guid(12, CLSID_TimerMonitor);
    w.U32(28, intervalMs);
    *size = kCustomSize;
    return w.Ok();
}

// The icon, its picture, tooltip and menu key.
bool TavRecords::FillTrayMonitor(BYTE* buffer, ULONG* size, std::uint32_t type, std::int32_t iconId,
                                 std::int32_t iconIndex, std::wstring_view iconPath,
                                 std::wstring_view tooltip, std::wstring_view menuKey)
{
    if (!room(buffer, size, kTraySize) || !fitsWide(iconPath, kTrayTextField) ||
        !fitsWide(menuKey, kTrayTextField))
        return false;
    TavRecordWriter w(buffer, kTraySize);
    header(w, type, kTrayFlags);
    w.U32(12, static_cast<std::uint32_t>(iconId));
    w.U32(16, static_cast<std::uint32_t>(iconIndex));
    w.Wide(20, kTrayTextField, iconPath);
    w.Wide(548, kTooltipField, tooltip);
    w.Wide(804, kTrayTextField, menuKey);
    *size = kTraySize;
    return w.Ok();
}

// The product and the class to wake.
bool TavRecords::FillInvokeAction(BYTE* buffer, ULONG* size, const CLSID& actionClass)
{
    if (!room(buffer, size, kInvokeActionSize))
        return false;
    TavRecordWriter w(buffer, kInvokeActionSize);
    header(w, kInvokeActionType);
    w.Guid(12, GUID_WEX_PRODUCT);
    w.Guid(28, actionClass);
    *size = kInvokeActionSize;
    return w.Ok();
}

// The product only.
bool TavRecords::FillMergeAction(BYTE* buffer, ULONG* size)
{
    if (!room(buffer, size, kMergeActionSize))
        return false;
    TavRecordWriter w(buffer, kMergeActionSize);
    header(w, 0);
    w.Guid(12, GUID_WEX_PRODUCT);
    *size = kMergeActionSize;
    return w.Ok();
}

// The second number of the header.
std::optional<std::uint32_t> TavRecords::MonitorType(const BYTE* record, ULONG size)
{
    if (record == nullptr || size < Tav::MIN_MONITOR_SIZE)
        return std::nullopt;
    return TavRecordReader(record, size).U32(4);
}

// The mask byte of a USB print or SNMP agent record.
bool TavRecords::SetStatusMask(BYTE* record, ULONG size, std::uint8_t mask)
{
    const std::optional<std::uint32_t> type = MonitorType(record, size);
    std::size_t offset = 0;
    if (type == TAV_MONITOR_TYPE_USB_PRINT)
        offset = kUSBMaskOffset;
    else if (type == TAV_MONITOR_TYPE_SNMPAGENT)
        offset = kSNMPMaskOffset;
    else
        return false;
    if (offset >= size)
        return false;
    record[offset] = static_cast<BYTE>((mask & (TAV_STATUS_MASK_WARNING | TAV_STATUS_MASK_ERROR)) |
                                       (record[offset] & TAV_STATUS_MASK_INFORMATION));
    return true;
}

// Model, port and mask of a whole USB print record.
std::optional<TavRecords::USBPrint> TavRecords::ReadUSBPrintMonitor(const BYTE* record, ULONG size)
{
    if (MonitorType(record, size) != TAV_MONITOR_TYPE_USB_PRINT || size < kUSBPrintSize)
        return std::nullopt;
    TavRecordReader r(record, size);
    return USBPrint{*r.Wide(40, kWideField), *r.Wide(552, kWideField), *r.U8(kUSBMaskOffset)};
}

// Address and mask of a whole SNMP agent record.
std::optional<TavRecords::SNMPAgent> TavRecords::ReadSNMPAgentMonitor(const BYTE* record, ULONG size)
{
    if (MonitorType(record, size) != TAV_MONITOR_TYPE_SNMPAGENT || size < kSNMPAgentSize)
        return std::nullopt;
    TavRecordReader r(record, size);
    return SNMPAgent{*r.Narrow(16, kAddressField), *r.U8(kSNMPMaskOffset)};
}

// Printer and port of a whole spooler record.
std::optional<TavRecords::Spooler> TavRecords::ReadSpoolerMonitor(const BYTE* record, ULONG size)
{
    if (MonitorType(record, size) != TAV_MONITOR_TYPE_SPOOLER || size < kSpoolerSize)
        return std::nullopt;
    TavRecordReader r(record, size);
    return Spooler{*r.Wide(16, kWideField), *r.Wide(1040, kWideField)};
}
