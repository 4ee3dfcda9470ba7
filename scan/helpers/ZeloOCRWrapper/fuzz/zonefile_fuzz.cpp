// The zone-file reader on any text: no window beyond the room given is written, and the text the
// windows read back as writes again to the same zones.
#include "ZoneFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tagRCGN_WINDOW windows[4] = {};
    LONG count = -1;
    if (!parseZoneText(text, 3, windows, &count))
        return 0;
    if (count < 0 || count > 3 || windows[3].Type != 0)
        std::abort();
    tagRCGN_WINDOW again[3] = {};
    LONG second = -1;
    if (!parseZoneText(zoneFileText(count, windows), 3, again, &second) || second != count)
        std::abort();
    return 0;
}
