// SHA-1 (FIPS 180): the compression runs all 80 steps in one straight sequence with the message
// schedule in sixteen locals.
#include "zantor/sha1.h"

#include "zantor/bytes.h"
#include "zantor/cpu_kernels.h"

#include <cstring>

namespace zantor {

namespace {

#define SHA1_F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SHA1_F2(x, y, z) ((x) ^ (y) ^ (z))
#define SHA1_F3(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define SHA1_W(i, a, b, c) (w##i = rotl32(w##a ^ w##b ^ w##c ^ w##i, 1))
#define SHA1_STEP(f, a, b, c, d, e, w, k)                                                                    \
    do {                                                                                                     \
        (e) += rotl32((a), 5) + f((b), (c), (d)) + (w) + (k);                                                \
        (b) = rotl32((b), 30);                                                                               \
    } while (0)

// Whether this host stores the high byte of a 16-bit value first.
std::uint32_t hostIsBigEndian()
{
    const std::uint16_t probe = 0x0102;
    std::uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 0x01;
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

// Compresses one 64-byte block into the state; the words are read big-endian on every host.
void sha1_compress(Sha1Context* ctx, const std::uint8_t* block)
{
    if (cpu_sha_kernels())
        return cpu_sha1_compress(ctx->state, block, 1);
    std::uint32_t w0 = load32be(block), w1 = load32be(block + 4), w2 = load32be(block + 8),
                  w3 = load32be(block + 12), w4 = load32be(block + 16), w5 = load32be(block + 20),
                  w6 = load32be(block + 24), w7 = load32be(block + 28), w8 = load32be(block + 32),
                  w9 = load32be(block + 36), w10 = load32be(block + 40), w11 = load32be(block + 44),
                  w12 = load32be(block + 48), w13 = load32be(block + 52), w14 = load32be(block + 56),
                  w15 = load32be(block + 60);
    std::uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3], e = ctx->state[4];

    SHA1_STEP(SHA1_F1, a, b, c, d, e, w0, 0x5a827999);
    SHA1_STEP(SHA1_F1, e, a, b, c, d, w1, 0x5a827999);
    SHA1_STEP(SHA1_F1, d, e, a, b, c, w2, 0x5a827999);
    SHA1_STEP(SHA1_F1, c, d, e, a, b, w3, 0x5a827999);
    SHA1_STEP(SHA1_F1, b, c, d, e, a, w4, 0x5a827999);
    SHA1_STEP(SHA1_F1, a, b, c, d, e, w5, 0x5a827999);
    SHA1_STEP(SHA1_F1, e, a, b, c, d, w6, 0x5a827999);
    SHA1_STEP(SHA1_F1, d, e, a, b, c, w7, 0x5a827999);
    SHA1_STEP(SHA1_F1, c, d, e, a, b, w8, 0x5a827999);
    SHA1_STEP(SHA1_F1, b, c, d, e, a, w9, 0x5a827999);
    SHA1_STEP(SHA1_F1, a, b, c, d, e, w10, 0x5a827999);
    SHA1_STEP(SHA1_F1, e, a, b, c, d, w11, 0x5a827999);
    SHA1_STEP(SHA1_F1, d, e, a, b, c, w12, 0x5a827999);
    SHA1_STEP(SHA1_F1, c, d, e, a, b, w13, 0x5a827999);
    SHA1_STEP(SHA1_F1, b, c, d, e, a, w14, 0x5a827999);
    SHA1_STEP(SHA1_F1, a, b, c, d, e, w15, 0x5a827999);
    SHA1_STEP(SHA1_F1, e, a, b, c, d, SHA1_W(0, 13, 8, 2), 0x5a827999);
    SHA1_STEP(SHA1_F1, d, e, a, b, c, SHA1_W(1, 14, 9, 3), 0x5a827999);
    SHA1_STEP(SHA1_F1, c, d, e, a, b, SHA1_W(2, 15, 10, 4), 0x5a827999);
    SHA1_STEP(SHA1_F1, b, c, d, e, a, SHA1_W(3, 0, 11, 5), 0x5a827999);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(4, 1, 12, 6), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(5, 2, 13, 7), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(6, 3, 14, 8), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(7, 4, 15, 9), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(8, 5, 0, 10), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(9, 6, 1, 11), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(10, 7, 2, 12), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(11, 8, 3, 13), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(12, 9, 4, 14), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(13, 10, 5, 15), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(14, 11, 6, 0), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(15, 12, 7, 1), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(0, 13, 8, 2), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(1, 14, 9, 3), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(2, 15, 10, 4), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(3, 0, 11, 5), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(4, 1, 12, 6), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(5, 2, 13, 7), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(6, 3, 14, 8), 0x6ed9eba1);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(7, 4, 15, 9), 0x6ed9eba1);
    SHA1_STEP(SHA1_F3, a, b, c, d, e, SHA1_W(8, 5, 0, 10), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, e, a, b, c, d, SHA1_W(9, 6, 1, 11), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, d, e, a, b, c, SHA1_W(10, 7, 2, 12), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, c, d, e, a, b, SHA1_W(11, 8, 3, 13), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, b, c, d, e, a, SHA1_W(12, 9, 4, 14), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, a, b, c, d, e, SHA1_W(13, 10, 5, 15), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, e, a, b, c, d, SHA1_W(14, 11, 6, 0), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, d, e, a, b, c, SHA1_W(15, 12, 7, 1), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, c, d, e, a, b, SHA1_W(0, 13, 8, 2), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, b, c, d, e, a, SHA1_W(1, 14, 9, 3), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, a, b, c, d, e, SHA1_W(2, 15, 10, 4), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, e, a, b, c, d, SHA1_W(3, 0, 11, 5), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, d, e, a, b, c, SHA1_W(4, 1, 12, 6), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, c, d, e, a, b, SHA1_W(5, 2, 13, 7), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, b, c, d, e, a, SHA1_W(6, 3, 14, 8), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, a, b, c, d, e, SHA1_W(7, 4, 15, 9), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, e, a, b, c, d, SHA1_W(8, 5, 0, 10), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, d, e, a, b, c, SHA1_W(9, 6, 1, 11), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, c, d, e, a, b, SHA1_W(10, 7, 2, 12), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F3, b, c, d, e, a, SHA1_W(11, 8, 3, 13), 0x8f1bbcdc);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(12, 9, 4, 14), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(13, 10, 5, 15), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(14, 11, 6, 0), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(15, 12, 7, 1), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(0, 13, 8, 2), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(1, 14, 9, 3), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(2, 15, 10, 4), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(3, 0, 11, 5), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(4, 1, 12, 6), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(5, 2, 13, 7), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(6, 3, 14, 8), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(7, 4, 15, 9), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(8, 5, 0, 10), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(9, 6, 1, 11), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(10, 7, 2, 12), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, a, b, c, d, e, SHA1_W(11, 8, 3, 13), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, e, a, b, c, d, SHA1_W(12, 9, 4, 14), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, d, e, a, b, c, SHA1_W(13, 10, 5, 15), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, c, d, e, a, b, SHA1_W(14, 11, 6, 0), 0xca62c1d6);
    SHA1_STEP(SHA1_F2, b, c, d, e, a, SHA1_W(15, 12, 7, 1), 0xca62c1d6);

    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
    ctx->state[4] += e;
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
        if (cpu_sha_kernels()) {
            const std::size_t blocks = (length - i) / 64;
            cpu_sha1_compress(ctx->state, data + i, blocks);
            i += 64 * blocks;
        }
        for (; i + 64 <= length; i += 64)
            sha1_compress(ctx, data + i);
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
