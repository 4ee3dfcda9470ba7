// Text conversions between the in-memory wide strings (std::wstring, one code point per wchar_t),
// UTF-8, UTF-16 (in memory and as little-endian bytes) and the 8-bit "system code page".
//
// Nothing is dropped silently: a malformed sequence or a lone surrogate becomes U+FFFD, and a
// character that a code page cannot hold becomes '?'. The code-page functions can report such a
// loss through their optional `lossy` argument.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The replacement character put in place of malformed input.
inline constexpr wchar_t kReplacementChar = 0xFFFD;

// Wide text to UTF-8. Code points that are not Unicode scalar values become U+FFFD.
std::string toUtf8(std::wstring_view text);
// UTF-8 to wide text. Each malformed or truncated sequence becomes one U+FFFD.
std::wstring fromUtf8(std::string_view utf8);

// Wide text to UTF-16; characters above U+FFFF become surrogate pairs.
std::u16string toUtf16(std::wstring_view text);
// UTF-16 to wide text; lone surrogates become U+FFFD.
std::wstring fromUtf16(std::u16string_view utf16);

// Wide text to UTF-16LE bytes (two bytes per code unit, no byte order mark, no terminator).
std::string toUtf16LeBytes(std::wstring_view text);
// UTF-16LE bytes to wide text; an odd trailing byte becomes U+FFFD.
std::wstring fromUtf16LeBytes(std::string_view bytes);

// The 8-bit code page that stands in for the "ANSI" / current code page: the value set with
// setSystemCodePage, else the environment variable QVR_CODEPAGE, else "UTF-8".
std::string systemCodePage();
// Sets the system code page to any iconv charset name; an empty name goes back to the default.
void setSystemCodePage(std::string charset);

// Wide text to the given 8-bit charset. Unmappable characters become '?'. An unknown charset
// converts to UTF-8 instead (so no text is lost) and counts as lossy. `lossy`, when given, is set
// to whether the result is not an exact rendering of the input.
std::string toCodePage(std::wstring_view text, const std::string& charset = systemCodePage(),
                       bool* lossy = nullptr);
// Bytes in the given charset to wide text. Invalid bytes become U+FFFD. An unknown charset is read
// as UTF-8 and counts as lossy.
std::wstring fromCodePage(std::string_view bytes, const std::string& charset = systemCodePage(),
                          bool* lossy = nullptr);

// The blanks trim() removes unless told otherwise: space, tab, carriage return and line feed.
inline constexpr std::string_view kBlanks = " \t\r\n";
inline constexpr std::wstring_view kWideBlanks = L" \t\r\n";

// The text without the given characters at either end.
std::string_view trim(std::string_view text, std::string_view chars = kBlanks);
std::wstring_view trim(std::wstring_view text, std::wstring_view chars = kWideBlanks);

// The text with A-Z made a-z (or a-z made A-Z); every other character stays.
std::string toLowerAscii(std::string_view text);
std::wstring toLowerAscii(std::wstring_view text);
std::string toUpperAscii(std::string_view text);
std::wstring toUpperAscii(std::wstring_view text);

// Wide text case-mapped character by character the same in every locale (plat/nocase.h).
std::wstring toLower(std::wstring_view text);
std::wstring toUpper(std::wstring_view text);

// Whether two texts are equal with A-Z and a-z taken as the same.
bool equalsNoCaseAscii(std::string_view a, std::string_view b);
bool equalsNoCaseAscii(std::wstring_view a, std::wstring_view b);

} // namespace plat
