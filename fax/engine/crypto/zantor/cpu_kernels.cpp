// The instruction kernels, each compiled for the instructions it needs; nothing calls one unless
// cpu_aes_kernels() or cpu_sha_kernels() said so. Which instructions the processor has is found once.
#include "zantor/cpu_kernels.h"

#include "zantor/sha256.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZANTOR_X86 1
#endif

namespace zantor {

namespace {

struct Features {
    bool aes = false;
    bool sha = false;
    bool bmi = false;
};

Features detect()
{
    Features f;
#ifdef ZANTOR_X86
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19), aes = c & (1u << 25);
        f.aes = aes && ssse3;
        if (__get_cpuid_max(0, nullptr) >= 7) {
            __cpuid_count(7, 0, a, b, c, d);
            f.sha = ssse3 && sse41 && (b & (1u << 29));
            f.bmi = (b & (1u << 3)) && (b & (1u << 8));
        }
    }
#endif
    return f;
}

const Features& features()
{
    static const Features f = detect();
    return f;
}

std::atomic<bool> g_portable{false};
std::atomic<bool> g_baseline{false};

} // namespace

bool cpu_aes_kernels()
{
    return features().aes && !g_portable.load(std::memory_order_relaxed);
}

bool cpu_sha_kernels()
{
    return features().sha && !g_portable.load(std::memory_order_relaxed);
}

bool cpu_bmi_kernels()
{
    return features().bmi && !g_baseline.load(std::memory_order_relaxed);
}

void cpu_kernels_force_portable(bool portable)
{
    g_portable.store(portable, std::memory_order_relaxed);
}

void cpu_kernels_force_baseline(bool baseline)
{
    g_baseline.store(baseline, std::memory_order_relaxed);
}

#ifdef ZANTOR_X86

namespace {

// Round key r of a big-endian word schedule, in the byte order the instructions take.
__attribute__((target("ssse3"))) inline __m128i roundKey(const std::uint32_t* rk, int r)
{
    const __m128i swap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 4 * r)), swap);
}

// A whole schedule in registers (or on the stack where they run out).
struct AesKeys {
    __m128i k[15];
    int rounds;
};

__attribute__((target("ssse3"))) inline AesKeys loadKeys(const std::uint32_t* rk, int rounds)
{
    AesKeys keys;
    keys.rounds = rounds;
    for (int r = 0; r <= rounds; ++r)
        keys.k[r] = roundKey(rk, r);
    return keys;
}

} // namespace

// Rounds 1 .. rounds-1 written out, STEP(r) each: every optimisation level runs the same straight
// code (a schedule has 10, 12 or 14 rounds).
#define ZANTOR_AES_MIDDLE_ROUNDS(rounds, STEP)                                                               \
    do {                                                                                                     \
        STEP(1);                                                                                             \
        STEP(2);                                                                                             \
        STEP(3);                                                                                             \
        STEP(4);                                                                                             \
        STEP(5);                                                                                             \
        STEP(6);                                                                                             \
        STEP(7);                                                                                             \
        STEP(8);                                                                                             \
        STEP(9);                                                                                             \
        if ((rounds) > 10) {                                                                                 \
            STEP(10);                                                                                        \
            STEP(11);                                                                                        \
        }                                                                                                    \
        if ((rounds) > 12) {                                                                                 \
            STEP(12);                                                                                        \
            STEP(13);                                                                                        \
        }                                                                                                    \
    } while (0)

namespace {

__attribute__((target("aes,ssse3"))) inline __m128i encryptBlock(const AesKeys& keys, __m128i s)
{
#define ZANTOR_ENC1(r) s = _mm_aesenc_si128(s, keys.k[r])
    s = _mm_xor_si128(s, keys.k[0]);
    ZANTOR_AES_MIDDLE_ROUNDS(keys.rounds, ZANTOR_ENC1);
    return _mm_aesenclast_si128(s, keys.k[keys.rounds]);
#undef ZANTOR_ENC1
}

__attribute__((target("aes,ssse3"))) inline __m128i decryptBlock(const AesKeys& keys, __m128i s)
{
#define ZANTOR_DEC1(r) s = _mm_aesdec_si128(s, keys.k[r])
    s = _mm_xor_si128(s, keys.k[0]);
    ZANTOR_AES_MIDDLE_ROUNDS(keys.rounds, ZANTOR_DEC1);
    return _mm_aesdeclast_si128(s, keys.k[keys.rounds]);
#undef ZANTOR_DEC1
}

__attribute__((target("ssse3"))) inline __m128i load128(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("ssse3"))) inline void store128(std::uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

} // namespace

__attribute__((target("aes,ssse3"))) void cpu_aes_encrypt(const std::uint32_t* rk, int rounds,
                                                          const std::uint8_t* in, std::uint8_t* out)
{
    store128(out, encryptBlock(loadKeys(rk, rounds), load128(in)));
}

