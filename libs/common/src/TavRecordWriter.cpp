#include "common/TavRecordWriter.h"

#include <cstring>
#include <string>

#include "plat/text.h"

// Zero-fills the record.
TavRecordWriter::TavRecordWriter(BYTE* data, std::size_t size) : data_(data), size_(data ? size : 0)
{
    if (data_ != nullptr && size_ > 0)
        std::memset(data_, 0, size_);
}

// Whether `count` bytes at `offset` lie inside the record; marks the writer failed when not.
bool TavRecordWriter::fits(std::size_t offset, std::size_t count)
{
    if (offset > size_ || count > size_ - offset) {
        ok_ = false;
        return false;
    }
    return true;
}

// One byte.
void TavRecordWriter::U8(std::size_t offset, std::uint8_t value)
{
    if (fits(offset, 1))
        data_[offset] = value;
}

// A little-endian 32-bit number.
void TavRecordWriter::U32(std::size_t offset, std::uint32_t value)
{
    if (!fits(offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        data_[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// A GUID: three little-endian fields, then its eight bytes.
void TavRecordWriter::Guid(std::size_t offset, const GUID& value)
{
    if (!fits(offset, 16))
        return;
    U32(offset, value.Data1);
    data_[offset + 4] = static_cast<BYTE>(value.Data2);
    data_[offset + 5] = static_cast<BYTE>(value.Data2 >> 8);
    data_[offset + 6] = static_cast<BYTE>(value.Data3);
    data_[offset + 7] = static_cast<BYTE>(value.Data3 >> 8);
    std::memcpy(data_ + offset + 8, value.Data4, 8);
}

// Raw bytes.
void TavRecordWriter::Bytes(std::size_t offset, const BYTE* bytes, std::size_t count)
{
    if (count > 0 && bytes != nullptr && fits(offset, count))
        std::memcpy(data_ + offset, bytes, count);
}

// UTF-16LE, cut before a surrogate pair would be split; the zero after it is already there.
void TavRecordWriter::Wide(std::size_t offset, std::size_t fieldChars, std::wstring_view text)
{
    if (fieldChars == 0 || !fits(offset, fieldChars * 2))
        return;
    const std::u16string units = plat::toUtf16(text);
    std::size_t n = std::min(units.size(), fieldChars - 1);
    if (n < units.size() && n > 0 && units[n] >= 0xDC00 && units[n] <= 0xDFFF)
        --n;
    for (std::size_t i = 0; i < n; ++i) {
        data_[offset + 2 * i] = static_cast<BYTE>(units[i]);
        data_[offset + 2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
    }
}

// UTF-8, cut before a character's sequence would be split; the zero after it is already there.
void TavRecordWriter::Narrow(std::size_t offset, std::size_t fieldBytes, std::string_view utf8)
{
    if (fieldBytes == 0 || !fits(offset, fieldBytes))
        return;
    std::size_t n = std::min(utf8.size(), fieldBytes - 1);
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(data_ + offset, utf8.data(), n);
}
