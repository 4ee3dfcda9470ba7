// Random numbers for the key, parameter and nonce entries, drawn from the random-bit generator.
#pragma once

#include "zantor/bignum.h"

#include <cstdint>

namespace zantor {

// A random number below 2^bits from the generator on `state` (16 bytes, updated in place).
int keygen_random_number(std::uint8_t* state, std::uint32_t bits, BigNum* out);

// Draws until the number lies in 1 .. limit - 1.
int keygen_random_below(std::uint8_t* state, std::uint32_t bits, const BigNum* limit, BigNum* out);

// Writes the significant words of a number as big-endian bytes (four per word) and reports the count.
void write_words(const BigNum* n, std::uint8_t* out, std::uint32_t* length);

// Writes a number as exactly `size` bytes (zero bytes in front) and reports `size`.
void write_fixed(const BigNum* n, std::uint32_t size, std::uint8_t* out, std::uint32_t* length);

// Writes the significant bytes of a number and reports their count.
void write_significant(const BigNum* n, std::uint8_t* out, std::uint32_t* length);

} // namespace zantor
