// The reader of SpoolerMon.xml: any text as the saved list; each record read writes and reads back
// as itself, and merging the list again changes nothing.
#include "SpoolerListSync.h"
#include "XmlDocument.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Whether a record holds a character an attribute does not keep as it stands.
bool plain(const SpoolerPrinterRecord& r)
{
    for (const std::wstring* f : {&r.name, &r.port, &r.ipaddress, &r.driver, &r.mfg, &r.model})
        for (wchar_t c : *f)
            if (c < 0x20 || c == 0xFFFD)
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    SpoolerPrinterList printers;
    SpoolerListSync::ReadPrinters(XmlDocument(text, false), printers);
    for (const SpoolerPrinterRecord& r : printers) {
        SpoolerPrinterRecord back;
        if (plain(r) && (!back.FromXml(r.ToXml()) || !back.Equals(r) || back.name != r.name))
            std::abort();
    }
    if (SpoolerListSync::RemoveDuplicates(printers).size() != printers.size())
        std::abort();
    return 0;
}
