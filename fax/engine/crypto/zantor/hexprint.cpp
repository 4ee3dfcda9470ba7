// Hexadecimal printing of byte strings.
#include "zantor/hexprint.h"

#include <cstdio>

namespace zantor {

// Two digits per byte, a space after every fourth but the last.
void print_hex(const std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        std::printf("%02x", data[i]);
        if (i % 4 == 3 && i + 1 < length)
            std::printf(" ");
    }
}

// Exactly 16 bytes.
void print_hex16(const std::uint8_t* data)
{
    print_hex(data, 16);
}

} // namespace zantor
