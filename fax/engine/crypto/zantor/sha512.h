// SHA-384 and SHA-512 (FIPS 180).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

struct Sha512Context {
    std::uint64_t compressed; // bytes of the blocks already compressed
    std::uint32_t waiting;    // bytes waiting in the buffer
    std::uint8_t buffer[256]; // two blocks, for the final padding
    std::uint64_t state[8];
};

inline constexpr std::size_t SHA384_DIGEST_SIZE = 48;
inline constexpr std::size_t SHA512_DIGEST_SIZE = 64;

// Sets the SHA-512 initial state and zero counts.
void sha512_start(Sha512Context* ctx);

// Appends bytes, compressing whole blocks.
void sha512_feed(Sha512Context* ctx, const std::uint8_t* data, std::size_t length);

// Pads and writes the 64-byte digest.
void sha512_finish(Sha512Context* ctx, std::uint8_t* out);

// Sets the SHA-384 initial state and zero counts.
void sha384_start(Sha512Context* ctx);

// Appends bytes (the SHA-512 feed).
void sha384_feed(Sha512Context* ctx, const std::uint8_t* data, std::size_t length);

// Pads and writes the 48-byte digest (H0..H5).
void sha384_finish(Sha512Context* ctx, std::uint8_t* out);

// Compresses `blocks` consecutive 128-byte blocks into the state.
void sha512_compress(Sha512Context* ctx, const std::uint8_t* data, std::size_t blocks);

} // namespace zantor
