// A millisecond stopwatch on the system's 32-bit tick count; one wrap of the counter is harmless.
#pragma once

#include "plat/clock.h"

#include <cstdint>

namespace VeltorFramework {

class SStopwatch {
public:
    SStopwatch() : start_(plat::tickCount()) {}
    // Starts (again) from now.
    void start() { start_ = plat::tickCount(); }
    // Milliseconds since the start, modulo 2^32.
    std::uint32_t elapsed() const { return plat::tickCount() - start_; }

private:
    std::uint32_t start_;
};

} // namespace VeltorFramework
