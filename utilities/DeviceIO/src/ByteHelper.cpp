#include "DeviceIO/ByteHelper.h"

#include "plat/hex.h"
#include "plat/text.h"

namespace {

// The value of an upper-case hexadecimal digit; 0 for any other character.
int upperHexDigit(unsigned c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return 0;
}

} // namespace

// Place i weighs 16^i; from place 8 on a term is a multiple of 2^32 and adds nothing to 32 bits.
int ByteHelper::GetDec(const std::uint8_t* bytes, int count, std::uint32_t& out)
{
    std::uint64_t sum = 0;
    for (int i = 0; i < count && i < 8; ++i)
        sum += static_cast<std::uint64_t>(bytes[i]) << (4 * i);
    out = static_cast<std::uint32_t>(sum);
    return 1;
}

// Brackets dropped, then exactly 16 or 8 digits.
int ByteHelper::ConvertToByte(const std::wstring& text, std::uint64_t& out)
{
    out = 0;
    std::wstring digits;
    for (wchar_t c : plat::trim(std::wstring_view(text)))
        if (c != L'[' && c != L']')
            digits.push_back(c);
    if (digits.size() != 16 && digits.size() != 8)
        return 0;
    std::uint64_t value = 0;
    for (wchar_t c : digits) {
        const int digit = plat::hexDigitValue(static_cast<char32_t>(c));
        if (digit < 0)
            return 0;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    out = digits.size() == 8 ? value << 32 : value;
    return 1;
}

// Big-endian.
int ByteHelper::MakeDWORD64(const std::uint8_t* bytes, std::uint64_t& out)
{
    out = 0;
    for (int i = 0; i < 8; ++i)
        out = out << 8 | bytes[i];
    return 1;
}

// "[%.2x]" per byte, the whole text upper-cased afterwards.
int ByteHelper::ConvertByteToString(const std::uint8_t* bytes, std::wstring& text, int count)
{
    for (int i = 0; i < count; ++i)
        text += L"[" + plat::fromUtf8(plat::hexEncode(bytes + i, 1)) + L"]";
    text = plat::toUpperAscii(text);
    return 1;
}

// The ANSI bytes, in order, without a terminator.
int ByteHelper::ConverHexStringToByte(std::wstring text, std::vector<std::uint8_t>& bytes)
{
    const std::string narrow = plat::toCodePage(text);
    bytes.insert(bytes.end(), narrow.begin(), narrow.end());
    return 1;
}

// Eight pairs from the first character on.
int ByteHelper::ConverHexStringToByte2(std::wstring text, std::vector<std::uint8_t>& bytes)
{
    const std::string narrow = plat::toCodePage(text);
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = i * 2;
        const int high = at < narrow.size() ? upperHexDigit(static_cast<unsigned char>(narrow[at])) : 0;
        const int low =
            at + 1 < narrow.size() ? upperHexDigit(static_cast<unsigned char>(narrow[at + 1])) : 0;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return 0;
}

// Two digits of the base.
int ByteHelper::ConvertToDigit(const std::wstring& text, int base)
{
    if (base != 2 && base != 8 && base != 16)
        return 0;
    int value = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const wchar_t c = i < text.size() ? text[i] : L'\0';
        int digit = 0;
        if (base == 16) {
            digit = c < 0x80 ? upperHexDigit(static_cast<unsigned>(c)) : 0;
        } else {
            if (c < L'0' || c >= static_cast<wchar_t>(L'0' + base))
                return 0;
            digit = c - L'0';
        }
        value = value * base + digit;
    }
    return value;
}
