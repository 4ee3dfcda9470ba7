// UTF-8 conversion and the code-page edges of the framework string.
#include "core/SString.h"

#include "plat/text.h"

#include <vector>

namespace VeltorFramework {
namespace {

// Bytes that follow a lead byte; leads of five and six bytes are counted so they can be refused.
int trailingBytes(std::uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Whether the `length` bytes at `s` form one well-formed sequence.
bool legal(const std::uint8_t* s, int length)
{
    if (length < 1 || length > 4)
        return false;
    for (int i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xBF)
            return false;
    if (length >= 2) {
        std::uint8_t b = s[1];
        if (b < 0x80 || b > 0xBF)
            return false;
        switch (s[0]) {
        case 0xE0:
            if (b < 0xA0)
                return false;
            break;
        case 0xED:
            if (b > 0x9F)
                return false;
            break;
        case 0xF0:
            if (b < 0x90)
                return false;
            break;
        case 0xF4:
            if (b > 0x8F)
                return false;
            break;
        default:
            break;
        }
    }
    if (s[0] >= 0x80 && s[0] < 0xC2)
        return false;
    return s[0] <= 0xF4;
}

} // namespace

ConversionResult utf8ToUtf16(const std::uint8_t** sourceStart, const std::uint8_t* sourceEnd, char16_t** targetStart,
                             char16_t* targetEnd, bool lenient)
{
    ConversionResult result = conversionOK;
    const std::uint8_t* s = *sourceStart;
    char16_t* t = *targetStart;
    while (s < sourceEnd) {
        int extra = trailingBytes(*s);
        if (extra >= sourceEnd - s) {
            result = sourceExhausted;
            break;
        }
        if (!legal(s, extra + 1)) {
            result = sourceIllegal;
            break;
        }
        std::uint32_t ch = *s & (0x7F >> (extra ? extra + 1 : 0));
        for (int i = 1; i <= extra; ++i)
            ch = (ch << 6) | (s[i] & 0x3F);
        if (t >= targetEnd) {
            result = targetExhausted;
            break;
        }
        if (ch <= 0xFFFF) {
            if (ch >= 0xD800 && ch <= 0xDFFF) {
                if (!lenient) {
                    result = sourceIllegal;
                    break;
                }
                *t++ = 0xFFFD;
            } else {
                *t++ = static_cast<char16_t>(ch);
            }
        } else if (ch > 0x10FFFF) {
            if (!lenient) {
                result = sourceIllegal;
                break;
            }
            *t++ = 0xFFFD;
        } else {
            if (t + 1 >= targetEnd) {
                result = targetExhausted;
                break;
            }
            ch -= 0x10000;
            *t++ = static_cast<char16_t>(0xD800 + (ch >> 10));
            *t++ = static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
        }
        s += extra + 1;
    }
    *sourceStart = s;
    *targetStart = t;
    return result;
}

bool isLegalUtf8Sequence(const std::uint8_t* data, const std::uint8_t* end)
{
    if (!data || data >= end)
        return false;
    int length = trailingBytes(*data) + 1;
    if (length > end - data)
        return false;
    return legal(data, length);
}

namespace Inner {

bool narrowToWide(const char* s, std::size_t count, std::wstring& out)
{
    std::string_view bytes(s, count);
    std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    bool lossy = false;
    out = plat::fromCodePage(bytes, plat::systemCodePage(), &lossy);
    return !lossy;
}

bool wideToNarrow(const wchar_t* s, std::size_t count, std::string& out)
{
    bool lossy = false;
    out = plat::toCodePage(std::wstring_view(s, count), plat::systemCodePage(), &lossy);
    return !lossy;
}

bool utf8ToWide(const char* data, std::size_t count, std::wstring& out)
{
    out.clear();
    std::vector<char16_t> units(count + 1);
    const auto* src = reinterpret_cast<const std::uint8_t*>(data);
    char16_t* dst = units.data();
    if (utf8ToUtf16(&src, src + count, &dst, units.data() + units.size(), false) != conversionOK)
        return false;
    out = plat::fromUtf16(std::u16string_view(units.data(), static_cast<std::size_t>(dst - units.data())));
    return true;
}

} // namespace Inner
} // namespace VeltorFramework
