// SHA-256 (FIPS 180).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

struct Sha256Context {
    std::uint64_t compressed; // bytes of the blocks already compressed
    std::uint32_t waiting;    // bytes waiting in the buffer
    std::uint8_t buffer[128]; // two blocks, for the final padding
    std::uint32_t state[8];
};

inline constexpr std::size_t SHA256_DIGEST_SIZE = 32;

// The 64 round constants.
extern const std::uint32_t SHA256_ROUND[64];

// Sets the initial state and zero counts.
void sha256_start(Sha256Context* ctx);

// Appends bytes, compressing whole blocks.
void sha256_feed(Sha256Context* ctx, const std::uint8_t* data, std::size_t length);

// Pads and writes the 32-byte digest.
void sha256_finish(Sha256Context* ctx, std::uint8_t* out);

// Compresses `blocks` consecutive 64-byte blocks into the state.
void sha256_compress(Sha256Context* ctx, const std::uint8_t* data, std::size_t blocks);

} // namespace zantor
