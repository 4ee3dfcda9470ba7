// The job records from any bytes: the first byte picks the reader (a copy-data job record of that
// size, or the service pipe's read of at most 1527 bytes); the printer's name, the 8-bit record and
// the field texts must stay inside their fields.
#include "JobRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

template <std::size_t N> void checkField(const char16_t (&field)[N])
{
    if (oldwatch::FieldText(field).size() > N)
        std::abort();
}

template <std::size_t N> void checkAnsi(const char (&field)[N])
{
    if (std::memchr(field, 0, N) == nullptr)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool pipe = (data[0] & 1) != 0;
    const std::size_t n = pipe ? std::min(size - 1, oldwatch::kServiceReadBytes) : size - 1;
    const oldwatch::LMJobRecord r =
        pipe ? oldwatch::ReadServiceRecord(data + 1, n) : oldwatch::ReadJobRecord(data + 1, n);
    checkField(r.printerName);
    checkField(r.portName);
    checkField(r.documentName);
    checkField(r.vendor);
    checkField(r.extra);
    checkField(r.longPrinterName);
    if (pipe && r.longPrinterName[0] != 0)
        std::abort();
    const std::wstring printer = oldwatch::PrinterNameOf(r);
    if (printer.size() > 221)
        std::abort();
    oldwatch::SMJobRecordW w{};
    oldwatch::SetField(w.printerName, printer);
    oldwatch::SetField(w.longPrinterName, printer);
    oldwatch::SetField(w.portName, oldwatch::FieldText(r.portName));
    oldwatch::SetField(w.documentName, oldwatch::FieldText(r.documentName));
    oldwatch::SetField(w.vendor, oldwatch::FieldText(r.vendor));
    oldwatch::SetField(w.extra, oldwatch::FieldText(r.extra));
    oldwatch::SMJobRecordA a{};
    oldwatch::FillAnsiTexts(w, a);
    checkAnsi(a.printerName);
    checkAnsi(a.portName);
    checkAnsi(a.documentName);
    checkAnsi(a.vendor);
    checkAnsi(a.extra);
    checkAnsi(a.longPrinterName);
    return 0;
}
