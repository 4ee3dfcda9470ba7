#include "DeviceIO/ByteHelper.h"

#include "plat/hex.h"
#include "plat/text.h"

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
