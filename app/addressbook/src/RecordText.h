// Text and bitmap access to the fixed record fields, shared by the operations, the CSV files and
// the page documents.
#pragma once

#include "common/StringUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace abook {

// The field's bytes up to its first zero or the width, whichever comes first.
inline std::string fieldBytes(const char* field, int width, int fieldWidth)
{
    int w = std::clamp(width, 0, fieldWidth);
    const void* zero = std::memchr(field, 0, static_cast<std::size_t>(w));
    std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - field) : w;
    return std::string(field, n);
}

// 8-bit text widened; ASCII text directly, other text through the code page.
inline std::wstring widen(const std::string& bytes)
{
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return StringUtil::ToWide(bytes);
    return std::wstring(bytes.begin(), bytes.end());
}

// Wide text as 8 bits; ASCII text directly, other text through the code page.
inline std::string narrow(const std::wstring& text)
{
    for (wchar_t c : text)
        if (static_cast<std::uint32_t>(c) >= 0x80)
            return StringUtil::ToNarrow(text);
    return std::string(text.begin(), text.end());
}

// The field's text widened.
inline std::wstring fieldText(const char* field, int width, int fieldWidth)
{
    return widen(fieldBytes(field, width, fieldWidth));
}

// Clears the first `width` bytes of a field (never more than the field holds).
inline void clearField(char* field, int width, int fieldWidth)
{
    std::memset(field, 0, static_cast<std::size_t>(std::clamp(width, 0, fieldWidth)));
}

// Stores 8-bit text in the field, cut at the wire width and the field's own width.
inline void storeBytes(char* field, const std::string& bytes, int width, int fieldWidth)
{
    std::size_t n =
        std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(std::clamp(width, 0, fieldWidth)));
    std::memcpy(field, bytes.data(), n);
}

// Whether wide text converts to 8 bits whole and fits the wire width and the field.
inline bool fits(const std::wstring& text, int width, int fieldWidth)
{
    if (text.empty())
        return true;
    // ASCII text converts whole, a byte a character.
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; }))
        return text.size() <= static_cast<std::size_t>(std::clamp(width, 0, fieldWidth));
    const std::string bytes = narrow(text);
    return !bytes.empty() && bytes.size() <= static_cast<std::size_t>(std::clamp(width, 0, fieldWidth)) &&
           widen(bytes) == text;
}

// Stores wide text converted to 8 bits.
inline void storeText(char* field, const std::wstring& text, int width, int fieldWidth)
{
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; })) {
        const std::size_t n =
            std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::clamp(width, 0, fieldWidth)));
        for (std::size_t i = 0; i < n; ++i)
            field[i] = static_cast<char>(text[i]);
        return;
    }
    storeBytes(field, narrow(text), width, fieldWidth);
}

// The field cleared to its width with the text stored in it, ASCII text in one pass.
inline void replaceText(char* field, const std::wstring& text, int width, int fieldWidth)
{
    const std::size_t w = static_cast<std::size_t>(std::clamp(width, 0, fieldWidth));
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x80; })) {
        const std::size_t n = std::min(text.size(), w);
        for (std::size_t i = 0; i < n; ++i)
            field[i] = static_cast<char>(text[i]);
        std::memset(field + n, 0, w - n);
        return;
    }
    clearField(field, width, fieldWidth);
    storeBytes(field, narrow(text), width, fieldWidth);
}

// Whether bit k of a member bitmap is set (bit 0x80 of byte 0 is k = 0).
inline bool testBit(const char* bitmap, int k)
{
    return (static_cast<unsigned char>(bitmap[k / 8]) & (0x80 >> (k % 8))) != 0;
}

inline void setBit(char* bitmap, int k)
{
    bitmap[k / 8] = static_cast<char>(static_cast<unsigned char>(bitmap[k / 8]) | (0x80 >> (k % 8)));
}

inline void clearBit(char* bitmap, int k)
{
    bitmap[k / 8] = static_cast<char>(static_cast<unsigned char>(bitmap[k / 8]) & ~(0x80 >> (k % 8)));
}

// The number of set bits below `limit` in the first `width` bytes.
inline int countBits(const char* bitmap, int width, int limit)
{
    int n = 0;
    int bits = std::min(std::clamp(width, 0, 512) * 8, limit);
    for (int k = 0; k < bits; ++k)
        n += testBit(bitmap, k) ? 1 : 0;
    return n;
}

} // namespace abook
