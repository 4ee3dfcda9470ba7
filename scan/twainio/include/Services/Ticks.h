// Milliseconds between two readings of the 32-bit tick count, across a wrap of the counter.
#pragma once

#include "plat/clock.h"

#include <cstdint>

// now - start, or 0xFFFFFFFF - start + now when the counter wrapped.
inline std::uint32_t SpentMs(std::uint32_t start, std::uint32_t now = plat::tickCount())
{
    return now >= start ? now - start : 0xFFFFFFFFu - start + now;
}
