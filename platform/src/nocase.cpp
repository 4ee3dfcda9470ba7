#include "plat/nocase.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>

namespace plat {
namespace {

// The character classes of C.UTF-8: Unicode's case mappings, which no user's locale changes; none
// where the locale is missing (letters past ASCII then keep their case).
locale_t unicodeCase()
{
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

// One character lowered alike in every locale.
wchar_t lowerChar(wchar_t c)
{
    if (c < 0x80)
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    const locale_t loc = unicodeCase();
    return loc ? static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), loc)) : c;
}

// One character raised alike in every locale.
wchar_t upperChar(wchar_t c)
{
    if (c < 0x80)
        return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    const locale_t loc = unicodeCase();
    return loc ? static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(c), loc)) : c;
}

// Wide texts compared with their case taken out.
int compareNoCase(std::wstring_view a, std::wstring_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t la = lowerChar(a[i]), lb = lowerChar(b[i]);
        if (la != lb)
            return la < lb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Wide texts equal with their case taken out.
bool equalsNoCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

} // namespace plat
