// The status object's text to the 8 status bytes: any text, never beyond its end.
#include "status/SnmpStatusReader.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One text from the input bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::uint8_t bytes[8];
    SnmpStatusReader::HexTextToBytes(text, bytes);
    for (std::size_t i = 0; i < 8; ++i)
        if (2 * i >= text.size() && bytes[i] != 0)
            __builtin_trap();
    return 0;
}
