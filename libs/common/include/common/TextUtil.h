// Wide-string helpers of the spooler companion: trimming, conversions between wide and 8-bit text,
// the hexadecimal number reader of USB vendor and product numbers, byte dumps, case and splitting.
// Where StringUtil has the same rule, these call it. Nothing throws on bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"

namespace TextUtil {

// Removes leading and trailing blanks (U+0020 only).
void TrimBlanks(std::wstring& text);
// The whole 8-bit text (zeros included) in the code page as wide text, and back; what a code page
// cannot hold becomes U+FFFD or '?'.
std::wstring MultiByteToWide(const std::string& text, std::uint32_t codePage);
std::string WideToMultiByte(const std::wstring& text, std::uint32_t codePage);
// Converts into a new zero-filled array of count + 1 elements (free with delete[]); count includes
// the terminating zero. Returns the count, or 0 (nothing allocated) for a null text or output.
int ToWideAlloc(const char* text, wchar_t** out, std::uint32_t codePage);
int ToNarrowAlloc(const wchar_t* text, char** out, std::uint32_t codePage);
// 8-bit text of the system code page (at most `length` bytes) as wide text; empty when it does not
// convert or for a null buffer.
std::wstring ToWide(const char* text, std::size_t length);
// Wide text in the system code page, whole.
std::string ToNarrow(const std::wstring& text);
// Hexadecimal digits after the first "x" (the whole text without one), each worth its place; a
// character that is no digit counts 0. No check for overflow.
std::uint32_t ParseHex(const std::wstring& text);
// Small hexadecimal digits without prefix, left-padded with "0" to at least four (0x1A2 is "01a2").
std::wstring WriteHex(std::uint32_t value);
// Each byte as one character (0x00, 0x08, 0x0A, 0x0C and 0x0D as "."; bytes from 0x80 as U+FF80 to
// U+FFFF); separator 1 puts one blank between characters.
void BytesToText(const BYTE* bytes, std::size_t length, std::wstring& out, int separator);
// Each byte as two lower-case digits; separator 1 puts one blank after every byte.
void BytesToHex(const BYTE* bytes, std::size_t length, std::wstring& out, int separator);
// Lines of 16 bytes: the offset, the bytes in groups of four, the printable characters.
std::wstring HexDump(const BYTE* bytes, std::size_t length);
void ToLower(std::wstring& text);
void ToUpper(std::wstring& text);
void ToLower(std::string& text);
void ToUpper(std::string& text);
// 0 when equal ignoring case, else negative or positive as the first differs from the second.
int CompareNoCase(const std::wstring& a, const std::wstring& b);
// Every separator character ends a part; empty parts are kept; an empty text gives none.
std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separators);

} // namespace TextUtil
