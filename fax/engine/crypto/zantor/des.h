// DES (FIPS 46-3) and TDES, the encrypt-decrypt-encrypt construction (NIST SP 800-67).
#pragma once

#include <cstdint>

namespace zantor {

// Sixteen round keys, each a pair of words holding four 6-bit groups in their bytes, in the order the
// rounds take them (forward for encryption, reversed for decryption).
struct DesSchedule {
    std::uint32_t sk[32];
};

// The three DES schedules of TDES in the order they are applied.
struct TdesSchedule {
    DesSchedule k[3];
};

// Builds the schedule of an 8-byte key (parity bits ignored) for encryption or decryption.
void des_set_key(DesSchedule* ks, const std::uint8_t* key, bool decrypt);

// Runs one 8-byte block through DES with the schedule given; in and out may coincide.
void des_crypt_block(const DesSchedule* ks, const std::uint8_t* in, std::uint8_t* out);

// Builds the TDES schedule set of a 16-byte (K3 = K1) or 24-byte key: {E K1, D K2, E K3} for
// encryption, {D K3, E K2, D K1} for decryption.
void tdes_set_key(TdesSchedule* ks, const std::uint8_t* key, int keyBytes, bool decrypt);

// Runs one 8-byte block through the three schedules in order; in and out may coincide.
void tdes_crypt_block(const TdesSchedule* ks, const std::uint8_t* in, std::uint8_t* out);

} // namespace zantor
