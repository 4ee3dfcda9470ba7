// The AES block function (FIPS 197) in the 32-bit table form: key expansion into big-endian round-key
// words, the equivalent inverse cipher's schedule, and one block with the round count given.
#pragma once

#include <cstdint>

namespace zantor {

// Round-key words of the largest key (4 * (14 + 1)).
inline constexpr int AES_SCHEDULE_WORDS = 60;

// Expands a 16, 24 or 32-byte key into the encryption schedule; returns the round count (10, 12 or
// 14), or 0 for another key length.
int aes_core_expand_encrypt(std::uint32_t* rk, const std::uint8_t* key, int keyBytes);

// Expands the decryption schedule of the equivalent inverse cipher; returns the round count or 0.
int aes_core_expand_decrypt(std::uint32_t* rk, const std::uint8_t* key, int keyBytes);

// Encrypts one 16-byte block; in and out may coincide.
void aes_core_encrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out);

// Decrypts one 16-byte block with a decryption schedule; in and out may coincide.
void aes_core_decrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out);

// The encryption table Te0 (column bytes 2s, s, s, 3s, most significant first), which SNOW 2.0's
// round function shares.
const std::uint32_t* aes_core_te0();

} // namespace zantor
