#include "appbox/FunctionInfo.h"

#include <climits>
#include <cwctype>

#include "localization/Localize.h"
#include "plat/text.h"

std::int32_t LastFunctionId = 5;

// Compares the UTF-16 forms, so characters above U+FFFF sort as their surrogates do.
bool FunctionKeyLess::operator()(const std::wstring& a, const std::wstring& b) const
{
    auto unit = [](const std::wstring& s, std::size_t& i, bool& low) -> std::uint32_t {
        std::uint32_t c = static_cast<std::uint32_t>(s[i]);
        if (c < 0x10000) {
            ++i;
            return c;
        }
        c -= 0x10000;
        if (!low) {
            low = true;
            return 0xD800 + (c >> 10);
        }
        low = false;
        ++i;
        return 0xDC00 + (c & 0x3FF);
    };
    std::size_t i = 0, j = 0;
    bool li = false, lj = false;
    while (i < a.size() && j < b.size()) {
        std::uint32_t x = unit(a, i, li);
        std::uint32_t y = unit(b, j, lj);
        if (x != y)
            return x < y;
    }
    return i >= a.size() && j < b.size();
}

namespace appbox {

// Reads blanks, a sign and the digits that follow, saturating at the 32-bit range.
std::int32_t AttributeNumber(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<std::int32_t>(value);
}

// A number other than 0.
bool AttributeFlag(const std::wstring& text)
{
    return AttributeNumber(text) != 0;
}

// Exactly "1".
bool AttributeIsOne(const std::wstring& text)
{
    return text == L"1";
}

// Asks the localization manager; an empty or missing translation keeps the text.
std::wstring Translated(const std::wstring& text)
{
    std::wstring out;
    if (Localize::Instance()->GetLocalizedString(text, out) && !out.empty())
        return out;
    return text;
}

} // namespace appbox
