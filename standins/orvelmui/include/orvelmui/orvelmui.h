// The entry points of the multilingual UI library, as its callers look them up by name. Every
// converter writes at most kOrvelTextChars characters, the terminating zero included.
#pragma once

#include <cwchar>

// The size of the buffer every converter is handed.
inline constexpr int kOrvelTextChars = 256;
// The size of each buffer GetFullLangFileNameW2 writes.
inline constexpr int kOrvelPathChars = 260;

extern "C" {
// The user's UI language (from LC_ALL, LC_MESSAGES or LANG) as a language identifier.
unsigned short orvelGetUserDefaultUILanguage();
// The system's UI language (LANG of the system locale file) as a language identifier.
unsigned short orvelGetSystemDefaultUILanguage();
// The language code of a language identifier ("EN", "FN", ...); null for one the table lacks.
const char* LangIDtoLangCode(unsigned short langId);
// The date (year, month 1-12, day) in the user's locale; 1 when written, 0 (empty text) otherwise.
int ConvertLocaleDate(int year, int month, int day, char* out);
int ConvertLocaleDateW(int year, int month, int day, wchar_t* out);
// The same into a buffer of `capacity` characters (the terminating zero included), cut to fit; the
// buffer is left as it was when the date is not written.
int OrvelconvertLocaleDateW(int year, int month, int day, int capacity, wchar_t* out);
// The time (hour, minute, second) in the user's locale; 1 when written, 0 (empty text) otherwise.
int ConvertLocaleTime(int hour, int minute, int second, char* out);
int ConvertLocaleTimeW(int hour, int minute, int second, wchar_t* out);
// The language file of the user's UI language: the base name with "$$" replaced by the language
// code, in the folder (which ends with a separator); non-zero and at most size characters (the
// terminating zero included) written when that file exists, else 0 with the buffer untouched.
int GetFullLangFileNameW(const wchar_t* folder, const wchar_t* baseName, wchar_t* out, int size);
// The user's language code into `code` and the folder with the pattern's "$$" replaced by it into
// `fullName`, each a buffer of kOrvelPathChars (cut to fit); non-zero when written.
int GetFullLangFileNameW2(const wchar_t* folder, const wchar_t* pattern, wchar_t* fullName, wchar_t* code);
}
