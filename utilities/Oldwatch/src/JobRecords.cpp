#include "JobRecords.h"

#include <algorithm>
#include <cstring>

namespace oldwatch {

LMJobRecord ReadJobRecord(const void* data, std::size_t size)
{
    LMJobRecord record{};
    if (data != nullptr)
        std::memcpy(&record, data, std::min(size, sizeof record));
    return record;
}

LMJobRecord ReadServiceRecord(const void* data, std::size_t size)
{
    LMJobRecord record = ReadJobRecord(data, std::min(size, kServiceRecordBytes));
    record.printerName[std::size(record.printerName) - 1] = 0;
    record.portName[std::size(record.portName) - 1] = 0;
    record.documentName[std::size(record.documentName) - 1] = 0;
    record.vendor[std::size(record.vendor) - 1] = 0;
    record.extra[std::size(record.extra) - 1] = 0;
    return record;
}

namespace {

// The rule for either record.
template <class Record> std::wstring printerOf(const Record& record)
{
    const std::wstring longName = FieldText(record.longPrinterName);
    return longName.size() > kShortNameMax ? longName : FieldText(record.printerName);
}

// An 8-bit field from a wide one: converted, then cut to fit with its terminator (in UTF-8 before
// the character the cut would split).
template <std::size_t N, std::size_t M> void ansiField(char (&out)[N], const char16_t (&in)[M])
{
    const std::string charset = plat::systemCodePage();
    const std::string bytes = plat::toCodePage(FieldText(in), charset);
    std::size_t n = std::min(bytes.size(), N - 1);
    if (n < bytes.size() && plat::equalsNoCaseAscii(charset, "UTF-8"))
        while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(out, bytes.data(), n);
    std::memset(out + n, 0, N - n);
}

} // namespace

std::wstring PrinterNameOf(const LMJobRecord& record)
{
    return printerOf(record);
}

std::wstring PrinterNameOf(const SMJobRecordW& record)
{
    return printerOf(record);
}

void FillAnsiTexts(const SMJobRecordW& wide, SMJobRecordA& ansi)
{
    ansiField(ansi.printerName, wide.printerName);
    ansiField(ansi.portName, wide.portName);
    ansiField(ansi.documentName, wide.documentName);
    ansiField(ansi.vendor, wide.vendor);
    ansiField(ansi.extra, wide.extra);
    ansiField(ansi.longPrinterName, wide.longPrinterName);
}

} // namespace oldwatch
