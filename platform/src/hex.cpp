// Hexadecimal text.
#include "plat/hex.h"

namespace plat {
namespace {

// Whether the character is a blank hexDecode may pass over.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// Pairs of digits to bytes, stopping at the first character that is not taken.
std::size_t hexDecode(std::string_view text, std::string& bytes, HexDecodeOptions options)
{
    bytes.reserve(bytes.size() + text.size() / 2);
    int high = -1;
    std::size_t highAt = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (options.skipBlanks && isBlank(c))
            continue;
        if (options.ignoreLoneTail && high < 0 && i + 1 == text.size())
            return std::string::npos;
        const int digit = hexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0)
            return i;
        if (high < 0) {
            high = digit;
            highAt = i;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0 && !options.ignoreLoneTail)
        return highAt;
    return std::string::npos;
}

// Two digits per byte.
std::string hexEncode(const void* bytes, std::size_t count, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::string out(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 0x0F];
    }
    return out;
}

// Letters, digits and the plain characters as they are; every other byte as "%" and two digits.
std::string percentEncode(std::string_view bytes, std::string_view plain)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (alnum || (c != 0 && plain.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hexEncode(&c, 1);
        }
    }
    return out;
}

} // namespace plat
