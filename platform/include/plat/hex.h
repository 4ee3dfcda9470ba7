// Hexadecimal text: digit values, pairs of digits decoded into bytes, bytes encoded as digits or
// percent-encoded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A' + 10);
    return -1;
}

// Whether the character is a hexadecimal digit.
constexpr bool isHexDigit(char32_t c)
{
    return hexDigitValue(c) >= 0;
}

// How hexDecode reads its text.
struct HexDecodeOptions {
    // Blanks (space, tab, CR, LF) anywhere in the text are passed over.
    bool skipBlanks = false;
    // A last character left without its pair is not read, whatever it is.
    bool ignoreLoneTail = false;
};

// Decodes pairs of hexadecimal digits (either case, no prefix) into bytes appended to `bytes`.
// Returns std::string::npos when the text was read to its end, else the index of the first
// character not taken: one that is no digit, or a last digit without its pair. The bytes before
// that point are kept.
std::size_t hexDecode(std::string_view text, std::string& bytes, HexDecodeOptions options = {});

// The bytes as two hexadecimal digits each, in upper case unless lower case is asked for.
std::string hexEncode(const void* bytes, std::size_t count, bool upperCase = true);

// The bytes with every byte but ASCII letters, digits and the `plain` characters written "%XX"
// (upper-case digits), as addresses carry them.
std::string percentEncode(std::string_view bytes, std::string_view plain);

} // namespace plat
