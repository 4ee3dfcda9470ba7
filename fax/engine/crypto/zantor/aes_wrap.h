// The self-contained AES (FIPS 197) with its own key schedule record, and the AES key wrap of
// RFC 3394 over it.
#pragma once

#include <cstdint>

namespace zantor {

struct AesKeySchedule {
    std::uint32_t rk[60]; // round keys, key bytes big-endian within each word
    int rounds;           // 10, 12 or 14
};

// Expands the encryption schedule: -1 when key or schedule is missing, -2 when bits is not 128, 192
// or 256, else 0.
int aes_expand_encrypt_key(const std::uint8_t* key, int bits, AesKeySchedule* ks);

// Expands the decryption schedule of the equivalent inverse cipher; the same results.
int aes_expand_decrypt_key(const std::uint8_t* key, int bits, AesKeySchedule* ks);

// One 16-byte block; in and out may coincide.
void aes_encrypt_block(const std::uint8_t* in, std::uint8_t* out, const AesKeySchedule* ks);
void aes_decrypt_block(const std::uint8_t* in, std::uint8_t* out, const AesKeySchedule* ks);

// Wraps L bytes (a multiple of 8, at least 8) into L + 8 bytes, integrity register first; the initial
// value is eight A6 bytes when none is given. Returns L + 8, or -1 (nothing written).
int aes_key_wrap(const AesKeySchedule* ks, const std::uint8_t* iv, std::uint8_t* out, const std::uint8_t* in,
                 unsigned length);

// Unwraps L bytes (L - 8 a multiple of 8, at least 8) into L - 8 bytes and returns L - 8; when the
// integrity register does not match, fills the L - 8 output bytes with 0xCC and returns 0; -1 for a
// bad length.
int aes_key_unwrap(const AesKeySchedule* ks, const std::uint8_t* iv, std::uint8_t* out, const std::uint8_t* in,
                   unsigned length);

// Wraps `key` under `kek`, compares the first L bytes with `expected` when given, unwraps, and returns
// 1 when the result equals the key, else 0.
int aes_key_wrap_check(const std::uint8_t* kek, int kekBits, const std::uint8_t* iv, const std::uint8_t* expected,
                       const std::uint8_t* key, unsigned length);

// Runs the six published key wrap cases and prints "Key test result %d\n" on standard error for
// each (1 for a pass); returns the number that passed.
int aes_key_wrap_selftest();

} // namespace zantor
