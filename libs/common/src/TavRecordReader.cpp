#include "common/TavRecordReader.h"

#include <cstring>

#include "plat/text.h"

// One byte.
std::optional<std::uint8_t> TavRecordReader::U8(std::size_t offset) const
{
    if (!fits(offset, 1))
        return std::nullopt;
    return data_[offset];
}

// A little-endian 32-bit number.
std::optional<std::uint32_t> TavRecordReader::U32(std::size_t offset) const
{
    if (!fits(offset, 4))
        return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | data_[offset + i];
    return v;
}

// A GUID in its binary layout.
std::optional<GUID> TavRecordReader::Guid(std::size_t offset) const
{
    if (!fits(offset, 16))
        return std::nullopt;
    GUID g;
    g.Data1 = *U32(offset);
    g.Data2 = static_cast<std::uint16_t>(data_[offset + 4] | data_[offset + 5] << 8);
    g.Data3 = static_cast<std::uint16_t>(data_[offset + 6] | data_[offset + 7] << 8);
    std::memcpy(g.Data4, data_ + offset + 8, 8);
    return g;
}

// The units up to the first zero or the field's end.
std::optional<std::wstring> TavRecordReader::Wide(std::size_t offset, std::size_t fieldChars) const
{
    if (fieldChars > size_ / 2 || !fits(offset, fieldChars * 2))
        return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i < fieldChars; ++i) {
        const char16_t u = static_cast<char16_t>(data_[offset + 2 * i] | data_[offset + 2 * i + 1] << 8);
        if (u == 0)
            break;
        units.push_back(u);
    }
    return plat::fromUtf16(units);
}

// The bytes up to the first zero or the field's end.
std::optional<std::string> TavRecordReader::Narrow(std::size_t offset, std::size_t fieldBytes) const
{
    if (!fits(offset, fieldBytes))
        return std::nullopt;
    const char* p = reinterpret_cast<const char*>(data_ + offset);
    const void* zero = std::memchr(p, 0, fieldBytes);
    return std::string(p, zero ? static_cast<const char*>(zero) - p : fieldBytes);
}
