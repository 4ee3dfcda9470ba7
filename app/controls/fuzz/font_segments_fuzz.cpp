// The font segment walk over any bytes.
#include "controls/Bin2Asc.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    Bin2Asc::ToText(std::string_view(reinterpret_cast<const char*>(data), size), text);
    // Each byte gives at most two digits, with a line end per 32 bytes, or a CR LF.
    if (text.size() > 3 * size + 2)
        __builtin_trap();
    return 0;
}
