#include "LocText.h"

#include "plat/text.h"

namespace LocText {

namespace {

// The longest locale id a store file is named after.
constexpr std::size_t kMaxLocaleChars = 32;

// A-Z to a-z; every other character as it is.
constexpr wchar_t foldAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

// Trimmed, folded, and without inner blanks, in one pass over the trimmed text.
std::wstring NormaliseKey(std::wstring_view text)
{
    std::wstring key;
    NormaliseKeyInto(text, key);
    return key;
}

void NormaliseKeyInto(std::wstring_view text, std::wstring& key)
{
    text = TrimBlanks(text);
    key.resize(text.size());
    wchar_t* out = key.data();
    for (wchar_t c : text)
        if (c != L' ')
            *out++ = foldAscii(c);
    key.resize(static_cast<std::size_t>(out - key.data()));
}

// Copies the characters that are not in the set.
std::wstring Without(std::wstring_view text, std::wstring_view characters)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        if (characters.find(c) == std::wstring_view::npos)
            out.push_back(c);
    return out;
}

// Only U+0020 counts as a blank here.
std::wstring_view TrimBlanks(std::wstring_view text)
{
    return plat::trim(text, L" ");
}

// Letters, digits, "-" and "_": no separator, no "..", nothing the file system reads specially.
bool IsPlainLocale(std::wstring_view locale)
{
    if (locale.empty() || locale.size() > kMaxLocaleChars)
        return false;
    for (wchar_t c : locale) {
        const bool plain = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                           c == L'-' || c == L'_';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace LocText
