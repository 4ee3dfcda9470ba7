// SNOW 2.0: an LFSR of sixteen words over GF(2^32) with the multiplications by alpha and its inverse
// as two tables, and a finite-state machine whose S-box is one column of the AES round function.
#include "zantor/snow2.h"

#include "zantor/aes_core.h"
#include "zantor/bytes.h"
#include "zantor/gf256.h"

#include <array>

namespace zantor {

namespace {

// GF(2^8) of the LFSR's field: beta is a root of x^8 + x^7 + x^5 + x^3 + 1.
constexpr unsigned kBetaPoly = 0x1a9;

constexpr std::uint8_t beta(unsigned e)
{
    return gf::pow(2, e, kBetaPoly);
}

// c times the four coefficients of a word's top (or bottom) byte folded back into the word.
constexpr std::array<std::uint32_t, 256> alphaTable(unsigned e3, unsigned e2, unsigned e1, unsigned e0)
{
    std::array<std::uint32_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = (std::uint32_t(gf::mul(std::uint8_t(c), beta(e3), kBetaPoly)) << 24) |
               (std::uint32_t(gf::mul(std::uint8_t(c), beta(e2), kBetaPoly)) << 16) |
               (std::uint32_t(gf::mul(std::uint8_t(c), beta(e1), kBetaPoly)) << 8) |
               gf::mul(std::uint8_t(c), beta(e0), kBetaPoly);
    return t;
}

constexpr std::array<std::uint32_t, 256> kMulAlpha = alphaTable(23, 245, 48, 239);
constexpr std::array<std::uint32_t, 256> kDivAlpha = alphaTable(16, 39, 6, 64);

inline std::uint32_t mulAlpha(std::uint32_t w)
{
    return (w << 8) ^ kMulAlpha[w >> 24];
}

inline std::uint32_t divAlpha(std::uint32_t w)
{
    return (w >> 8) ^ kDivAlpha[w & 0xff];
}

// The FSM's S-box: SubBytes and MixColumn on the word's bytes, least significant byte as row 0.
inline std::uint32_t sbox(std::uint32_t w)
{
    const std::uint32_t* te0 = aes_core_te0();
    auto t = [te0](std::uint32_t b) { return __builtin_bswap32(te0[b]); };
    return t(w & 0xff) ^ rotl32(t((w >> 8) & 0xff), 8) ^ rotl32(t((w >> 16) & 0xff), 16) ^ rotl32(t(w >> 24), 24);
}

// s_k of the current clock.
inline std::uint32_t& at(Snow2State* st, unsigned k)
{
    return st->s[(st->pos + k) & 15];
}

// One clock: the FSM steps and the LFSR shifts in alpha s0 ^ s2 ^ alpha^-1 s11 (^ F while
// initialising).
inline std::uint32_t clock(Snow2State* st, bool init)
{
    const std::uint32_t f = (at(st, 15) + st->r1) ^ st->r2;
    const std::uint32_t r = st->r2 + at(st, 5);
    st->r2 = sbox(st->r1);
    st->r1 = r;
    std::uint32_t v = mulAlpha(at(st, 0)) ^ at(st, 2) ^ divAlpha(at(st, 11));
    if (init)
        v ^= f;
    at(st, 0) = v; // the old s0 leaves; its slot is the new s15
    st->pos = (st->pos + 1) & 15;
    return f;
}

// The keystream word after a clock: F ^ s0.
inline std::uint32_t word(Snow2State* st)
{
    clock(st, false);
    return ((at(st, 15) + st->r1) ^ st->r2) ^ at(st, 0);
}

} // namespace

// Loads key and IV and runs the 32 initialisation clocks.
void snow2_set_key_iv(Snow2State* st, const std::uint8_t* key, unsigned keyLength, const std::uint8_t* iv)
{
    const std::uint32_t iv0 = load32be(iv + 12), iv1 = load32be(iv + 8), iv2 = load32be(iv + 4),
                        iv3 = load32be(iv);
    std::uint32_t* s = st->s;
    if (keyLength == 16) {
        const std::uint32_t k3 = load32be(key), k2 = load32be(key + 4), k1 = load32be(key + 8),
                            k0 = load32be(key + 12);
        s[15] = k3 ^ iv0;
        s[14] = k2;
        s[13] = k1;
        s[12] = k0 ^ iv1;
        s[11] = ~k3;
        s[10] = ~k2 ^ iv2;
        s[9] = ~k1 ^ iv3;
        s[8] = ~k0;
        s[7] = k3;
        s[6] = k2;
        s[5] = k1;
        s[4] = k0;
        s[3] = ~k3;
        s[2] = ~k2;
        s[1] = ~k1;
        s[0] = ~k0;
    } else {
        std::uint32_t k[8];
        for (int i = 0; i < 8; ++i)
            k[7 - i] = load32be(key + 4 * i);
        s[15] = k[7] ^ iv0;
        s[14] = k[6];
        s[13] = k[5];
        s[12] = k[4] ^ iv1;
        s[11] = k[3];
        s[10] = k[2] ^ iv2;
        s[9] = k[1] ^ iv3;
        s[8] = k[0];
        for (int i = 0; i < 8; ++i)
            s[i] = ~k[i];
    }
    st->r1 = st->r2 = 0;
    st->pos = 0;
    for (int i = 0; i < 32; ++i)
        clock(st, true); // 32 clocks bring the position round to 0
}

// Produces the next 16 keystream words; the position comes round to where it started.
void snow2_keystream_batch(Snow2State* st, std::uint32_t* out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = word(st);
}

// Produces the next keystream word.
void snow2_keystream_word(Snow2State* st, std::uint32_t* out)
{
    *out = word(st);
}

} // namespace zantor
