#include "common/TextBuilder.h"

#include <cstdio>

#include "common/StringUtil.h"
#include "common/TextUtil.h"

namespace {

// StringUtil's digits of an unsigned value; the C library's decimal.
std::wstring unsignedText(std::uint32_t value, int radix)
{
    return radix == 10 ? std::to_wstring(value) : StringUtil::FromNumber(static_cast<std::int32_t>(value), radix);
}

// "0x" and the pointer's upper-case digits, at least eight.
std::wstring pointerText(const void* pointer)
{
    if (pointer == nullptr)
        return {};
    wchar_t text[32];
    std::swprintf(text, 32, L"0x%08llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

// "%f".
std::wstring floatText(float value)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%f", static_cast<double>(value));
    return text;
}

// The narrow text widened as the C library converts it.
std::wstring widened(const std::string& text)
{
    return TextUtil::ToWide(text.data(), text.size());
}

} // namespace

// A copy, "<null>" for none.
TextBuilder::TextBuilder(const wchar_t* text) : std::wstring(StringUtil::FromText(text)) {}

// "true" or "false".
TextBuilder::TextBuilder(bool value) : std::wstring(value ? L"true" : L"false") {}

// The C library's signed conversion.
TextBuilder::TextBuilder(std::int32_t value, int radix) : std::wstring(StringUtil::FromNumber(value, radix)) {}

// A long as its 32-bit value.
TextBuilder::TextBuilder(long value, int radix) : TextBuilder(static_cast<std::int32_t>(value), radix) {}

// The C library's unsigned conversion.
TextBuilder::TextBuilder(std::uint32_t value, int radix) : std::wstring(unsignedText(value, radix)) {}

// The pointer's text.
TextBuilder::TextBuilder(const void* pointer) : std::wstring(pointerText(pointer)) {}

// The value's text.
TextBuilder::TextBuilder(float value) : std::wstring(floatText(value)) {}

// The bytes in hexadecimal.
TextBuilder::TextBuilder(const BYTE* bytes, std::size_t length)
{
    TextUtil::BytesToHex(bytes, length, *this, 0);
}

// Widened.
TextBuilder::TextBuilder(const std::string& text) : std::wstring(widened(text)) {}

// Widened; a null pointer "<null>" or empty.
TextBuilder::TextBuilder(const char* text, bool nullAsEmpty)
    : std::wstring(text ? widened(text) : nullAsEmpty ? L"" : L"<null>")
{
}

// Appends the text.
TextBuilder& TextBuilder::Append(const std::wstring& text)
{
    append(text);
    return *this;
}

// Appends the text, nothing for none.
TextBuilder& TextBuilder::Append(const wchar_t* text)
{
    if (text)
        append(text);
    return *this;
}

// Appends "true" or "false".
TextBuilder& TextBuilder::Append(bool value)
{
    StringUtil::AppendBool(*this, value);
    return *this;
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(std::int8_t value)
{
    return Append(static_cast<std::int32_t>(value));
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(std::uint8_t value)
{
    return Append(static_cast<std::uint32_t>(value));
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(std::int16_t value)
{
    return Append(static_cast<std::int32_t>(value));
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(std::uint16_t value)
{
    return Append(static_cast<std::uint32_t>(value));
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(std::int32_t value)
{
    StringUtil::AppendLong(*this, value);
    return *this;
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(std::uint32_t value)
{
    StringUtil::AppendULong(*this, value);
    return *this;
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(long value)
{
    append(std::to_wstring(value));
    return *this;
}

// Appends the number in decimal.
TextBuilder& TextBuilder::Append(unsigned long value)
{
    append(std::to_wstring(value));
    return *this;
}

// Appends the pointer's text.
TextBuilder& TextBuilder::Append(const void* pointer)
{
    append(pointerText(pointer));
    return *this;
}

// Appends "%f" of the value.
TextBuilder& TextBuilder::Append(float value)
{
    append(floatText(value));
    return *this;
}

// Appends the text widened.
TextBuilder& TextBuilder::Append(const std::string& text)
{
    append(widened(text));
    return *this;
}

// Appends the text widened, nothing for none.
TextBuilder& TextBuilder::Append(const char* text)
{
    if (text)
        append(widened(text));
    return *this;
}

// Narrow then wide.
std::wstring TextBuilder::Join(const char* narrow, const std::wstring& wide)
{
    return TextBuilder(narrow, true) + wide;
}

// Narrow then wide.
std::wstring TextBuilder::Join(const std::string& narrow, const std::wstring& wide)
{
    return widened(narrow) + wide;
}

// Two wide texts.
std::wstring TextBuilder::Join(const std::wstring& first, const std::wstring& second)
{
    return first + second;
}
