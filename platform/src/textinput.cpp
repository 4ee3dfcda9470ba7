// Typed-text checks: UTF-8 size, Unicode classes and the input-method probe.
#include "plat/textinput.h"

#include <clocale>
#include <cstdint>
#include <locale.h>
#include <mutex>
#include <wctype.h>

namespace plat {
namespace {

// The classification tables of the C.UTF-8 locale, made once; null when the C library has none.
locale_t unicodeClasses()
{
    static locale_t classes = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return classes;
}

std::mutex g_probeLock;
ImeProbe g_probe;

} // namespace

// Characters above U+FFFF take two units.
std::size_t utf16Length(std::wstring_view text)
{
    std::size_t n = 0;
    for (wchar_t c : text)
        n += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    return n;
}

// One, two or three bytes per UTF-16 unit.
std::size_t utf8UnitBytes(std::wstring_view text)
{
    std::size_t bytes = 0;
    for (wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : u > 0xFFFF ? 6 : 3;
    }
    return bytes;
}

// Letters and digits by the Unicode tables; ASCII only when the C library has none.
bool isUnicodeAlnum(wchar_t c)
{
    if (locale_t l = unicodeClasses(); l != static_cast<locale_t>(nullptr))
        return iswalnum_l(static_cast<wint_t>(c), l) != 0;
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// White space by the Unicode tables; ASCII only when the C library has none.
bool isUnicodeSpace(wchar_t c)
{
    if (locale_t l = unicodeClasses(); l != static_cast<locale_t>(nullptr))
        return iswspace_l(static_cast<wint_t>(c), l) != 0;
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// The four ASCII punctuation ranges.
bool isAsciiPunct(wchar_t c)
{
    return (c >= L'!' && c <= L'/') || (c >= L':' && c <= L'@') || (c >= L'[' && c <= L'`') ||
           (c >= L'{' && c <= L'~');
}

// Every character a letter, digit, blank or ASCII punctuation.
bool isNameText(std::wstring_view text)
{
    for (wchar_t c : text)
        if (!isUnicodeAlnum(c) && !isUnicodeSpace(c) && !isAsciiPunct(c))
            return false;
    return true;
}

// Every character below 0x80.
bool isAsciiText(std::wstring_view text)
{
    for (wchar_t c : text)
        if (static_cast<std::uint32_t>(c) >= 0x80)
            return false;
    return true;
}

// Installs the input-method probe.
void setImeProbe(ImeProbe probe)
{
    std::lock_guard<std::mutex> l(g_probeLock);
    g_probe = std::move(probe);
}

// Asks the probe; without one there is no input context.
int isImeOpen(const void* window)
{
    ImeProbe probe;
    {
        std::lock_guard<std::mutex> l(g_probeLock);
        probe = g_probe;
    }
    if (!probe)
        return 0;
    ImeState s = probe(window);
    return s.hasContext && s.statusRead && (s.conversionMode & kImeNativeMode) == 0 ? 1 : 0;
}

namespace {

std::mutex g_languageLock;
InputLanguageProbe g_languageProbe;

} // namespace

// Replaces the input-language probe.
void setInputLanguageProbe(InputLanguageProbe probe)
{
    std::lock_guard<std::mutex> l(g_languageLock);
    g_languageProbe = std::move(probe);
}

// Asks the probe, outside the lock.
std::string inputLanguage()
{
    InputLanguageProbe probe;
    {
        std::lock_guard<std::mutex> l(g_languageLock);
        probe = g_languageProbe;
    }
    return probe ? probe() : std::string();
}

} // namespace plat
