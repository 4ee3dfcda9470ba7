// The library's random-bit generator: AES-128 under the generator key K over a 16-byte state V and
// a date-time block DT (after ANSI X9.31). K is drawn once per process from the strong random source;
// DT holds the time, the processor time and eight bytes from the strong random source.
#pragma once

#include <cstdint>

namespace zantor {

// Writes ceil(bits / 8) random bytes and updates the state V in place; 0 bits changes nothing.
// Returns 0, or -3000 when the strong random source fails.
int rbg_generate(std::uint8_t* state, std::uint32_t bits, std::uint8_t* out);

// The 16-byte seed with which the key, parameter and nonce entries start the generator: bytes
// from the strong random source. Returns 0 or -3000.
int rbg_entry_seed(std::uint8_t* seed);

// Test seam: fixes K, DT and the entry seeds (each 16 bytes), or, with null arguments, returns to
// the process's own K, live DT blocks and random seeds.
void rbg_fix_for_tests(const std::uint8_t* key, const std::uint8_t* dateTime, const std::uint8_t* seed);

} // namespace zantor
