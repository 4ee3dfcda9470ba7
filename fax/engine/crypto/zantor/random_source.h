// The strong random source: the operating system's cryptographically secure generator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantor {

// Fills `out` with `count` bytes from the kernel's generator; 0, or -3000 when it cannot.
int crypto_random_bytes(std::uint8_t* out, std::size_t count);

} // namespace zantor
