// Writes the fields of a device-task record (monitor and action records of the device-task
// server): the whole record zero-filled first, numbers little-endian, GUIDs in their binary layout,
// wide texts as UTF-16LE and narrow texts as UTF-8, each text cut at a character boundary so that a
// zero still ends it inside its field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plat/guid.h"
#include "plat/types.h"

class TavRecordWriter {
public:
    // Zero-fills `size` bytes at `data`; the fields below go into them.
    TavRecordWriter(BYTE* data, std::size_t size);

    void U8(std::size_t offset, std::uint8_t value);
    void U32(std::size_t offset, std::uint32_t value);
    void Guid(std::size_t offset, const GUID& value);
    void Bytes(std::size_t offset, const BYTE* bytes, std::size_t count);
    // A field of `fieldChars` 16-bit units: at most fieldChars - 1 of them, then a zero.
    void Wide(std::size_t offset, std::size_t fieldChars, std::wstring_view text);
    // A field of `fieldBytes` bytes: at most fieldBytes - 1 bytes of UTF-8, then a zero.
    void Narrow(std::size_t offset, std::size_t fieldBytes, std::string_view utf8);

    // False once a field did not fit the record (nothing of it was written).
    bool Ok() const { return ok_; }

private:
    bool fits(std::size_t offset, std::size_t count);

    BYTE* data_;
    std::size_t size_;
    bool ok_ = true;
};
