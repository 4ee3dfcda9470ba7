// The tray request and the journal reply from any bytes: never a read beyond them.
#include "FaxBeaconRecords.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::uint32_t job = 0;
    std::wstring printer;
    faxbeacon::ReadAddJobRequest(bytes, job, printer);
    std::vector<faxbeacon::FaxJournalEntry> entries;
    if (faxbeacon::ReadJournalReply(bytes, entries))
        for (const auto& e : entries)
            (void)faxbeacon::FieldText(e.Recipient);
    return 0;
}
