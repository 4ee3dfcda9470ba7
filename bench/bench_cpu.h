// The process's CPU time, which benchmarks that measure the suite beside a peer in one run compare.
#pragma once

#include <ctime>

namespace qvrbench {

// The process's CPU seconds so far (every thread).
inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace qvrbench
