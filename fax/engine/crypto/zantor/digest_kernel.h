// The five digest kernels behind one small table, for the digest and HMAC containers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

struct DigestKernel {
    std::size_t contextSize;
    std::size_t digestSize;
    std::size_t blockSize;
    void (*start)(void* ctx);
    void (*feed)(void* ctx, const std::uint8_t* data, std::size_t length);
    void (*finish)(void* ctx, std::uint8_t* out);
};

// The kernel of a digest container identifier (1021 MD5, 1022 SHA-1, 1023 SHA-256, 1024 SHA-384,
// 1025 SHA-512), or null.
const DigestKernel* digest_kernel(std::uint32_t id);

} // namespace zantor
