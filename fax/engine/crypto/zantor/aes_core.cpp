// The AES block function: four forward and four inverse 32-bit tables built at compile time from
// the S-box, the S-box bytes for the last round and the key schedule.
#include "zantor/aes_core.h"

#include "zantor/bytes.h"
#include "zantor/cpu_kernels.h"
#include "zantor/gf256.h"

#include <array>

namespace zantor {

namespace {

using Table = std::array<std::uint32_t, 256>;

constexpr const std::array<std::uint8_t, 256>& S = gf::kAesSbox;
constexpr const std::array<std::uint8_t, 256>& SI = gf::kAesInvSbox;

constexpr std::uint32_t rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Te_k: the contribution of a substituted byte in row k to a MixColumns output column.
constexpr Table encTable(int k)
{
    Table t{};
    for (unsigned x = 0; x < 256; ++x) {
        const std::uint8_t s = S[x];
        const std::uint32_t w = (std::uint32_t(gf::mul(s, 2)) << 24) | (std::uint32_t(s) << 16) |
                                (std::uint32_t(s) << 8) | gf::mul(s, 3);
        t[x] = k ? rotr(w, 8 * k) : w;
    }
    return t;
}

// Td_k: the same for InvSubBytes followed by InvMixColumns.
constexpr Table decTable(int k)
{
    Table t{};
    for (unsigned x = 0; x < 256; ++x) {
        const std::uint8_t s = SI[x];
        const std::uint32_t w = (std::uint32_t(gf::mul(s, 14)) << 24) | (std::uint32_t(gf::mul(s, 9)) << 16) |
                                (std::uint32_t(gf::mul(s, 13)) << 8) | gf::mul(s, 11);
        t[x] = k ? rotr(w, 8 * k) : w;
    }
    return t;
}

constexpr Table Te0 = encTable(0), Te1 = encTable(1), Te2 = encTable(2), Te3 = encTable(3);
constexpr Table Td0 = decTable(0), Td1 = decTable(1), Td2 = decTable(2), Td3 = decTable(3);

const std::uint32_t kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                 0x20000000, 0x40000000, 0x80000000, 0x1b000000, 0x36000000};

// SubWord of a key-schedule word.
inline std::uint32_t subWord(std::uint32_t w)
{
    return (std::uint32_t(S[w >> 24]) << 24) | (std::uint32_t(S[(w >> 16) & 0xff]) << 16) |
           (std::uint32_t(S[(w >> 8) & 0xff]) << 8) | S[w & 0xff];
}

// InvMixColumns of one round-key word.
inline std::uint32_t invMix(std::uint32_t w)
{
    return Td0[S[w >> 24]] ^ Td1[S[(w >> 16) & 0xff]] ^ Td2[S[(w >> 8) & 0xff]] ^ Td3[S[w & 0xff]];
}

} // namespace

// The encryption table Te0, which SNOW 2.0's round function shares.
const std::uint32_t* aes_core_te0()
{
    return Te0.data();
}

// Expands a 16, 24 or 32-byte key into the encryption schedule; returns the round count or 0.
int aes_core_expand_encrypt(std::uint32_t* rk, const std::uint8_t* key, int keyBytes)
{
    if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32)
        return 0;
    const int nk = keyBytes / 4;
    const int rounds = nk + 6;
    const int words = 4 * (rounds + 1);
    for (int i = 0; i < nk; ++i)
        rk[i] = load32be(key + 4 * i);
    for (int i = nk; i < words; ++i) {
        std::uint32_t t = rk[i - 1];
        if (i % nk == 0)
            t = subWord(rotl32(t, 8)) ^ kRcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            t = subWord(t);
        rk[i] = rk[i - nk] ^ t;
    }
    return rounds;
}

// Expands the decryption schedule: round keys in reverse order, InvMixColumns on the inner ones.
int aes_core_expand_decrypt(std::uint32_t* rk, const std::uint8_t* key, int keyBytes)
{
    std::uint32_t enc[AES_SCHEDULE_WORDS];
    const int rounds = aes_core_expand_encrypt(enc, key, keyBytes);
    if (!rounds)
        return 0;
    for (int r = 0; r <= rounds; ++r)
        for (int j = 0; j < 4; ++j) {
            const std::uint32_t w = enc[4 * (rounds - r) + j];
            rk[4 * r + j] = (r == 0 || r == rounds) ? w : invMix(w);
        }
    for (std::uint32_t& w : enc)
        w = 0;
    return rounds;
}

