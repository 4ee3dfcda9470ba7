// Arithmetic in GF(2^8) for the tables the block ciphers build at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace zantor::gf {

// a * b modulo the polynomial `poly` (with its x^8 term).
constexpr std::uint8_t mul(std::uint8_t a, std::uint8_t b, unsigned poly = 0x11b)
{
    unsigned x = a, r = 0;
    while (b) {
        if (b & 1)
            r ^= x;
        b >>= 1;
        x <<= 1;
        if (x & 0x100)
            x ^= poly;
    }
    return std::uint8_t(r);
}

// x^e modulo the polynomial.
constexpr std::uint8_t pow(std::uint8_t x, unsigned e, unsigned poly = 0x11b)
{
    std::uint8_t r = 1;
    while (e) {
        if (e & 1)
            r = mul(r, x, poly);
        x = mul(x, x, poly);
        e >>= 1;
    }
    return r;
}

// y = M x + c over GF(2): row i of M (bit j of rows[i] is the coefficient of input bit j) gives
// output bit i.
constexpr std::uint8_t affine(const std::array<std::uint8_t, 8>& rows, std::uint8_t x, std::uint8_t c)
{
    std::uint8_t y = 0;
    for (int i = 0; i < 8; ++i) {
        unsigned v = rows[i] & x, parity = 0;
        while (v) {
            parity ^= v & 1;
            v >>= 1;
        }
        y |= std::uint8_t(parity << i);
    }
    return y ^ c;
}

// The AES S-box (FIPS 197): the inverse in GF(2^8) followed by the affine map.
constexpr std::array<std::uint8_t, 256> aesSbox()
{
    std::array<std::uint8_t, 256> s{};
    for (unsigned x = 0; x < 256; ++x) {
        const std::uint8_t b = x ? pow(std::uint8_t(x), 254) : 0;
        unsigned r = b;
        for (int i = 1; i <= 4; ++i)
            r ^= ((b << i) | (b >> (8 - i))) & 0xff;
        s[x] = std::uint8_t(r ^ 0x63);
    }
    return s;
}

// The inverse of a byte permutation.
constexpr std::array<std::uint8_t, 256> inverse(const std::array<std::uint8_t, 256>& s)
{
    std::array<std::uint8_t, 256> r{};
    for (unsigned x = 0; x < 256; ++x)
        r[s[x]] = std::uint8_t(x);
    return r;
}

inline constexpr std::array<std::uint8_t, 256> kAesSbox = aesSbox();
inline constexpr std::array<std::uint8_t, 256> kAesInvSbox = inverse(kAesSbox);

} // namespace zantor::gf
