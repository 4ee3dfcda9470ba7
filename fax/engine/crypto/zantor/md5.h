// MD5 (RFC 1321).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

struct Md5Context {
    std::uint32_t state[4];  // A, B, C, D
    std::uint32_t count[2];  // message length in bits, low word first
    std::uint8_t buffer[64]; // the block being filled
};

inline constexpr std::size_t MD5_DIGEST_SIZE = 16;

// Sets the initial state and a zero count.
void md5_start(Md5Context* ctx);

// Appends bytes, compressing each block as soon as it is complete.
void md5_feed(Md5Context* ctx, const std::uint8_t* data, std::size_t length);

// Pads, writes the 16-byte digest and clears the context.
void md5_finish(Md5Context* ctx, std::uint8_t* out);

// Compresses one 64-byte block into the state.
void md5_compress(Md5Context* ctx, const std::uint8_t* block);

} // namespace zantor
