// AES key wrap (RFC 3394): 6 n steps over the 64-bit integrity register and the semiblocks.
#include "zantor/aes_wrap.h"

#include "zantor/aes_core.h"
#include "zantor/bytes.h"
#include "zantor/codes.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace zantor {

namespace {

const std::uint8_t kDefaultIv[8] = {0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6, 0xa6};

// Expands a schedule in the direction asked for.
int expand(const std::uint8_t* key, int bits, AesKeySchedule* ks, bool decrypt)
{
    if (!key || !ks)
        return -1;
    if (bits != 128 && bits != 192 && bits != 256)
        return -2;
    ks->rounds = decrypt ? aes_core_expand_decrypt(ks->rk, key, bits / 8) : aes_core_expand_encrypt(ks->rk, key, bits / 8);
    return 0;
}

// XORs the step number t, as a 64-bit big-endian number, into the integrity register.
void xorStep(std::uint8_t* a, std::uint64_t t)
{
    for (int k = 7; k >= 0; --k, t >>= 8)
        a[k] ^= std::uint8_t(t);
}

} // namespace

// Expands the encryption schedule.
int aes_expand_encrypt_key(const std::uint8_t* key, int bits, AesKeySchedule* ks)
{
    return expand(key, bits, ks, false);
}

// Expands the decryption schedule.
int aes_expand_decrypt_key(const std::uint8_t* key, int bits, AesKeySchedule* ks)
{
    return expand(key, bits, ks, true);
}

// Encrypts one block.
void aes_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const AesKeySchedule* ks)
{
    aes_core_encrypt(ks->rk, ks->rounds, in, out);
}

// Decrypts one block.
void aes_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const AesKeySchedule* ks)
{
    aes_core_decrypt(ks->rk, ks->rounds, in, out);
}

// Wraps L bytes into L + 8.
int aes_key_wrap(const AesKeySchedule* ks, const std::uint8_t* iv, std::uint8_t* out, const std::uint8_t* in,
                 unsigned length)
{
    if (length < 8 || length % 8 || !ks || !out || !in)
        return -1;
    const unsigned n = length / 8;
    std::uint8_t b[16];
    std::memcpy(b, iv ? iv : kDefaultIv, 8);
    std::memmove(out + 8, in, length);
    std::uint64_t t = 1;
    for (int j = 0; j < 6; ++j)
        for (unsigned i = 1; i <= n; ++i, ++t) {
            std::uint8_t* r = out + 8 * i;
            std::memcpy(b + 8, r, 8);
            aes_core_encrypt(ks->rk, ks->rounds, b, b);
            xorStep(b, t);
            std::memcpy(r, b + 8, 8);
        }
    std::memcpy(out, b, 8);
    ZTWipe(b, sizeof(b));
    return int(length + 8);
}

// Unwraps L bytes into L - 8.
int aes_key_unwrap(const AesKeySchedule* ks, const std::uint8_t* iv, std::uint8_t* out, const std::uint8_t* in,
                   unsigned length)
{
    if (length < 16 || length % 8 || !ks || !out || !in)
        return -1;
    const unsigned n = length / 8 - 1;
    std::uint8_t b[16];
    std::memcpy(b, in, 8);
    std::memmove(out, in + 8, length - 8);
    std::uint64_t t = 6 * std::uint64_t(n);
    for (int j = 5; j >= 0; --j)
        for (unsigned i = n; i >= 1; --i, --t) {
            std::uint8_t* r = out + 8 * (i - 1);
            xorStep(b, t);
            std::memcpy(b + 8, r, 8);
            aes_core_decrypt(ks->rk, ks->rounds, b, b);
            std::memcpy(r, b + 8, 8);
        }
    const bool ok = std::memcmp(b, iv ? iv : kDefaultIv, 8) == 0;
    ZTWipe(b, sizeof(b));
    if (!ok) {
        std::memset(out, 0xcc, length - 8);
        return 0;
    }
    return int(length - 8);
}