__attribute__((target("aes,ssse3"))) void cpu_aes_decrypt(const std::uint32_t* rk, int rounds,
                                                          const std::uint8_t* in, std::uint8_t* out)
{
    store128(out, decryptBlock(loadKeys(rk, rounds), load128(in)));
}

// Each block waits for the one before it.
__attribute__((target("aes,ssse3"))) void cpu_aes_cbc_encrypt(const std::uint32_t* rk, int rounds,
                                                              const std::uint8_t* in, std::uint8_t* out,
                                                              std::size_t blocks, std::uint8_t* chain)
{
    const AesKeys keys = loadKeys(rk, rounds);
    __m128i c = load128(chain);
    for (std::size_t i = 0; i < blocks; ++i) {
        c = encryptBlock(keys, _mm_xor_si128(c, load128(in + 16 * i)));
        store128(out + 16 * i, c);
    }
    store128(chain, c);
}

namespace {

// CBC decryption of `groups` runs of eight blocks at a time, in eight registers: each block's
// decryption needs only its own cipher text, and eight keep the processor's AES units busy. The
// cipher texts the results are chained with are read again before any result is stored, as in and
// out may coincide. The round count is the template's, so the rounds are one straight sequence.
template <int Rounds>
__attribute__((target("aes,ssse3"))) __m128i cbcDecrypt8(const AesKeys& keys, const std::uint8_t* in,
                                                         std::uint8_t* out, std::size_t groups, __m128i prev)
{
    for (; groups; --groups, in += 128, out += 128) {
        const __m128i k0 = keys.k[0];
        __m128i s0 = _mm_xor_si128(load128(in), k0), s1 = _mm_xor_si128(load128(in + 16), k0),
                s2 = _mm_xor_si128(load128(in + 32), k0), s3 = _mm_xor_si128(load128(in + 48), k0),
                s4 = _mm_xor_si128(load128(in + 64), k0), s5 = _mm_xor_si128(load128(in + 80), k0),
                s6 = _mm_xor_si128(load128(in + 96), k0), s7 = _mm_xor_si128(load128(in + 112), k0);
#define ZANTOR_DEC8(r)                                                                                       \
    do {                                                                                                     \
        const __m128i k = keys.k[r];                                                                         \
        s0 = _mm_aesdec_si128(s0, k);                                                                        \
        s1 = _mm_aesdec_si128(s1, k);                                                                        \
        s2 = _mm_aesdec_si128(s2, k);                                                                        \
        s3 = _mm_aesdec_si128(s3, k);                                                                        \
        s4 = _mm_aesdec_si128(s4, k);                                                                        \
        s5 = _mm_aesdec_si128(s5, k);                                                                        \
        s6 = _mm_aesdec_si128(s6, k);                                                                        \
        s7 = _mm_aesdec_si128(s7, k);                                                                        \
    } while (0)
        ZANTOR_AES_MIDDLE_ROUNDS(Rounds, ZANTOR_DEC8);
#undef ZANTOR_DEC8
        // The last round ends in the XOR with its key: the chaining block joins that key.
        const __m128i last = keys.k[Rounds];
        s0 = _mm_aesdeclast_si128(s0, _mm_xor_si128(last, prev));
        s1 = _mm_aesdeclast_si128(s1, _mm_xor_si128(last, load128(in)));
        s2 = _mm_aesdeclast_si128(s2, _mm_xor_si128(last, load128(in + 16)));
        s3 = _mm_aesdeclast_si128(s3, _mm_xor_si128(last, load128(in + 32)));
        s4 = _mm_aesdeclast_si128(s4, _mm_xor_si128(last, load128(in + 48)));
        s5 = _mm_aesdeclast_si128(s5, _mm_xor_si128(last, load128(in + 64)));
        s6 = _mm_aesdeclast_si128(s6, _mm_xor_si128(last, load128(in + 80)));
        s7 = _mm_aesdeclast_si128(s7, _mm_xor_si128(last, load128(in + 96)));
        prev = load128(in + 112);
        store128(out, s0);
        store128(out + 16, s1);
        store128(out + 32, s2);
        store128(out + 48, s3);
        store128(out + 64, s4);
        store128(out + 80, s5);
        store128(out + 96, s6);
        store128(out + 112, s7);
    }
    return prev;
}

} // namespace

// Whole runs of eight blocks, then one at a time.
__attribute__((target("aes,ssse3"))) void cpu_aes_cbc_decrypt(const std::uint32_t* rk, int rounds,
                                                              const std::uint8_t* in, std::uint8_t* out,
                                                              std::size_t blocks, std::uint8_t* chain)
{
    const AesKeys keys = loadKeys(rk, rounds);
    __m128i prev = load128(chain);
    const std::size_t groups = blocks / 8, done = 8 * groups;
    prev = rounds == 10   ? cbcDecrypt8<10>(keys, in, out, groups, prev)
           : rounds == 12 ? cbcDecrypt8<12>(keys, in, out, groups, prev)
                          : cbcDecrypt8<14>(keys, in, out, groups, prev);
    for (std::size_t i = done; i < blocks; ++i) {
        const __m128i c = load128(in + 16 * i);
        store128(out + 16 * i, _mm_xor_si128(decryptBlock(keys, c), prev));
        prev = c;
    }
    store128(chain, prev);
}

