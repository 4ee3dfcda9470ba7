// SHA-256 (FIPS 180): the message schedule four words at a time with the round constants added, made
// four rounds before it is needed, and the 64 rounds in one straight sequence. The message length is
// kept as a 64-bit byte count, so the final block carries the standard 64-bit bit count.
#include "zantor/sha256.h"

#include "zantor/bytes.h"
#include "zantor/cpu_kernels.h"
#include "zantor/sha_builds.h"
#include "zantor/sha2_feed.h"
#include "zantor/words4.h"

#include <cstring>

namespace zantor {

const std::uint32_t SHA256_ROUND[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace {

constexpr std::size_t kBlock = 64;

inline Words4 sigma0(Words4 v)
{
    return rotr4(v, 7) ^ rotr4(v, 18) ^ (v >> 3);
}

inline Words4 sigma1(Words4 v)
{
    return rotr4(v, 17) ^ rotr4(v, 19) ^ (v >> 10);
}

// Schedule group i (words 4i .. 4i+3, 4 <= i < 16) into w[i], with its rounds' constants into wk:
// w[t] = sigma1(w[t-2]) + w[t-7] + sigma0(w[t-15]) + w[t-16]. The group's last two words need its
// first two through sigma1, so those are made first (sigma1 of 0 is 0). The rounds take a group four
// groups after it is made, so making it waits on nothing they do; the barrier keeps wk in memory,
// where the rounds read it, rather than taking each word out of its vector.
inline __attribute__((always_inline)) void scheduleGroup(Words4* w, std::uint32_t* wk, int i)
{
    Words4 x = w[i - 4] + sigma0(__builtin_shufflevector(w[i - 4], w[i - 3], 1, 2, 3, 4)) +
               __builtin_shufflevector(w[i - 2], w[i - 1], 1, 2, 3, 4);
    x += sigma1(__builtin_shufflevector(w[i - 1], Words4{}, 2, 3, 4, 4));
    x += sigma1(__builtin_shufflevector(Words4{}, x, 0, 0, 4, 5));
    w[i] = x;
    store4(wk + 4 * i, x + load4(SHA256_ROUND + 4 * i));
    asm("" : "+m"(*reinterpret_cast<std::uint32_t(*)[4]>(wk + 4 * i)));
}

// One round. The majority is ((a ^ b) & (b ^ c)) ^ b, where b ^ c is the round before's a ^ b: the
// rounds hand it on in x and y by turns.
#define SHA256_STEP(a, b, c, d, e, f, g, h, x, y, t)                                                        \
    do {                                                                                                     \
        (h) += wk[t] + ((g) ^ ((e) & ((f) ^ (g))));                                                          \
        (h) += rotr32((e), 6) ^ rotr32((e), 11) ^ rotr32((e), 25);                                           \
        (d) += (h);                                                                                          \
        (x) = (a) ^ (b);                                                                                     \
        (h) += (rotr32((a), 2) ^ rotr32((a), 13) ^ rotr32((a), 22)) + (((x) & (y)) ^ (b));                   \
    } while (0)

// Compresses consecutive blocks with the portable code; the words are read big-endian on every host.
inline __attribute__((always_inline)) void compressBlocks(std::uint32_t* state, const std::uint8_t* block,
                                                        std::size_t blocks)
{
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (; blocks; --blocks, block += kBlock) {
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
        Words4 w[16];
        std::uint32_t wk[64];
        for (int i = 0; i < 4; ++i) {
            w[i] = load4be(block + 16 * i);
            store4(wk + 4 * i, w[i] + load4(SHA256_ROUND + 4 * i));
        }
        std::uint32_t x = 0, y = b ^ c;
        scheduleGroup(w, wk, 4);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 0);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 1);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 2);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 3);
        scheduleGroup(w, wk, 5);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 4);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 5);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 6);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 7);
        scheduleGroup(w, wk, 6);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 8);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 9);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 10);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 11);
        scheduleGroup(w, wk, 7);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 12);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 13);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 14);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 15);
        scheduleGroup(w, wk, 8);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 16);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 17);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 18);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 19);
        scheduleGroup(w, wk, 9);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 20);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 21);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 22);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 23);
        scheduleGroup(w, wk, 10);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 24);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 25);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 26);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 27);
        scheduleGroup(w, wk, 11);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 28);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 29);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 30);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 31);
        scheduleGroup(w, wk, 12);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 32);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 33);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 34);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 35);
        scheduleGroup(w, wk, 13);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 36);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 37);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 38);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 39);
        scheduleGroup(w, wk, 14);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 40);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 41);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 42);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 43);
        scheduleGroup(w, wk, 15);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 44);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 45);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 46);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 47);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 48);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 49);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 50);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 51);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 52);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 53);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 54);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 55);
        SHA256_STEP(a, b, c, d, e, f, g, h, x, y, 56);
        SHA256_STEP(h, a, b, c, d, e, f, g, y, x, 57);
        SHA256_STEP(g, h, a, b, c, d, e, f, x, y, 58);
        SHA256_STEP(f, g, h, a, b, c, d, e, y, x, 59);
        SHA256_STEP(e, f, g, h, a, b, c, d, x, y, 60);
        SHA256_STEP(d, e, f, g, h, a, b, c, y, x, 61);
        SHA256_STEP(c, d, e, f, g, h, a, b, x, y, 62);
        SHA256_STEP(b, c, d, e, f, g, h, a, y, x, 63);
        a += a0;
        b += b0;
        c += c0;
        d += d0;
        e += e0;
        f += f0;
        g += g0;
        h += h0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
    state[4] = e;
    state[5] = f;
    state[6] = g;
    state[7] = h;
}

} // namespace

// Sets the initial state and zero counts.
void sha256_start(Sha256Context* ctx)
{
    static const std::uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(ctx->state, init, sizeof(init));
    ctx->compressed = 0;
    ctx->waiting = 0;
}

// Compresses `blocks` consecutive 64-byte blocks into the state.
void sha256_compress(Sha256Context* ctx, const std::uint8_t* data, std::size_t blocks)
{
    shaCompress<cpu_sha256_compress, compressBlocks>(ctx->state, data, blocks);
}

// Appends bytes, compressing whole blocks.
void sha256_feed(Sha256Context* ctx, const std::uint8_t* data, std::size_t length)
{
    sha2_feed<kBlock>(ctx, data, length, sha256_compress);
}

// Pads (0x80, zeros, the 64-bit bit count big-endian) and writes the 32-byte digest.
void sha256_finish(Sha256Context* ctx, std::uint8_t* out)
{
    const std::size_t blocks = ctx->waiting > kBlock - 9 ? 2 : 1;
    const std::uint64_t bits = (ctx->compressed + ctx->waiting) << 3;
    std::memset(ctx->buffer + ctx->waiting, 0, blocks * kBlock - ctx->waiting);
    ctx->buffer[ctx->waiting] = 0x80;
    store64be(ctx->buffer + blocks * kBlock - 8, bits);
    sha256_compress(ctx, ctx->buffer, blocks);
    for (int i = 0; i < 8; ++i)
        store32be(out + 4 * i, ctx->state[i]);
}

} // namespace zantor
