// The per-block mode steps (NIST SP 800-38A) for AES, DES and TDES: ECB, CBC, CFB with full-block
// feedback, OFB and CTR. The caller loops over the blocks, keeps the chaining block and the counter,
// and applies padding. Each step keeps what it saves of its input on its own stack, so in and out may
// be the same buffer and steps may run on several threads at once.
#pragma once

#include "zantor/aes_core.h"
#include "zantor/des.h"

#include <cstdint>

namespace zantor {

// Cipher identifiers of the mode steps.
inline constexpr std::uint32_t ZT_AES128 = 1041;
inline constexpr std::uint32_t ZT_DES = 1042;
inline constexpr std::uint32_t ZT_TDES = 1043;
inline constexpr std::uint32_t ZT_AES192 = 1047;
inline constexpr std::uint32_t ZT_AES256 = 1048;

// A block cipher's key schedule as a cipher container keeps it: the AES round keys, or the DES
// schedule (first of the three) or the TDES schedule set, in the direction set with the key.
struct BlockSchedule {
    std::uint32_t aes[AES_SCHEDULE_WORDS];
    TdesSchedule des;
};

// The block size of a cipher identifier (16 or 8), or 0 when it is not one.
unsigned block_size_of(std::uint32_t id);

// Each step returns 0, or -3003 for an identifier not in the table (nothing written then).
int block_ecb_encrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks);
int block_ecb_decrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks);
int block_cbc_encrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain);
int block_cbc_decrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain);
int block_cfb_encrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain);
int block_cfb_decrypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                      std::uint8_t* chain);
int block_ofb_crypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                    std::uint8_t* chain);
// CBC over `blocks` whole blocks in one call, with `chain` kept as the steps keep it; returns the
// blocks done: all of them for AES where the processor's instructions run, else 0 (the caller then
// steps block by block).
std::size_t block_cbc_run(std::uint32_t id, bool decrypt, std::uint8_t* out, const std::uint8_t* in,
                          std::size_t blocks, const BlockSchedule* ks, std::uint8_t* chain);

// Sets the last four bytes of the counter block to `counter` big-endian; out = E(counter block) XOR in.
int block_ctr_crypt(std::uint32_t id, std::uint8_t* out, const std::uint8_t* in, const BlockSchedule* ks,
                    std::uint8_t* counterBlock, std::uint32_t counter);

} // namespace zantor
