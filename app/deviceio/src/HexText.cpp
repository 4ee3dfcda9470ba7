// Hexadecimal text of reply bytes and the text read back as a number.
#include "deviceio/HexText.h"

#include "plat/hex.h"
#include "plat/text.h"

#include <cstring>

// Appends the bytes as hexadecimal digits and upper-cases the whole text.
int BytesToHexText(const uint8_t* bytes, std::wstring& text, int count)
{
    if (bytes && count > 0) {
        const std::string digits = plat::hexEncode(bytes, static_cast<std::size_t>(count));
        text.append(digits.begin(), digits.end());
    }
    text = plat::toUpper(text);
    return 1;
}

namespace {

// The value of one digit in the base, or -1 when the character is not a digit of it.
int digitValue(char c, int base)
{
    if (c >= 'a' && c <= 'f') // upper-case letters only
        return -1;
    const int v = plat::hexDigitValue(static_cast<unsigned char>(c));
    return v < base ? v : -1;
}

} // namespace

// Reads the digits from the last to the first with a wrapping place value.
uint32_t TextToNumber(const char* text, int base)
{
    if (!text || (base != 2 && base != 8 && base != 16))
        return 0;
    uint32_t result = 0;
    uint32_t place = 1;
    for (std::size_t i = std::strlen(text); i-- > 0;) {
        int v = digitValue(text[i], base);
        if (v < 0)
            return 0;
        result += static_cast<uint32_t>(v) * place;
        place *= static_cast<uint32_t>(base);
    }
    return result;
}
