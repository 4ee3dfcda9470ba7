// The journal's reply reader on arbitrary bytes: every entry it takes reads whole.
#include "JournalEntry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<JournalEntry> entries;
    if (!ParseJournalReply(std::string(reinterpret_cast<const char*>(data), size), entries))
        return 0;
    for (const JournalEntry& e : entries) {
        (void)e.TimeUtc();
        (void)e.Document();
        (void)e.Number();
        (void)e.Device();
        (void)e.Usb();
    }
    return 0;
}
