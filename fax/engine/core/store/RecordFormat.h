// Little-endian fields in the bytes of records and headers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline std::uint32_t GetU32(const unsigned char* bytes, std::size_t offset)
{
    std::uint32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}

inline void PutU32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t v)
{
    std::memcpy(bytes.data() + offset, &v, 4);
}
