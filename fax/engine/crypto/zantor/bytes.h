// Big- and little-endian loads and stores of 32- and 64-bit words.
#pragma once

#include <cstdint>

namespace zantor {

inline std::uint32_t load32be(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

inline void store32be(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

inline std::uint32_t load32le(const std::uint8_t* p)
{
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

inline void store32le(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline std::uint64_t load64be(const std::uint8_t* p)
{
    return (std::uint64_t(load32be(p)) << 32) | load32be(p + 4);
}

inline void store64be(std::uint8_t* p, std::uint64_t v)
{
    store32be(p, std::uint32_t(v >> 32));
    store32be(p + 4, std::uint32_t(v));
}

inline std::uint32_t rotl32(std::uint32_t x, int n)
{
    return (x << n) | (x >> ((32 - n) & 31));
}

inline std::uint32_t rotr32(std::uint32_t x, int n)
{
    return (x >> n) | (x << ((32 - n) & 31));
}

inline std::uint64_t rotr64(std::uint64_t x, int n)
{
    return (x >> n) | (x << ((64 - n) & 63));
}

} // namespace zantor
