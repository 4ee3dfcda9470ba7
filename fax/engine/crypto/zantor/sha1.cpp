// SHA-1 (FIPS 180): the message schedule four words at a time with the round constants added, made
// four groups before the steps take it, and the 80 steps in one straight sequence.
#include "zantor/sha1.h"

#include "zantor/bytes.h"
#include "zantor/cpu_kernels.h"
#include "zantor/sha_builds.h"
#include "zantor/words4.h"

#include <cstring>

namespace zantor {

namespace {

// The step functions; the majority as a sum of two disjoint parts.
#define SHA1_F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA1_F2(x, y, z) ((x) ^ (y) ^ (z))
#define SHA1_F3(x, y, z) (((x) & (y)) + ((z) & ((x) ^ (y))))
// One step. Only `a` is the step before's result: it is added last, so that one rotation and one
// addition stand between two steps.
#define SHA1_STEP(f, a, b, c, d, e, t)                                                                      \
    do {                                                                                                     \
        (e) += wk[t] + f((b), (c), (d));                                                                     \
        (e) += rotl32((a), 5);                                                                               \
        (b) = rotl32((b), 30);                                                                               \
    } while (0)

const std::uint32_t kRound[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};

// Schedule group i (words 4i .. 4i+3, i >= 4) into w[i], with its steps' constant into wk. A word of
// groups 4 to 7 is rotl1(w[t-3] ^ w[t-8] ^ w[t-14] ^ w[t-16]), whose last word needs the group's first
// (made with w[t] as 0, then corrected); from group 8 on, the same recurrence taken twice gives
// rotl2(w[t-6] ^ w[t-16] ^ w[t-28] ^ w[t-32]), which needs no word of its own group. The steps take
// a group four groups after it is made, so making it waits on nothing they do; the barrier keeps wk
// in memory, where the steps read it, rather than taking each word out of its vector.
inline __attribute__((always_inline)) void scheduleGroup(Words4* w, std::uint32_t* wk, int i)
{
    if (i < 8) {
        const Words4 x = rotl4(__builtin_shufflevector(w[i - 1], Words4{}, 1, 2, 3, 4) ^ w[i - 2] ^
                                   middle4(w[i - 4], w[i - 3]) ^ w[i - 4],
                               1);
        w[i] = x ^ rotl4(__builtin_shufflevector(Words4{}, x, 0, 1, 2, 4), 1);
    } else {
        w[i] = rotl4(middle4(w[i - 2], w[i - 1]) ^ w[i - 4] ^ w[i - 7] ^ w[i - 8], 2);
    }
    store4(wk + 4 * i, w[i] + kRound[i / 5]);
    asm("" : "+m"(*reinterpret_cast<std::uint32_t(*)[4]>(wk + 4 * i)));
}

// Whether this host stores the high byte of a 16-bit value first.
std::uint32_t hostIsBigEndian()
{
    const std::uint16_t probe = 0x0102;
    std::uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 0x01;
}

// Compresses consecutive 64-byte blocks into the state with the portable code; the words are read
// big-endian on every host.
inline __attribute__((always_inline)) void compressBlocks(std::uint32_t* state, const std::uint8_t* block,
                                                        std::size_t blocks)
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (; blocks; --blocks, block += 64) {
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;
        Words4 w[20];
        std::uint32_t wk[80];
        for (int i = 0; i < 4; ++i) {
            w[i] = load4be(block + 16 * i);
            store4(wk + 4 * i, w[i] + kRound[0]);
        }
        scheduleGroup(w, wk, 4);
        SHA1_STEP(SHA1_F1, a, b, c, d, e, 0);
        SHA1_STEP(SHA1_F1, e, a, b, c, d, 1);
        SHA1_STEP(SHA1_F1, d, e, a, b, c, 2);
        SHA1_STEP(SHA1_F1, c, d, e, a, b, 3);
        scheduleGroup(w, wk, 5);
        SHA1_STEP(SHA1_F1, b, c, d, e, a, 4);
        SHA1_STEP(SHA1_F1, a, b, c, d, e, 5);
        SHA1_STEP(SHA1_F1, e, a, b, c, d, 6);
        SHA1_STEP(SHA1_F1, d, e, a, b, c, 7);
        scheduleGroup(w, wk, 6);
        SHA1_STEP(SHA1_F1, c, d, e, a, b, 8);
        SHA1_STEP(SHA1_F1, b, c, d, e, a, 9);
        SHA1_STEP(SHA1_F1, a, b, c, d, e, 10);
        SHA1_STEP(SHA1_F1, e, a, b, c, d, 11);
        scheduleGroup(w, wk, 7);
        SHA1_STEP(SHA1_F1, d, e, a, b, c, 12);
        SHA1_STEP(SHA1_F1, c, d, e, a, b, 13);
        SHA1_STEP(SHA1_F1, b, c, d, e, a, 14);
        SHA1_STEP(SHA1_F1, a, b, c, d, e, 15);
        scheduleGroup(w, wk, 8);
        SHA1_STEP(SHA1_F1, e, a, b, c, d, 16);
        SHA1_STEP(SHA1_F1, d, e, a, b, c, 17);
        SHA1_STEP(SHA1_F1, c, d, e, a, b, 18);
        SHA1_STEP(SHA1_F1, b, c, d, e, a, 19);
        scheduleGroup(w, wk, 9);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 20);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 21);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 22);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 23);
        scheduleGroup(w, wk, 10);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 24);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 25);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 26);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 27);
        scheduleGroup(w, wk, 11);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 28);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 29);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 30);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 31);
        scheduleGroup(w, wk, 12);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 32);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 33);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 34);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 35);
        scheduleGroup(w, wk, 13);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 36);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 37);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 38);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 39);
        scheduleGroup(w, wk, 14);
        SHA1_STEP(SHA1_F3, a, b, c, d, e, 40);
        SHA1_STEP(SHA1_F3, e, a, b, c, d, 41);
        SHA1_STEP(SHA1_F3, d, e, a, b, c, 42);
        SHA1_STEP(SHA1_F3, c, d, e, a, b, 43);
        scheduleGroup(w, wk, 15);
        SHA1_STEP(SHA1_F3, b, c, d, e, a, 44);
        SHA1_STEP(SHA1_F3, a, b, c, d, e, 45);
        SHA1_STEP(SHA1_F3, e, a, b, c, d, 46);
        SHA1_STEP(SHA1_F3, d, e, a, b, c, 47);
        scheduleGroup(w, wk, 16);
        SHA1_STEP(SHA1_F3, c, d, e, a, b, 48);
        SHA1_STEP(SHA1_F3, b, c, d, e, a, 49);
        SHA1_STEP(SHA1_F3, a, b, c, d, e, 50);
        SHA1_STEP(SHA1_F3, e, a, b, c, d, 51);
        scheduleGroup(w, wk, 17);
        SHA1_STEP(SHA1_F3, d, e, a, b, c, 52);
        SHA1_STEP(SHA1_F3, c, d, e, a, b, 53);
        SHA1_STEP(SHA1_F3, b, c, d, e, a, 54);
        SHA1_STEP(SHA1_F3, a, b, c, d, e, 55);
        scheduleGroup(w, wk, 18);
        SHA1_STEP(SHA1_F3, e, a, b, c, d, 56);
        SHA1_STEP(SHA1_F3, d, e, a, b, c, 57);
        SHA1_STEP(SHA1_F3, c, d, e, a, b, 58);
        SHA1_STEP(SHA1_F3, b, c, d, e, a, 59);
        scheduleGroup(w, wk, 19);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 60);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 61);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 62);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 63);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 64);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 65);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 66);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 67);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 68);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 69);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 70);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 71);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 72);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 73);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 74);
        SHA1_STEP(SHA1_F2, a, b, c, d, e, 75);
        SHA1_STEP(SHA1_F2, e, a, b, c, d, 76);
        SHA1_STEP(SHA1_F2, d, e, a, b, c, 77);
        SHA1_STEP(SHA1_F2, c, d, e, a, b, 78);
        SHA1_STEP(SHA1_F2, b, c, d, e, a, 79);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
        e += e0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
}

} // namespace

