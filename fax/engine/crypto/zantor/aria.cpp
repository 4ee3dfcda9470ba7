// ARIA: the two substitution layers from the S-boxes S1 (the AES S-box), S2 and their inverses, the
// involutive diffusion layer, and the key schedule from W0..W3 and the constants C1..C3.
#include "zantor/aria.h"

#include "zantor/gf256.h"

#include <array>
#include <cstring>

namespace zantor {

namespace {

using Block = std::array<std::uint8_t, 16>;

// S2(x) = C x^247 + 0xE2 over GF(2), with C given by rows (bit j = coefficient of input bit j).
constexpr std::array<std::uint8_t, 256> ariaS2()
{
    constexpr std::array<std::uint8_t, 8> rows = {0x7a, 0xbc, 0xeb, 0xb9, 0x34, 0x81, 0xba, 0xcb};
    std::array<std::uint8_t, 256> s{};
    for (unsigned x = 0; x < 256; ++x)
        s[x] = gf::affine(rows, x ? gf::pow(std::uint8_t(x), 247) : 0, 0xe2);
    return s;
}

constexpr std::array<std::uint8_t, 256> kS2 = ariaS2();
constexpr std::array<std::uint8_t, 256> kS2Inv = gf::inverse(kS2);
constexpr const std::array<std::uint8_t, 256>* kLayer1[4] = {&gf::kAesSbox, &kS2, &gf::kAesInvSbox, &kS2Inv};
constexpr const std::array<std::uint8_t, 256>* kLayer2[4] = {&gf::kAesInvSbox, &kS2Inv, &gf::kAesSbox, &kS2};

constexpr std::uint8_t kC[3][16] = {
    {0x51, 0x7c, 0xc1, 0xb7, 0x27, 0x22, 0x0a, 0x94, 0xfe, 0x13, 0xab, 0xe8, 0xfa, 0x9a, 0x6e, 0xe0},
    {0x6d, 0xb1, 0x4a, 0xcc, 0x9e, 0x21, 0xc8, 0x20, 0xff, 0x28, 0xb1, 0xd5, 0xef, 0x5d, 0xe2, 0xb0},
    {0xdb, 0x92, 0x37, 0x1d, 0x21, 0x26, 0xe9, 0x70, 0x03, 0x24, 0x97, 0x75, 0x04, 0xe8, 0xc9, 0x0e}};

// The diffusion layer: output byte i is the XOR of the seven input bytes listed.
constexpr std::uint8_t kDiffusion[16][7] = {
    {3, 4, 6, 8, 9, 13, 14},   {2, 5, 7, 8, 9, 12, 15},   {1, 4, 6, 10, 11, 12, 15}, {0, 5, 7, 10, 11, 13, 14},
    {0, 2, 5, 8, 11, 14, 15},  {1, 3, 4, 9, 10, 14, 15},  {0, 2, 7, 9, 10, 12, 13},  {1, 3, 6, 8, 11, 12, 13},
    {0, 1, 4, 7, 10, 13, 15},  {0, 1, 5, 6, 11, 12, 14},  {2, 3, 5, 6, 8, 13, 15},   {2, 3, 4, 7, 9, 12, 14},
    {1, 2, 6, 7, 9, 11, 12},   {0, 3, 6, 7, 8, 10, 13},   {0, 3, 4, 5, 9, 11, 14},   {1, 2, 4, 5, 8, 10, 15}};

Block diffuse(const Block& x)
{
    Block y{};
    for (int i = 0; i < 16; ++i) {
        std::uint8_t v = 0;
        for (std::uint8_t j : kDiffusion[i])
            v ^= x[j];
        y[i] = v;
    }
    return y;
}

Block substitute(const Block& x, const std::array<std::uint8_t, 256>* const* layer)
{
    Block y{};
    for (int i = 0; i < 16; ++i)
        y[i] = (*layer[i % 4])[x[i]];
    return y;
}

Block xorBlock(const Block& a, const Block& b)
{
    Block y{};
    for (int i = 0; i < 16; ++i)
        y[i] = a[i] ^ b[i];
    return y;
}

// The odd and even round functions.
Block roundOdd(const Block& d, const Block& rk)
{
    return diffuse(substitute(xorBlock(d, rk), kLayer1));
}

Block roundEven(const Block& d, const Block& rk)
{
    return diffuse(substitute(xorBlock(d, rk), kLayer2));
}

// The 128-bit value rotated right by n bits (a negative n rotates left).
Block rotateRight(const Block& x, int n)
{
    n = ((n % 128) + 128) % 128;
    const int bytes = n / 8, bits = n % 8;
    Block y{};
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t hi = x[(i - bytes + 16) % 16];
        const std::uint8_t lo = x[(i - bytes - 1 + 32) % 16];
        y[i] = bits ? std::uint8_t((hi >> bits) | (lo << (8 - bits))) : hi;
    }
    return y;
}

Block load(const std::uint8_t* p)
{
    Block b;
    std::memcpy(b.data(), p, 16);
    return b;
}

} // namespace

// Builds the encryption round keys and returns the round count.
int aria_expand_encrypt_key(const std::uint8_t* key, int bits, std::uint8_t* rk)
{
    if (!key || !rk || bits < 128 || bits > 256 || bits % 8)
        return 0;
    const int rounds = (bits + 256) / 32;
    Block kl = load(key), kr{};
    std::memcpy(kr.data(), key + 16, std::size_t(bits / 8 - 16));
    const int ck = (bits - 128) / 64;
    const Block c1 = load(kC[ck % 3]), c2 = load(kC[(ck + 1) % 3]), c3 = load(kC[(ck + 2) % 3]);
    Block w[4];
    w[0] = kl;
    w[1] = xorBlock(roundOdd(w[0], c1), kr);
    w[2] = xorBlock(roundEven(w[1], c2), w[0]);
    w[3] = xorBlock(roundOdd(w[2], c3), w[1]);
    static const int shifts[5] = {19, 31, -61, -31, -19};
    for (int k = 0; k <= rounds; ++k) {
        const Block ek = xorBlock(w[k % 4], rotateRight(w[(k + 1) % 4], shifts[k / 4]));
        std::memcpy(rk + 16 * k, ek.data(), 16);
    }
    return rounds;
}

// Builds the decryption round keys and returns the round count.
int aria_expand_decrypt_key(const std::uint8_t* key, int bits, std::uint8_t* rk)
{
    std::uint8_t enc[ARIA_SCHEDULE_BYTES] = {};
    const int rounds = aria_expand_encrypt_key(key, bits, enc);
    if (!rounds)
        return 0;
    for (int i = 0; i <= rounds; ++i) {
        Block k = load(enc + 16 * (rounds - i));
        if (i != 0 && i != rounds)
            k = diffuse(k);
        std::memcpy(rk + 16 * i, k.data(), 16);
    }
    std::memset(enc, 0, sizeof(enc));
    return rounds;
}

// One block through the rounds.
void aria_crypt_block(const std::uint8_t* in, int rounds, const std::uint8_t* rk, std::uint8_t* out)
{
    Block x = load(in);
    for (int r = 0; r < rounds - 1; ++r)
        x = (r % 2 == 0) ? roundOdd(x, load(rk + 16 * r)) : roundEven(x, load(rk + 16 * r));
    x = xorBlock(substitute(xorBlock(x, load(rk + 16 * (rounds - 1))), kLayer2), load(rk + 16 * rounds));
    std::memcpy(out, x.data(), 16);
}

} // namespace zantor
