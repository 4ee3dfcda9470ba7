// The program's user texts: read from the language file of the user's language beside the program
// (named by the multilingual library), each with its English default for a missing library, file,
// section or key.
#pragma once

#include <string>

namespace s2pc {

// The base name of the program's language files.
inline constexpr const wchar_t* kLangFileBaseName = L"TavS2PC_$$.DAT";

// The program's folder with its trailing separator, copied into the buffer (cut to fit); its length.
int GetModuleFolder(wchar_t* out, int capacity);
// The full name of the language file for the base name in the folder, from the multilingual library
// beside the program: nonzero with the name (at most 259 characters) in the buffer; 0 with the
// buffer untouched when the library or its function is missing or it names no file.
int GetFullLangFileName(const wchar_t* baseName, const wchar_t* folder, wchar_t* out, int capacity);
// The key's text in the section of the INI file (UTF-16 with its byte-order mark or UTF-8), at most
// 511 characters (empty when the key is written empty); the default for an empty file name or a
// missing file, section or key.
std::wstring GetIniString(const std::wstring& file, const std::wstring& section, const std::wstring& key,
                          const std::wstring& fallback);
// The text from the program's language file, or the default.
std::wstring LocalizedText(const std::wstring& section, const std::wstring& key, const std::wstring& fallback);

} // namespace s2pc
