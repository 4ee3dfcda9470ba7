// Checks for texts made of hexadecimal digits.
#pragma once

#include "plat/hex.h"

#include <cstddef>
#include <cstring>

namespace snmp {

// True when the text is exactly count hexadecimal digits.
inline bool isHexDigits(const char* text, std::size_t count)
{
    if (!text || strnlen(text, count + 1) != count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!plat::isHexDigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

} // namespace snmp
