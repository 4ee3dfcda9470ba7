// A wide string made from values and grown by appending them, for composing log lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/types.h"

class TextBuilder : public std::wstring {
public:
    TextBuilder() = default;
    TextBuilder(const std::wstring& text) : std::wstring(text) {}
    // A null pointer gives "<null>".
    TextBuilder(const wchar_t* text);
    // "true" or "false".
    explicit TextBuilder(bool value);
    // The value in a radix of 2 to 36, lower-case digits (empty for another radix); a negative
    // value has its minus sign in radix 10 and is its unsigned 32-bit form in any other.
    TextBuilder(std::int32_t value, int radix);
    TextBuilder(long value, int radix);
    TextBuilder(std::uint32_t value, int radix);
    // "0x" and at least eight upper-case digits; a null pointer gives empty text.
    explicit TextBuilder(const void* pointer);
    // "%f" of the value.
    explicit TextBuilder(float value);
    // Two lower-case digits a byte; a null buffer gives empty text.
    TextBuilder(const BYTE* bytes, std::size_t length);
    // Narrow text widened; a null pointer gives "<null>", or empty text when `nullAsEmpty`.
    TextBuilder(const std::string& text);
    TextBuilder(const char* text, bool nullAsEmpty = false);

    TextBuilder& Append(const std::wstring& text);
    // A null pointer appends nothing.
    TextBuilder& Append(const wchar_t* text);
    TextBuilder& Append(bool value);
    TextBuilder& Append(std::int8_t value);
    TextBuilder& Append(std::uint8_t value);
    TextBuilder& Append(std::int16_t value);
    TextBuilder& Append(std::uint16_t value);
    TextBuilder& Append(std::int32_t value);
    TextBuilder& Append(std::uint32_t value);
    TextBuilder& Append(long value);
    TextBuilder& Append(unsigned long value);
    // As the pointer's constructor; a null pointer appends nothing.
    TextBuilder& Append(const void* pointer);
    TextBuilder& Append(float value);
    TextBuilder& Append(const std::string& text);
    // A null pointer appends nothing.
    TextBuilder& Append(const char* text);

    // Narrow text widened, followed by wide text; two wide texts.
    static std::wstring Join(const char* narrow, const std::wstring& wide);
    static std::wstring Join(const std::string& narrow, const std::wstring& wide);
    static std::wstring Join(const std::wstring& first, const std::wstring& second);
};
