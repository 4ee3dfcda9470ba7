// The RSA encodings of PKCS #1 (RFC 8017) with SHA-1: EME-PKCS1-v1_5, EME-OAEP, EMSA-PKCS1-v1_5,
// EMSA-PSS and MGF1. Each takes an operation code: 11111 encodes, 11112 decodes or verifies; any other
// code does nothing and returns 0. Numbers pass as big numbers; k is the modulus length in bytes.
#pragma once

#include "zantor/bignum.h"

#include <cstddef>
#include <cstdint>

namespace zantor {

inline constexpr int ZT_ENCODE = 11111;
inline constexpr int ZT_DECODE = 11112;

// Encode: out = 00 02 PS 00 M with non-zero random PS (-3004 when mLen >= k - 11). Decode: out = M
// from the decrypted number in `message` (-3003 for a malformed block).
int rsa_pad_pkcs1_encrypt(BigNum* out, const BigNum* message, int op, std::uint32_t k);

// Encode: out = 00 maskedSeed maskedDB (-3004 when mLen >= k - 42). Decode: out = M from the
// decrypted number in `message` (-3003 for a malformed block).
int rsa_pad_oaep(BigNum* out, const BigNum* message, int op, std::uint32_t k);

// Encode: out = 00 01 FF..FF 00 DigestInfo digest. Verify: 0 when `signature` (the number after the
// public operation) is exactly that encoding, else -3011.
int rsa_pad_pkcs1_sign(BigNum* out, const BigNum* signature, const std::uint8_t* digest, int op, std::uint32_t k);

// Encode: out = maskedDB H BC with a 20-byte salt. Verify: 0 when the H recomputed from the salt
// matches, else -3011.
int rsa_pad_pss(BigNum* out, const BigNum* signature, const std::uint8_t* digest, std::uint32_t modulusBits, int op);

// out = the first outLength bytes of SHA-1(seed || C) for C = 0, 1, ... (4-byte big-endian).
int mgf1_sha1(std::uint8_t* out, const std::uint8_t* seed, std::size_t seedLength, std::size_t outLength);

} // namespace zantor