// Wraps, compares and unwraps once; 1 when the key comes back.
int aes_key_wrap_check(const std::uint8_t* kek, int kekBits, const std::uint8_t* iv, const std::uint8_t* expected,
                       const std::uint8_t* key, unsigned length)
{
    AesKeySchedule ks;
    if (aes_expand_encrypt_key(kek, kekBits, &ks) != 0)
        return 0;
    std::vector<std::uint8_t> wrapped(length + 8), back(length);
    if (aes_key_wrap(&ks, iv, wrapped.data(), key, length) < 0)
        return 0;
    if (expected && std::memcmp(wrapped.data(), expected, length) != 0)
        return 0;
    aes_expand_decrypt_key(kek, kekBits, &ks);
    const int got = aes_key_unwrap(&ks, iv, back.data(), wrapped.data(), length + 8);
    ZTWipe(&ks, sizeof(ks));
    return got == int(length) && std::memcmp(back.data(), key, length) == 0 ? 1 : 0;
}

// Runs the six published key wrap cases.
int aes_key_wrap_selftest()
{
    static const std::uint8_t kek[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                         0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                         0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};
    static const std::uint8_t data[32] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa,
                                          0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                          0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
    struct Case {
        int kekBits;
        unsigned length;
        std::uint8_t out[40];
    };
    static const Case cases[6] = {
        {128, 16, {0x1f, 0xa6, 0x8b, 0x0a, 0x81, 0x12, 0xb4, 0x47, 0xae, 0xf3, 0x4b, 0xd8,
                   0xfb, 0x5a, 0x7b, 0x82, 0x9d, 0x3e, 0x86, 0x23, 0x71, 0xd2, 0xcf, 0xe5}},
        {192, 16, {0x96, 0x77, 0x8b, 0x25, 0xae, 0x6c, 0xa4, 0x35, 0xf9, 0x2b, 0x5b, 0x97,
                   0xc0, 0x50, 0xae, 0xd2, 0x46, 0x8a, 0xb8, 0xa1, 0x7a, 0xd8, 0x4e, 0x5d}},
        {256, 16, {0x64, 0xe8, 0xc3, 0xf9, 0xce, 0x0f, 0x5b, 0xa2, 0x63, 0xe9, 0x77, 0x79,
                   0x05, 0x81, 0x8a, 0x2a, 0x93, 0xc8, 0x19, 0x1e, 0x7d, 0x6e, 0x8a, 0xe7}},
        {192, 24, {0x03, 0x1d, 0x33, 0x26, 0x4e, 0x15, 0xd3, 0x32, 0x68, 0xf2, 0x4e, 0xc2, 0x60, 0x74, 0x3e, 0xdc,
                   0xe1, 0xc6, 0xc7, 0xdd, 0xee, 0x72, 0x5a, 0x93, 0x6b, 0xa8, 0x14, 0x91, 0x5c, 0x67, 0x62, 0xd2}},
        {256, 24, {0xa8, 0xf9, 0xbc, 0x16, 0x12, 0xc6, 0x8b, 0x3f, 0xf6, 0xe6, 0xf4, 0xfb, 0xe3, 0x0e, 0x71, 0xe4,
                   0x76, 0x9c, 0x8b, 0x80, 0xa3, 0x2c, 0xb8, 0x95, 0x8c, 0xd5, 0xd1, 0x7d, 0x6b, 0x25, 0x4d, 0xa1}},
        {256, 32, {0x28, 0xc9, 0xf4, 0x04, 0xc4, 0xb8, 0x10, 0xf4, 0xcb, 0xcc, 0xb3, 0x5c, 0xfb, 0x87,
                   0xf8, 0x26, 0x3f, 0x57, 0x86, 0xe2, 0xd8, 0x0e, 0xd3, 0x26, 0xcb, 0xc7, 0xf0, 0xe7,
                   0x1a, 0x99, 0xf4, 0x3b, 0xfb, 0x98, 0x8b, 0x9b, 0x7a, 0x02, 0xdd, 0x21}},
    };
    int passed = 0;
    for (const Case& c : cases) {
        const int result = aes_key_wrap_check(kek, c.kekBits, nullptr, c.out, data, c.length);
        std::fprintf(stderr, "Key test result %d\n", result);
        passed += result;
    }
    return passed;
}

} // namespace zantor
