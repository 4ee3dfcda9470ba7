// What the dialogs check of typed text: its UTF-8 size as a device counts it, the Unicode class of
// each character (the same whatever the user's locale), and the input method of a window.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

// The text's length in UTF-16 units, the unit edits and devices count characters in.
std::size_t utf16Length(std::wstring_view text);
// The UTF-8 length counted per UTF-16 unit: below 0x80 one byte, below 0x800 two, any other
// three (a surrogate pair counts six).
std::size_t utf8UnitBytes(std::wstring_view text);

// Unicode letters and digits of any script.
bool isUnicodeAlnum(wchar_t c);
// Unicode white space.
bool isUnicodeSpace(wchar_t c);
// ASCII punctuation: ! to / , : to @ , [ to ` and { to ~.
bool isAsciiPunct(wchar_t c);
// Whether every character of the text is a letter or digit, white space or ASCII punctuation.
bool isNameText(std::wstring_view text);
// Whether every character is below 0x80.
bool isAsciiText(std::wstring_view text);

// What the input method reports for a window.
struct ImeState {
    bool hasContext = false; // the window has an input context
    bool statusRead = false; // its conversion status could be read
    unsigned conversionMode = 0;
};
inline constexpr unsigned kImeNativeMode = 1;

// The probe that asks the input method about a window; the default finds no input context.
using ImeProbe = std::function<ImeState(const void* window)>;
// Installs the probe; an empty function restores the default.
void setImeProbe(ImeProbe probe);
// 1 when the window has an input context whose conversion mode lacks the native-mode bit (the
// input method types alphanumerics); 0 in native mode, when the status cannot be read or without
// a context.
int isImeOpen(const void* window);

// The probe that names the keyboard's input language as a locale ("fr_CA", "zh_TW", "th"); the
// default names none.
using InputLanguageProbe = std::function<std::string()>;
// Installs the probe; an empty function restores the default.
void setInputLanguageProbe(InputLanguageProbe probe);
// The probe's locale; empty when it names none.
std::string inputLanguage();

} // namespace plat