// Encrypts one 16-byte block; in and out may coincide.
void aes_core_encrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    if (cpu_aes_kernels())
        return cpu_aes_encrypt(rk, rounds, in, out);
    std::uint32_t s0 = load32be(in) ^ rk[0], s1 = load32be(in + 4) ^ rk[1];
    std::uint32_t s2 = load32be(in + 8) ^ rk[2], s3 = load32be(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        const std::uint32_t t0 = Te0[s0 >> 24] ^ Te1[(s1 >> 16) & 0xff] ^ Te2[(s2 >> 8) & 0xff] ^ Te3[s3 & 0xff] ^ rk[0];
        const std::uint32_t t1 = Te0[s1 >> 24] ^ Te1[(s2 >> 16) & 0xff] ^ Te2[(s3 >> 8) & 0xff] ^ Te3[s0 & 0xff] ^ rk[1];
        const std::uint32_t t2 = Te0[s2 >> 24] ^ Te1[(s3 >> 16) & 0xff] ^ Te2[(s0 >> 8) & 0xff] ^ Te3[s1 & 0xff] ^ rk[2];
        const std::uint32_t t3 = Te0[s3 >> 24] ^ Te1[(s0 >> 16) & 0xff] ^ Te2[(s1 >> 8) & 0xff] ^ Te3[s2 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
        return ((std::uint32_t(S[a >> 24]) << 24) | (std::uint32_t(S[(b >> 16) & 0xff]) << 16) |
                (std::uint32_t(S[(c >> 8) & 0xff]) << 8) | S[d & 0xff]) ^
               k;
    };
    store32be(out, last(s0, s1, s2, s3, rk[0]));
    store32be(out + 4, last(s1, s2, s3, s0, rk[1]));
    store32be(out + 8, last(s2, s3, s0, s1, rk[2]));
    store32be(out + 12, last(s3, s0, s1, s2, rk[3]));
}

// Decrypts one 16-byte block with a decryption schedule; in and out may coincide.
void aes_core_decrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out)
{
    if (cpu_aes_kernels())
        return cpu_aes_decrypt(rk, rounds, in, out);
    std::uint32_t s0 = load32be(in) ^ rk[0], s1 = load32be(in + 4) ^ rk[1];
    std::uint32_t s2 = load32be(in + 8) ^ rk[2], s3 = load32be(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        const std::uint32_t t0 = Td0[s0 >> 24] ^ Td1[(s3 >> 16) & 0xff] ^ Td2[(s2 >> 8) & 0xff] ^ Td3[s1 & 0xff] ^ rk[0];
        const std::uint32_t t1 = Td0[s1 >> 24] ^ Td1[(s0 >> 16) & 0xff] ^ Td2[(s3 >> 8) & 0xff] ^ Td3[s2 & 0xff] ^ rk[1];
        const std::uint32_t t2 = Td0[s2 >> 24] ^ Td1[(s1 >> 16) & 0xff] ^ Td2[(s0 >> 8) & 0xff] ^ Td3[s3 & 0xff] ^ rk[2];
        const std::uint32_t t3 = Td0[s3 >> 24] ^ Td1[(s2 >> 16) & 0xff] ^ Td2[(s1 >> 8) & 0xff] ^ Td3[s0 & 0xff] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
        return ((std::uint32_t(SI[a >> 24]) << 24) | (std::uint32_t(SI[(b >> 16) & 0xff]) << 16) |
                (std::uint32_t(SI[(c >> 8) & 0xff]) << 8) | SI[d & 0xff]) ^
               k;
    };
    store32be(out, last(s0, s3, s2, s1, rk[0]));
    store32be(out + 4, last(s1, s0, s3, s2, rk[1]));
    store32be(out + 8, last(s2, s1, s0, s3, rk[2]));
    store32be(out + 12, last(s3, s2, s1, s0, rk[3]));
}

} // namespace zantor
