// MD5 (RFC 1321): the compression runs all 64 steps in one straight sequence.
#include "zantor/md5.h"

#include "zantor/bytes.h"
#include "zantor/codes.h"

#include <cstring>

namespace zantor {

namespace {

const std::uint8_t kPadding[64] = {0x80};

#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define MD5_STEP(f, a, b, c, d, x, s, t)                                                                     \
    do {                                                                                                     \
        (a) += f((b), (c), (d)) + (x) + (t);                                                                 \
        (a) = rotl32((a), (s)) + (b);                                                                        \
    } while (0)

} // namespace

// Sets the initial state and a zero count.
void md5_start(Md5Context* ctx)
{
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->count[0] = ctx->count[1] = 0;
}

// Compresses one 64-byte block into the state.
void md5_compress(Md5Context* ctx, const std::uint8_t* block)
{
    const std::uint32_t x0 = load32le(block), x1 = load32le(block + 4), x2 = load32le(block + 8),
                        x3 = load32le(block + 12), x4 = load32le(block + 16), x5 = load32le(block + 20),
                        x6 = load32le(block + 24), x7 = load32le(block + 28), x8 = load32le(block + 32),
                        x9 = load32le(block + 36), x10 = load32le(block + 40), x11 = load32le(block + 44),
                        x12 = load32le(block + 48), x13 = load32le(block + 52), x14 = load32le(block + 56),
                        x15 = load32le(block + 60);
    std::uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];

    MD5_STEP(MD5_F, a, b, c, d, x0, 7, 0xd76aa478);
    MD5_STEP(MD5_F, d, a, b, c, x1, 12, 0xe8c7b756);
    MD5_STEP(MD5_F, c, d, a, b, x2, 17, 0x242070db);
    MD5_STEP(MD5_F, b, c, d, a, x3, 22, 0xc1bdceee);
    MD5_STEP(MD5_F, a, b, c, d, x4, 7, 0xf57c0faf);
    MD5_STEP(MD5_F, d, a, b, c, x5, 12, 0x4787c62a);
    MD5_STEP(MD5_F, c, d, a, b, x6, 17, 0xa8304613);
    MD5_STEP(MD5_F, b, c, d, a, x7, 22, 0xfd469501);
    MD5_STEP(MD5_F, a, b, c, d, x8, 7, 0x698098d8);
    MD5_STEP(MD5_F, d, a, b, c, x9, 12, 0x8b44f7af);
    MD5_STEP(MD5_F, c, d, a, b, x10, 17, 0xffff5bb1);
    MD5_STEP(MD5_F, b, c, d, a, x11, 22, 0x895cd7be);
    MD5_STEP(MD5_F, a, b, c, d, x12, 7, 0x6b901122);
    MD5_STEP(MD5_F, d, a, b, c, x13, 12, 0xfd987193);
    MD5_STEP(MD5_F, c, d, a, b, x14, 17, 0xa679438e);
    MD5_STEP(MD5_F, b, c, d, a, x15, 22, 0x49b40821);

    MD5_STEP(MD5_G, a, b, c, d, x1, 5, 0xf61e2562);
    MD5_STEP(MD5_G, d, a, b, c, x6, 9, 0xc040b340);
    MD5_STEP(MD5_G, c, d, a, b, x11, 14, 0x265e5a51);
    MD5_STEP(MD5_G, b, c, d, a, x0, 20, 0xe9b6c7aa);
    MD5_STEP(MD5_G, a, b, c, d, x5, 5, 0xd62f105d);
    MD5_STEP(MD5_G, d, a, b, c, x10, 9, 0x02441453);
    MD5_STEP(MD5_G, c, d, a, b, x15, 14, 0xd8a1e681);
    MD5_STEP(MD5_G, b, c, d, a, x4, 20, 0xe7d3fbc8);
    MD5_STEP(MD5_G, a, b, c, d, x9, 5, 0x21e1cde6);
    MD5_STEP(MD5_G, d, a, b, c, x14, 9, 0xc33707d6);
    MD5_STEP(MD5_G, c, d, a, b, x3, 14, 0xf4d50d87);
    MD5_STEP(MD5_G, b, c, d, a, x8, 20, 0x455a14ed);
    MD5_STEP(MD5_G, a, b, c, d, x13, 5, 0xa9e3e905);
    MD5_STEP(MD5_G, d, a, b, c, x2, 9, 0xfcefa3f8);
    MD5_STEP(MD5_G, c, d, a, b, x7, 14, 0x676f02d9);
    MD5_STEP(MD5_G, b, c, d, a, x12, 20, 0x8d2a4c8a);

