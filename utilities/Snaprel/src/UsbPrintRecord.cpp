#include "UsbPrintRecord.h"

#include "common/DeviceIdText.h"

#include "common/TavRecordReader.h"

#include <cwctype>

namespace snaprel {

namespace {

constexpr std::size_t kDeviceTextOffset = 40;
constexpr std::size_t kPortNameOffset = 552;
constexpr std::size_t kTextChars = 256;

// The text without white space at either end.
std::wstring trimmed(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin])))
        ++begin;
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

// The type, then both texts when they fit.
bool ReadMonitorRecord(const BYTE* record, std::size_t size, MonitorRecord& out)
{
    out = {};
    if (record == nullptr || size < kMinMonitorRecord)
        return false;
    TavRecordReader r(record, size);
    out.type = r.U32(4).value_or(0);
    out.deviceText = r.Wide(kDeviceTextOffset, kTextChars).value_or(L"");
    out.portName = r.Wide(kPortNameOffset, kTextChars).value_or(L"");
    return true;
}

// The "MDL:" field's first word.
std::wstring ModelFromDeviceId(const std::wstring& deviceText)
{
    std::wstring field;
    DeviceIdText::Options anywhere;
    anywhere.keyAnywhere = true;
    if (!DeviceIdText::Value(deviceText, {L"MDL"}, field, anywhere))
        return trimmed(deviceText);
    const std::size_t lead = field.find_first_not_of(L" \t\r\n");
    if (lead == std::wstring::npos)
        return {};
    return trimmed(field.substr(0, field.find(L' ', lead)));
}

} // namespace snaprel
