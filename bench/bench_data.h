// Input data that the throughput benchmarks share: pseudo-random bytes, the same in every run.
#pragma once

#include <cstddef>
#include <vector>

namespace qvrbench {

// One MiB of bytes from a fixed linear congruential sequence.
inline const std::vector<unsigned char>& pseudoRandomMiB()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> d(std::size_t(1) << 20);
        unsigned x = 12345;
        for (auto& b : d) {
            x = x * 1103515245u + 12345u;
            b = static_cast<unsigned char>(x >> 16);
        }
        return d;
    }();
    return data;
}

} // namespace qvrbench
