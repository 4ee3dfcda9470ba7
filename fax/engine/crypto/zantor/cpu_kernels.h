// The processor's AES and SHA instructions, where it has them: found once at run time, and used by
// the AES block function and the SHA-1 and SHA-256 compressions in place of their portable code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

// Whether the kernels below may run (the processor has the instructions, and they are not turned off).
bool cpu_aes_kernels();
bool cpu_sha_kernels();

// Whether the portable SHA code may run its build for processors with BMI1 and BMI2 (and-not and
// rotations that keep their source: fewer instructions a round), which it chooses where it can.
bool cpu_bmi_kernels();

// Turns the instructions off (true) so that everything runs the portable code, or back on (false);
// the tests run the same vectors both ways.
void cpu_kernels_force_portable(bool portable);

// Keeps the portable code to its build for every processor of its kind (true), or lets it choose
// again (false); the tests run the vectors through that build too.
void cpu_kernels_force_baseline(bool baseline);

// One AES block with a schedule of aes_core's form (big-endian words; the decryption schedule of the
// equivalent inverse cipher); in and out may coincide.
void cpu_aes_encrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out);
void cpu_aes_decrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out);

// CBC over whole blocks with the chaining block in `chain` (updated); in and out may coincide.
void cpu_aes_cbc_encrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t blocks, std::uint8_t* chain);
void cpu_aes_cbc_decrypt(const std::uint32_t* rk, int rounds, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t blocks, std::uint8_t* chain);

// Compresses consecutive 64-byte blocks into a SHA-1 (5 words) or SHA-256 (8 words) state.
void cpu_sha1_compress(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);
void cpu_sha256_compress(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

} // namespace zantor
