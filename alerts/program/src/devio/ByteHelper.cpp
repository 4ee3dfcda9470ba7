#include "alertcore/ByteHelper.h"

#include <cstdio>

#include "plat/text.h"

namespace Alert {

// Digits, A to F and a to f.
unsigned char ByteHelper::HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return static_cast<unsigned char>(c - L'0');
    if (c >= L'A' && c <= L'F')
        return static_cast<unsigned char>(c - L'A' + 10);
    if (c >= L'a' && c <= L'f')
        return static_cast<unsigned char>(c - L'a' + 10);
    return 0;
}

// "[XX]" per byte.
int ByteHelper::ConvertByteToString(const unsigned char status[8], std::wstring& text)
{
    for (int i = 0; i < 8; ++i) {
        wchar_t part[8];
        std::swprintf(part, 8, L"[%.2X]", static_cast<unsigned>(status[i]));
        text += part;
    }
    return 1;
}

// Brackets (and blanks) removed; 16 digits read, missing ones as 0.
int ByteHelper::ConvertToByte(const std::wstring& text, std::uint64_t& value)
{
    std::wstring digits;
    for (wchar_t c : text)
        if (c != L'[' && c != L']' && c != L' ' && c != L'\r' && c != L'\n' && c != L'\t')
            digits += c;
    value = 0;
    for (std::size_t i = 0; i < 16; ++i)
        value = value << 4 | (i < digits.size() ? HexDigit(digits[i]) : 0u);
    return 1;
}

// Big-endian.
int ByteHelper::MakeDWORD64(const unsigned char bytes[8], std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return 1;
}

// The text's own bytes.
int ByteHelper::ConverHexStringToByte(const std::wstring& text, std::vector<unsigned char>& bytes)
{
    const std::string narrow = plat::toUtf8(text);
    bytes.insert(bytes.end(), narrow.begin(), narrow.end());
    return 1;
}

// Two characters a byte, 8 bytes; a short text gives zero bytes for what is missing.
int ByteHelper::ConverHexStringToByte2(const std::wstring& hex, std::vector<unsigned char>& bytes)
{
    for (std::size_t i = 0; i < 8; ++i) {
        std::size_t at = i * 2;
        unsigned char high = at < hex.size() ? HexDigit(hex[at]) : 0;
        unsigned char low = at + 1 < hex.size() ? HexDigit(hex[at + 1]) : 0;
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return 0;
}

} // namespace Alert
