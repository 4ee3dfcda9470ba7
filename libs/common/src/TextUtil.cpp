#include "common/TextUtil.h"

#include <cctype>
#include <cstdio>

#include <plat/text.h>

#include "common/StringUtil.h"

namespace TextUtil {

// Blanks off both ends.
void TrimBlanks(std::wstring& text)
{
    StringUtil::Trim(text, L' ');
}

// The code page's bytes, whole.
std::wstring MultiByteToWide(const std::string& text, std::uint32_t codePage)
{
    return plat::fromCodePage(text, StringUtil::CharsetOf(codePage));
}

// The code page's bytes of the text.
std::string WideToMultiByte(const std::wstring& text, std::uint32_t codePage)
{
    return plat::toCodePage(text, StringUtil::CharsetOf(codePage));
}

// StringUtil's allocation rule.
int ToWideAlloc(const char* text, wchar_t** out, std::uint32_t codePage)
{
    return StringUtil::MultiByteToWideAlloc(text, out, codePage);
}

// The same rule, to 8-bit text.
int ToNarrowAlloc(const wchar_t* text, char** out, std::uint32_t codePage)
{
    if (text == nullptr || out == nullptr)
        return 0;
    const std::string narrow = WideToMultiByte(text, codePage);
    const int count = static_cast<int>(narrow.size()) + 1;
    char* buffer = new char[static_cast<std::size_t>(count) + 1]();
    narrow.copy(buffer, narrow.size());
    *out = buffer;
    return count;
}

// StringUtil's conversion.
std::wstring ToWide(const char* text, std::size_t length)
{
    return StringUtil::ToWide(text, length);
}

// StringUtil's conversion.
std::string ToNarrow(const std::wstring& text)
{
    return StringUtil::ToNarrow(text);
}

// StringUtil's reader of hexadecimal numbers.
std::uint32_t ParseHex(const std::wstring& text)
{
    return StringUtil::ParseNumber(text);
}

// "%04x".
std::wstring WriteHex(std::uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(value));
    return plat::fromUtf8(buffer);
}

// One character a byte, control bytes of a line as ".".
void BytesToText(const BYTE* bytes, std::size_t length, std::wstring& out, int separator)
{
    out.clear();
    for (std::size_t i = 0; bytes != nullptr && i < length; ++i) {
        const BYTE b = bytes[i];
        if (i > 0 && separator == 1)
            out += L' ';
        if (b == 0x00 || b == 0x08 || b == 0x0A || b == 0x0C || b == 0x0D)
            out += L'.';
        else
            out += static_cast<wchar_t>(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(b))));
    }
}

// Two digits a byte.
void BytesToHex(const BYTE* bytes, std::size_t length, std::wstring& out, int separator)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    out.clear();
    for (std::size_t i = 0; bytes != nullptr && i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
        if (separator == 1)
            out += L' ';
    }
}

// Offset, bytes and characters, 16 bytes a line.
std::wstring HexDump(const BYTE* bytes, std::size_t length)
{
    std::wstring out, characters;
    wchar_t number[24];
    for (std::size_t i = 0; bytes != nullptr && i < length; ++i) {
        const std::size_t position = i % 16;
        if (position == 0) {
            if (i > 0)
                out += characters + L"\n";
            std::swprintf(number, sizeof number / sizeof *number, L"%04zx  ", i);
            out += number;
            characters = L"  ";
        }
        if (position % 4 == 0)
            out += L' ';
        std::swprintf(number, sizeof number / sizeof *number, L"%02x ", bytes[i]);
        out += number;
        characters += std::isprint(bytes[i]) ? static_cast<wchar_t>(bytes[i]) : L'.';
    }
    if (bytes == nullptr || length == 0)
        return out;
    for (std::size_t position = length % 16; position != 0 && position < 16; ++position)
        out += position % 4 == 0 ? L"    " : L"   ";
    return out + characters;
}

// StringUtil's lower case.
void ToLower(std::wstring& text)
{
    StringUtil::ToLower(text);
}

// StringUtil's upper case.
void ToUpper(std::wstring& text)
{
    StringUtil::ToUpper(text);
}

// ASCII lower case, byte by byte (alike in every locale).
void ToLower(std::string& text)
{
    text = plat::toLowerAscii(text);
}

// ASCII upper case, byte by byte (alike in every locale).
void ToUpper(std::string& text)
{
    text = plat::toUpperAscii(text);
}

// StringUtil's comparison.
int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    return StringUtil::CompareNoCase(a, b);
}

// StringUtil's split, empty parts kept.
std::vector<std::wstring> Split(const std::wstring& text, const std::wstring& separators)
{
    return StringUtil::Split(text, separators);
}

} // namespace TextUtil
