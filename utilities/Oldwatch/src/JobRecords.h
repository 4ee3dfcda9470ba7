// The job records the manager exchanges with the language monitor, its own job watch and the status
// monitor, byte for byte: little-endian numbers, fixed text fields zero-filled and zero-terminated
// (a field of n units holds at most n - 1 characters), UTF-16 in the wide records, the ANSI code
// page in SMJobRecordA.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plat/text.h"

namespace oldwatch {

static_assert(std::endian::native == std::endian::little, "the records are little-endian");

#pragma pack(push, 1)
struct LMJobRecord {
    std::uint32_t jobId;
    std::uint32_t generatedJobId;
    char16_t printerName[125];
    char16_t portName[128];
    char16_t documentName[256];
    char16_t vendor[125]; // the monitor's vendor text; the open command's data-file path
    char16_t extra[125];
    char16_t longPrinterName[221];
};

struct SMJobRecordW {
    std::uint32_t jobId;
    std::uint32_t generatedJobId;
    std::int32_t trayX;
    std::int32_t trayY;
    char16_t printerName[125];
    char16_t portName[128];
    char16_t documentName[256];
    char16_t vendor[125];
    char16_t extra[125];
    char16_t longPrinterName[221];
};

struct SMJobRecordA {
    std::uint32_t jobId;
    std::uint32_t generatedJobId;
    std::int32_t trayX;
    std::int32_t trayY;
    char printerName[125];
    char portName[128];
    char documentName[256];
    char vendor[125];
    char extra[125];
    char longPrinterName[221];
};
#pragma pack(pop)

static_assert(sizeof(LMJobRecord) == 1968);
static_assert(offsetof(LMJobRecord, printerName) == 8 && offsetof(LMJobRecord, portName) == 258 &&
              offsetof(LMJobRecord, documentName) == 514 && offsetof(LMJobRecord, vendor) == 1026 &&
              offsetof(LMJobRecord, extra) == 1276 && offsetof(LMJobRecord, longPrinterName) == 1526);
static_assert(sizeof(SMJobRecordW) == 1976);
static_assert(offsetof(SMJobRecordW, printerName) == 16 && offsetof(SMJobRecordW, portName) == 266 &&
              offsetof(SMJobRecordW, documentName) == 522 && offsetof(SMJobRecordW, vendor) == 1034 &&
              offsetof(SMJobRecordW, extra) == 1284 && offsetof(SMJobRecordW, longPrinterName) == 1534);
static_assert(sizeof(SMJobRecordA) == 996);

// The service pipe's record: an LMJobRecord without its long printer name; a read takes one byte
// more than that.
inline constexpr std::size_t kServiceRecordBytes = offsetof(LMJobRecord, longPrinterName);
inline constexpr std::size_t kServiceReadBytes = 1527;
// The part of SMJobRecordW the job end sends.
inline constexpr std::size_t kJobEndBytes = 1476;
// The job id of a record the user's open command made.
inline constexpr std::uint32_t kUserJobId = 0xFFFFFFFF;
// The long printer name counts from this many characters on.
inline constexpr std::size_t kShortNameMax = 124;

// Puts the text in the field, cut to fit with its terminator, the rest zero.
template <std::size_t N> void SetField(char16_t (&field)[N], std::wstring_view text)
{
    const std::u16string units = plat::toUtf16(text);
    std::size_t n = 0;
    for (; n < units.size() && n < N - 1; ++n)
        field[n] = units[n];
    for (; n < N; ++n)
        field[n] = 0;
}
// The field's text up to its first zero (or its end).
template <std::size_t N> std::wstring FieldText(const char16_t (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    return plat::fromUtf16(std::u16string_view(field, n));
}

// A record of any size read into a zeroed one: what is missing stays zero, what is more is dropped.
LMJobRecord ReadJobRecord(const void* data, std::size_t size);
// The service pipe's bytes (at most kServiceReadBytes) as a record, each text field ended at its
// last unit and the long printer name empty.
LMJobRecord ReadServiceRecord(const void* data, std::size_t size);
// The record's printer: its long name when that has more than 124 characters, else its short one.
std::wstring PrinterNameOf(const LMJobRecord& record);
std::wstring PrinterNameOf(const SMJobRecordW& record);
// The 8-bit record's text fields converted from the wide one's in the ANSI code page, each cut to
// fit; the numbers are left as they are.
void FillAnsiTexts(const SMJobRecordW& wide, SMJobRecordA& ansi);

} // namespace oldwatch
