// The ARIA block cipher (RFC 5794).
#pragma once

#include <cstdint>

namespace zantor {

// Bytes of a round-key area: 17 round keys of 16 bytes.
inline constexpr unsigned ARIA_SCHEDULE_BYTES = 272;

// Builds the encryption round keys of a key of `bits` (128 to 256) into `rk` and returns the round
// count, (bits + 256) / 32; 0 for another size.
int aria_expand_encrypt_key(const std::uint8_t* key, int bits, std::uint8_t* rk);

// Builds the decryption round keys: the encryption keys reversed, the diffusion layer applied to all
// but the first and the last; returns the round count.
int aria_expand_decrypt_key(const std::uint8_t* key, int bits, std::uint8_t* rk);

// One 16-byte block; encrypts or decrypts as the round keys say. in and out may coincide.
void aria_crypt_block(const std::uint8_t* in, int rounds, const std::uint8_t* rk, std::uint8_t* out);

} // namespace zantor
