// One piece of a gathered write: constant bytes and their length.
#pragma once

#include <cstdint>

namespace VeltorFramework::Common {

struct SConstByteRange {
    const void* data = nullptr;
    std::uint32_t length = 0;
};

} // namespace VeltorFramework::Common
