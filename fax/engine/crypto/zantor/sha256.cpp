// SHA-256 (FIPS 180): a compact loop over the message schedule and the 64 rounds. The message
// length is kept as a 64-bit byte count, so the final block carries the standard 64-bit bit count.
#include "zantor/sha256.h"

#include "zantor/bytes.h"
#include "zantor/cpu_kernels.h"
#include "zantor/sha2_feed.h"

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
    if (cpu_sha_kernels())
        return cpu_sha256_compress(ctx->state, data, blocks);
    std::uint32_t w[64];
    for (std::size_t n = 0; n < blocks; ++n, data += kBlock) {
        for (int t = 0; t < 16; ++t)
            w[t] = load32be(data + 4 * t);
        for (int t = 16; t < 64; ++t) {
            const std::uint32_t s0 = rotr32(w[t - 15], 7) ^ rotr32(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const std::uint32_t s1 = rotr32(w[t - 2], 17) ^ rotr32(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }
        std::uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
        std::uint32_t e = ctx->state[4], f = ctx->state[5], g = ctx->state[6], h = ctx->state[7];
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t t1 =
                h + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & f) ^ (~e & g)) + SHA256_ROUND[t] + w[t];
            const std::uint32_t t2 = (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        ctx->state[0] += a;
        ctx->state[1] += b;
        ctx->state[2] += c;
        ctx->state[3] += d;
        ctx->state[4] += e;
        ctx->state[5] += f;
        ctx->state[6] += g;
        ctx->state[7] += h;
    }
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