    MD5_STEP(MD5_H, a, b, c, d, x5, 4, 0xfffa3942);
    MD5_STEP(MD5_H, d, a, b, c, x8, 11, 0x8771f681);
    MD5_STEP(MD5_H, c, d, a, b, x11, 16, 0x6d9d6122);
    MD5_STEP(MD5_H, b, c, d, a, x14, 23, 0xfde5380c);
    MD5_STEP(MD5_H, a, b, c, d, x1, 4, 0xa4beea44);
    MD5_STEP(MD5_H, d, a, b, c, x4, 11, 0x4bdecfa9);
    MD5_STEP(MD5_H, c, d, a, b, x7, 16, 0xf6bb4b60);
    MD5_STEP(MD5_H, b, c, d, a, x10, 23, 0xbebfbc70);
    MD5_STEP(MD5_H, a, b, c, d, x13, 4, 0x289b7ec6);
    MD5_STEP(MD5_H, d, a, b, c, x0, 11, 0xeaa127fa);
    MD5_STEP(MD5_H, c, d, a, b, x3, 16, 0xd4ef3085);
    MD5_STEP(MD5_H, b, c, d, a, x6, 23, 0x04881d05);
    MD5_STEP(MD5_H, a, b, c, d, x9, 4, 0xd9d4d039);
    MD5_STEP(MD5_H, d, a, b, c, x12, 11, 0xe6db99e5);
    MD5_STEP(MD5_H, c, d, a, b, x15, 16, 0x1fa27cf8);
    MD5_STEP(MD5_H, b, c, d, a, x2, 23, 0xc4ac5665);

    MD5_STEP(MD5_I, a, b, c, d, x0, 6, 0xf4292244);
    MD5_STEP(MD5_I, d, a, b, c, x7, 10, 0x432aff97);
    MD5_STEP(MD5_I, c, d, a, b, x14, 15, 0xab9423a7);
    MD5_STEP(MD5_I, b, c, d, a, x5, 21, 0xfc93a039);
    MD5_STEP(MD5_I, a, b, c, d, x12, 6, 0x655b59c3);
    MD5_STEP(MD5_I, d, a, b, c, x3, 10, 0x8f0ccc92);
    MD5_STEP(MD5_I, c, d, a, b, x10, 15, 0xffeff47d);
    MD5_STEP(MD5_I, b, c, d, a, x1, 21, 0x85845dd1);
    MD5_STEP(MD5_I, a, b, c, d, x8, 6, 0x6fa87e4f);
    MD5_STEP(MD5_I, d, a, b, c, x15, 10, 0xfe2ce6e0);
    MD5_STEP(MD5_I, c, d, a, b, x6, 15, 0xa3014314);
    MD5_STEP(MD5_I, b, c, d, a, x13, 21, 0x4e0811a1);
    MD5_STEP(MD5_I, a, b, c, d, x4, 6, 0xf7537e82);
    MD5_STEP(MD5_I, d, a, b, c, x11, 10, 0xbd3af235);
    MD5_STEP(MD5_I, c, d, a, b, x2, 15, 0x2ad7d2bb);
    MD5_STEP(MD5_I, b, c, d, a, x9, 21, 0xeb86d391);

    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
}

// Appends bytes, compressing each block as soon as it is complete.
void md5_feed(Md5Context* ctx, const std::uint8_t* data, std::size_t length)
{
    if (length == 0)
        return;
    std::size_t index = (ctx->count[0] >> 3) & 0x3f;
    const std::uint64_t bits = (std::uint64_t(ctx->count[1]) << 32 | ctx->count[0]) + (std::uint64_t(length) << 3);
    ctx->count[0] = std::uint32_t(bits);
    ctx->count[1] = std::uint32_t(bits >> 32);
    const std::size_t room = 64 - index;
    std::size_t i = 0;
    if (length >= room) {
        std::memcpy(ctx->buffer + index, data, room);
        md5_compress(ctx, ctx->buffer);
        for (i = room; i + 64 <= length; i += 64)
            md5_compress(ctx, data + i);
        index = 0;
    }
    std::memcpy(ctx->buffer + index, data + i, length - i);
}

// Pads, writes the 16-byte digest and clears the context.
void md5_finish(Md5Context* ctx, std::uint8_t* out)
{
    std::uint8_t bits[8];
    store32le(bits, ctx->count[0]);
    store32le(bits + 4, ctx->count[1]);
    const std::size_t index = (ctx->count[0] >> 3) & 0x3f;
    const std::size_t pad = index < 56 ? 56 - index : 120 - index;
    md5_feed(ctx, kPadding, pad);
    md5_feed(ctx, bits, 8);
    for (int i = 0; i < 4; ++i)
        store32le(out + 4 * i, ctx->state[i]);
    ZTWipe(ctx, sizeof(*ctx));
}

} // namespace zantor
