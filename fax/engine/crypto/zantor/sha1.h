// SHA-1 (FIPS 180).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

struct Sha1Context {
    std::uint32_t state[5];  // H0..H4
    std::uint32_t countLow;  // message length in bits, low word
    std::uint32_t countHigh; // high word
    std::uint8_t buffer[64];
    std::uint32_t bigEndianHost; // whether the host stores the high byte of a 16-bit value first
};

inline constexpr std::size_t SHA1_DIGEST_SIZE = 20;

// Sets the initial state and a zero count, and records the host's byte order.
void sha1_start(Sha1Context* ctx);

// Appends bytes, compressing each block as soon as it is complete.
void sha1_feed(Sha1Context* ctx, const std::uint8_t* data, std::size_t length);

// Pads and writes the 20-byte digest.
void sha1_finish(Sha1Context* ctx, std::uint8_t* out);

// Compresses one 64-byte block into the state.
void sha1_compress(Sha1Context* ctx, const std::uint8_t* block);

// SHA-1 of a buffer in one call.
void sha1_digest(const std::uint8_t* data, std::size_t length, std::uint8_t* out);

} // namespace zantor
