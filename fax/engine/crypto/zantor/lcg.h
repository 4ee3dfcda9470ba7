// The library's linear congruential generator, for identifiers and masks only (never for keys or
// other secrets), and the byte helpers of split keys.
#pragma once

#include <cstdint>

namespace zantor {

// Sets the process-wide state.
void lcg_seed(std::int32_t value);

// state = state * 1103515245 + 12345 (mod 2^32); returns the new state.
std::int32_t lcg_next();

// Seeds the generator with the current time in seconds and stores the low byte of each of `count`
// outputs.
void lcg_fill(std::uint8_t* buffer, std::uint32_t count);

// For each byte: a = the low byte of the next output, b = a XOR data.
void xor_mask_split(const std::uint8_t* data, std::uint8_t* a, std::uint8_t* b, std::uint32_t count);

// out = a XOR b.
void xor_bytes(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::uint32_t count);

// Writes the low bytes of 0, 1, 2, ...
void fill_counting(std::uint8_t* buffer, std::uint32_t count);

} // namespace zantor
