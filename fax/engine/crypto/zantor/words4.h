// Four 32-bit words as one vector (the compilers' vector extension: SSE2 on x86-64, NEON on ARM), for
// the SHA message schedules, which make four words at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zantor {

using Words4 = std::uint32_t __attribute__((vector_size(16)));

// Four big-endian words from 16 bytes.
inline Words4 load4be(const std::uint8_t* p)
{
    Words4 v;
    std::memcpy(&v, p, sizeof(v));
    if constexpr (std::endian::native == std::endian::little)
        v = (v << 24) | ((v & 0xff00) << 8) | ((v >> 8) & 0xff00) | (v >> 24);
    return v;
}

// Four words as they lie in memory.
inline Words4 load4(const std::uint32_t* p)
{
    Words4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void store4(std::uint32_t* p, Words4 v)
{
    std::memcpy(p, &v, sizeof(v));
}

inline Words4 rotl4(Words4 v, int n)
{
    return (v << n) | (v >> (32 - n));
}

inline Words4 rotr4(Words4 v, int n)
{
    return (v >> n) | (v << (32 - n));
}

// Words 2 and 3 of a, then words 0 and 1 of b.
inline Words4 middle4(Words4 a, Words4 b)
{
    return __builtin_shufflevector(a, b, 2, 3, 4, 5);
}

} // namespace zantor