// Sets the initial state and a zero count, and records the host's byte order.
void sha1_start(Sha1Context* ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->state[4] = 0xc3d2e1f0;
    ctx->countLow = ctx->countHigh = 0;
    ctx->bigEndianHost = hostIsBigEndian();
}

// Compresses one 64-byte block into the state.
void sha1_compress(Sha1Context* ctx, const std::uint8_t* block)
{
    shaCompress<cpu_sha1_compress, compressBlocks>(ctx->state, block, 1);
}

// Appends bytes, compressing each block as soon as it is complete.
void sha1_feed(Sha1Context* ctx, const std::uint8_t* data, std::size_t length)
{
    if (length == 0)
        return;
    std::size_t index = (ctx->countLow >> 3) & 0x3f;
    const std::uint64_t bits =
        ((std::uint64_t(ctx->countHigh) << 32) | ctx->countLow) + (std::uint64_t(length) << 3);
    ctx->countLow = std::uint32_t(bits);
    ctx->countHigh = std::uint32_t(bits >> 32);
    std::size_t i = 0;
    if (index + length >= 64) {
        i = 64 - index;
        std::memcpy(ctx->buffer + index, data, i);
        sha1_compress(ctx, ctx->buffer);
        const std::size_t blocks = (length - i) / 64;
        shaCompress<cpu_sha1_compress, compressBlocks>(ctx->state, data + i, blocks);
        i += 64 * blocks;
        index = 0;
    }
    std::memcpy(ctx->buffer + index, data + i, length - i);
}

// Pads (0x80, zeros, the 64-bit bit count big-endian) and writes the 20-byte digest.
void sha1_finish(Sha1Context* ctx, std::uint8_t* out)
{
    std::size_t index = (ctx->countLow >> 3) & 0x3f;
    ctx->buffer[index++] = 0x80;
    if (index > 56) {
        std::memset(ctx->buffer + index, 0, 64 - index);
        sha1_compress(ctx, ctx->buffer);
        index = 0;
    }
    std::memset(ctx->buffer + index, 0, 56 - index);
    store32be(ctx->buffer + 56, ctx->countHigh);
    store32be(ctx->buffer + 60, ctx->countLow);
    sha1_compress(ctx, ctx->buffer);
    for (int i = 0; i < 5; ++i)
        store32be(out + 4 * i, ctx->state[i]);
}

// SHA-1 of a buffer in one call.
void sha1_digest(const std::uint8_t* data, std::size_t length, std::uint8_t* out)
{
    Sha1Context ctx;
    sha1_start(&ctx);
    sha1_feed(&ctx, data, length);
    sha1_finish(&ctx, out);
}

} // namespace zantor
