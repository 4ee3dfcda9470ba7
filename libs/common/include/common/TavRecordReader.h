// Reads the fields of a device-task record, the counterpart of TavRecordWriter: every read is
// range-checked against the record's size, and a text ends at its zero or at its field's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "plat/guid.h"
#include "plat/types.h"

class TavRecordReader {
public:
    TavRecordReader(const BYTE* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

    std::size_t Size() const { return size_; }
    // A field's value; none when it does not lie inside the record.
    std::optional<std::uint8_t> U8(std::size_t offset) const;
    std::optional<std::uint32_t> U32(std::size_t offset) const;
    std::optional<GUID> Guid(std::size_t offset) const;
    // A UTF-16LE text of a field of `fieldChars` units (lone surrogates become U+FFFD).
    std::optional<std::wstring> Wide(std::size_t offset, std::size_t fieldChars) const;
    // The bytes of a narrow text of a field of `fieldBytes` bytes, as they stand.
    std::optional<std::string> Narrow(std::size_t offset, std::size_t fieldBytes) const;

private:
    bool fits(std::size_t offset, std::size_t count) const
    {
        return offset <= size_ && count <= size_ - offset;
    }

    const BYTE* data_;
    std::size_t size_;
};
