// Conversions between numbers, 8-bit and wide text, trimming, splitting, comparing, replacing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace StringUtil {

std::wstring& AppendLong(std::wstring& text, std::int32_t number);
std::wstring& AppendULong(std::wstring& text, std::uint32_t number);
std::wstring& AppendBool(std::wstring& text, bool value);
std::wstring& AppendText(std::wstring& text, const wchar_t* more);
// The head, the parts and the tail one after another, made in one allocation (a long document
// grown piece by piece is copied and its fresh pages touched at every step).
std::wstring Concatenate(std::wstring head, const std::vector<std::wstring>& parts, std::wstring_view tail);

std::wstring FromNumber(std::int32_t number, int radix);
std::wstring FromText(const wchar_t* text);

// 8-bit text in the system code page to wide text; empty when it does not convert.
std::wstring ToWide(const char* text, std::size_t length);
std::wstring ToWide(const char* text);
std::wstring ToWide(const std::string& text);
// Wide text to the system code page (characters it cannot hold become '?').
std::string ToNarrow(const std::wstring& text);

// Code-page numbers for MultiByteToWideAlloc.
constexpr std::uint32_t CP_ACP = 0;
constexpr std::uint32_t CP_UTF8 = 65001;
// The charset a code page names: the system code page for CP_ACP, else "UTF-8" or "CP<number>".
std::string CharsetOf(std::uint32_t codePage);
// Converts into a new zero-filled array of count + 1 characters (free with delete[]); count
// includes the terminating zero. Returns the count, or 0 (nothing allocated) on failure.
int MultiByteToWideAlloc(const char* text, wchar_t** out, std::uint32_t codePage);

void ToUpper(std::wstring& text);
void ToLower(std::wstring& text);
int CompareNoCase(const std::wstring& a, const std::wstring& b);
// Whether two texts are equal without regard to case.
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
bool Contains(const std::wstring& text, const std::wstring& part);
bool CheckChars(const std::wstring& text);
bool IsValidText(const std::wstring& text);
// True when a character is not a letter or digit, white space or ASCII punctuation.
bool HasInvalidChar(const std::wstring& text);
void Trim(std::wstring& text, wchar_t ch);
void TrimQuotes(std::wstring& text);

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& search,
                        const std::wstring& replacement);
// Replaces the first occurrence again and again, each search from the beginning, so occurrences that
// replacing forms are replaced too. A replacement holding the needle (which would never end) or an
// empty needle gives ReplaceAll's single pass.
std::wstring ReplaceAllFromStart(const std::wstring& text, const std::wstring& search,
                                 const std::wstring& replacement);
// "true" when the flag's low byte is exactly 1, else "false".
std::wstring FromBool(int flag);
std::uint32_t ParseNumber(const std::wstring& text);
// A decimal number as the C library's _wtoi reads it: leading blanks, a sign and digits, held to the
// 32-bit range; 0 without digits.
std::int32_t ToInt(const std::wstring& text);

// Splits at every separator character into `out` (cleared first); empty parts kept unless skipEmpty.
void Split(const std::wstring& text, const std::wstring& separators, std::list<std::wstring>& out,
           bool skipEmpty = false);
// Splits keeping empty parts; an empty text gives an empty vector.
std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separators);

// Takes the next "^[item]^" off a run of such items (tag and value lists): false when there is none.
bool NextTagItem(std::wstring& run, std::wstring& item);

// A network address as a file-name part that stays inside its folder.
std::wstring ToSafeName(const std::wstring& text);

} // namespace StringUtil