#undef ZANTOR_AES_MIDDLE_ROUNDS

namespace {

// Four rounds of SHA-1 with the round function of group g / 5 (an immediate of the instruction).
__attribute__((target("sha,sse4.1,ssse3"))) inline __m128i sha1Rounds(__m128i abcd, __m128i e, int g)
{
    switch (g / 5) {
    case 0:
        return _mm_sha1rnds4_epu32(abcd, e, 0);
    case 1:
        return _mm_sha1rnds4_epu32(abcd, e, 1);
    case 2:
        return _mm_sha1rnds4_epu32(abcd, e, 2);
    default:
        return _mm_sha1rnds4_epu32(abcd, e, 3);
    }
}

} // namespace

// The 80 steps as 20 groups of four; message group t is made in the four registers from groups
// t-4 .. t-1 over the three groups before it is used.
__attribute__((target("sha,sse4.1,ssse3"))) void
cpu_sha1_compress(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    const __m128i swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; blocks; --blocks, data += 64) {
        const __m128i abcdSaved = abcd, eSaved = e0;
        __m128i m[4];
        __m128i e = e0, next = e0;
#pragma GCC unroll 20
        for (int g = 0; g < 20; ++g) {
            if (g < 4)
                m[g] =
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), swap);
            e = g == 0 ? _mm_add_epi32(e0, m[0]) : _mm_sha1nexte_epu32(next, m[g % 4]);
            next = abcd;
            abcd = sha1Rounds(abcd, e, g);
            if (g >= 1 && g <= 16)
                m[(g + 3) % 4] = _mm_sha1msg1_epu32(m[(g + 3) % 4], m[g % 4]);
            if (g >= 2 && g <= 17)
                m[(g + 2) % 4] = _mm_xor_si128(m[(g + 2) % 4], m[g % 4]);
            if (g >= 3 && g <= 18)
                m[(g + 1) % 4] = _mm_sha1msg2_epu32(m[(g + 1) % 4], m[g % 4]);
        }
        e0 = _mm_sha1nexte_epu32(next, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = std::uint32_t(_mm_extract_epi32(e0, 3));
}

// The state as the instructions hold it (ABEF and CDGH); 16 groups of four rounds, message group t
// made from groups t-4 .. t-1.
__attribute__((target("sha,sse4.1,ssse3"))) void
cpu_sha256_compress(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
    __m128i s1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
    __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);
    s1 = _mm_blend_epi16(s1, tmp, 0xf0);
    for (; blocks; --blocks, data += 64) {
        const __m128i s0Saved = s0, s1Saved = s1;
        __m128i m[4];
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            if (g < 4)
                m[g] =
                    _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), swap);
            else
                m[g % 4] =
                    _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(m[g % 4], m[(g + 1) % 4]),
                                                       _mm_alignr_epi8(m[(g + 3) % 4], m[(g + 2) % 4], 4)),
                                         m[(g + 3) % 4]);
            __m128i k = _mm_add_epi32(m[g % 4],
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(SHA256_ROUND + 4 * g)));
            s1 = _mm_sha256rnds2_epu32(s1, s0, k);
            k = _mm_shuffle_epi32(k, 0x0e);
            s0 = _mm_sha256rnds2_epu32(s0, s1, k);
        }
        s0 = _mm_add_epi32(s0, s0Saved);
        s1 = _mm_add_epi32(s1, s1Saved);
    }
    tmp = _mm_shuffle_epi32(s0, 0x1b);
    s1 = _mm_shuffle_epi32(s1, 0xb1);
    s0 = _mm_blend_epi16(tmp, s1, 0xf0);
    s1 = _mm_alignr_epi8(s1, tmp, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), s1);
}

#else

void cpu_aes_encrypt(const std::uint32_t*, int, const std::uint8_t*, std::uint8_t*) {}
void cpu_aes_decrypt(const std::uint32_t*, int, const std::uint8_t*, std::uint8_t*) {}
void cpu_aes_cbc_encrypt(const std::uint32_t*, int, const std::uint8_t*, std::uint8_t*, std::size_t,
                         std::uint8_t*)
{
}
void cpu_aes_cbc_decrypt(const std::uint32_t*, int, const std::uint8_t*, std::uint8_t*, std::size_t,
                         std::uint8_t*)
{
}
void cpu_sha1_compress(std::uint32_t*, const std::uint8_t*, std::size_t) {}
void cpu_sha256_compress(std::uint32_t*, const std::uint8_t*, std::size_t) {}

#endif

} // namespace zantor
