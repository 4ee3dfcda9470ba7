// DES: the initial and final permutations as byte-indexed tables, the rounds as eight combined
// S-box-and-permutation tables, all built at compile time from the standard's tables.
#include "zantor/des.h"

#include "zantor/bytes.h"

#include <array>

namespace zantor {

namespace {

// Positions are numbered from 1 at the most significant bit, as in the standard.
constexpr std::uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                  62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                  57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                  61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t kSbox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3, 4,  9,  7,  2,  13, 12, 0,  5,  10, 3, 13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6, 9,  11, 5,  0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4,  2,  11, 6,  7,  12, 0, 5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2,  8, 5,  11, 12, 4,  15, 13, 8,  11, 5, 6,  15,
     0,  3,  4,  7, 2,  12, 1,  10, 14, 9,  10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3,  14,
     5,  2,  8,  4, 3,  15, 0,  6,  10, 1,  13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4, 7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5, 3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9,  7,  5,  10, 6, 1,  13, 0,  11, 7,  4, 9,
     1,  10, 14, 3,  5,  12, 2, 15, 8,  6,  1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8, 1,  4,  10, 7,  9,  5,  0, 15, 14, 2,  3,  12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7, 1,  15, 13, 8, 10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2, 0,  6, 10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5, 6,  11}};

constexpr std::uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

using PermTable = std::array<std::array<std::uint64_t, 256>, 8>;

// A 64-bit permutation (output bit i from input bit perm[i]) as eight tables indexed by the input
// bytes, so that the permuted block is the OR of eight lookups.
constexpr PermTable permTable(const std::uint8_t* perm)
{
    std::uint64_t single[64] = {};
    for (int out = 0; out < 64; ++out)
        single[perm[out] - 1] = std::uint64_t(1) << (63 - out);
    PermTable t{};
    for (int p = 0; p < 8; ++p)
        for (unsigned v = 1; v < 256; ++v) {
            int low = 0;
            while (!(v & (1u << low)))
                ++low;
            // bit `low` of the byte is input position 8p + (7 - low)
            t[p][v] = t[p][v & (v - 1)] | single[8 * p + 7 - low];
        }
    return t;
}

// The inverse of the initial permutation.
constexpr std::array<std::uint8_t, 64> inversePerm(const std::uint8_t* perm)
{
    std::array<std::uint8_t, 64> inv{};
    for (int i = 0; i < 64; ++i)
        inv[perm[i] - 1] = std::uint8_t(i + 1);
    return inv;
}

constexpr std::array<std::uint8_t, 64> kFP = inversePerm(kIP);
constexpr PermTable kIPTable = permTable(kIP);
constexpr PermTable kFPTable = permTable(kFP.data());

using SpTable = std::array<std::array<std::uint32_t, 64>, 8>;

// S-box i followed by the permutation P, indexed by the 6-bit group (first bit most significant).
constexpr SpTable spTable()
{
    SpTable t{};
    for (int i = 0; i < 8; ++i)
        for (unsigned x = 0; x < 64; ++x) {
            const unsigned row = ((x >> 4) & 2) | (x & 1), col = (x >> 1) & 15;
            const std::uint32_t s = std::uint32_t(kSbox[i][row * 16 + col]) << (28 - 4 * i);
            std::uint32_t p = 0;
            for (int o = 0; o < 32; ++o)
                if (s & (1u << (32 - kP[o])))
                    p |= 1u << (31 - o);
            t[i][x] = p;
        }
    return t;
}

constexpr SpTable kSP = spTable();

// Applies a permutation table to a 64-bit block.
inline std::uint64_t permute(const PermTable& t, std::uint64_t x)
{
    std::uint64_t r = 0;
    for (int p = 0; p < 8; ++p)
        r |= t[p][(x >> (56 - 8 * p)) & 0xff];
    return r;
}

// The round function: expansion, key addition, S-boxes and P through the combined tables.
inline std::uint32_t feistel(std::uint32_t r, std::uint32_t ka, std::uint32_t kb)
{
    return kSP[0][(rotl32(r, 5) ^ (ka >> 24)) & 63] ^ kSP[1][(rotl32(r, 9) ^ (ka >> 16)) & 63] ^
           kSP[2][(rotl32(r, 13) ^ (ka >> 8)) & 63] ^ kSP[3][(rotl32(r, 17) ^ ka) & 63] ^
           kSP[4][(rotl32(r, 21) ^ (kb >> 24)) & 63] ^ kSP[5][(rotl32(r, 25) ^ (kb >> 16)) & 63] ^
           kSP[6][(rotl32(r, 29) ^ (kb >> 8)) & 63] ^ kSP[7][(rotl32(r, 1) ^ kb) & 63];
}

} // namespace

// Builds the schedule of an 8-byte key (parity bits ignored) for encryption or decryption.
void des_set_key(DesSchedule* ks, const std::uint8_t* key, bool decrypt)
{
    const std::uint64_t k = load64be(key);
    std::uint32_t c = 0, d = 0;
    for (int i = 0; i < 28; ++i) {
        c = (c << 1) | std::uint32_t((k >> (64 - kPC1[i])) & 1);
        d = (d << 1) | std::uint32_t((k >> (64 - kPC1[i + 28])) & 1);
    }
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            c = ((c << 1) | (c >> 27)) & 0x0fffffff;
            d = ((d << 1) | (d >> 27)) & 0x0fffffff;
        }
        const std::uint64_t cd = (std::uint64_t(c) << 28) | d;
        std::uint8_t g[8] = {};
        for (int i = 0; i < 48; ++i)
            g[i / 6] = std::uint8_t((g[i / 6] << 1) | ((cd >> (56 - kPC2[i])) & 1));
        const int slot = decrypt ? 15 - round : round;
        ks->sk[2 * slot] = load32be(g);
        ks->sk[2 * slot + 1] = load32be(g + 4);
    }
}

// Runs one 8-byte block through DES with the schedule given; in and out may coincide.
void des_crypt_block(const DesSchedule* ks, const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint64_t x = permute(kIPTable, load64be(in));
    std::uint32_t l = std::uint32_t(x >> 32), r = std::uint32_t(x);
    for (int round = 0; round < 16; ++round) {
        const std::uint32_t t = l ^ feistel(r, ks->sk[2 * round], ks->sk[2 * round + 1]);
        l = r;
        r = t;
    }
    store64be(out, permute(kFPTable, (std::uint64_t(r) << 32) | l));
}

// Builds the TDES schedule set of a 16-byte (K3 = K1) or 24-byte key.
void tdes_set_key(TdesSchedule* ks, const std::uint8_t* key, int keyBytes, bool decrypt)
{
    const std::uint8_t* k1 = key;
    const std::uint8_t* k2 = key + 8;
    const std::uint8_t* k3 = keyBytes == 24 ? key + 16 : key;
    if (!decrypt) {
        des_set_key(&ks->k[0], k1, false);
        des_set_key(&ks->k[1], k2, true);
        des_set_key(&ks->k[2], k3, false);
    } else {
        des_set_key(&ks->k[0], k3, true);
        des_set_key(&ks->k[1], k2, false);
        des_set_key(&ks->k[2], k1, true);
    }
}

// Runs one 8-byte block through the three schedules in order; in and out may coincide.
void tdes_crypt_block(const TdesSchedule* ks, const std::uint8_t* in, std::uint8_t* out)
{
    des_crypt_block(&ks->k[0], in, out);
    des_crypt_block(&ks->k[1], out, out);
    des_crypt_block(&ks->k[2], out, out);
}

} // namespace zantor
