// A brief run (QVR_BENCH_BRIEF, CI's check that each benchmark runs and measures) takes the smaller
// of a benchmark's sizes: fewer devices, faxes or rounds.
#pragma once

#include <cstdlib>

namespace qvrbench {

inline int briefOr(int brief, int full)
{
    return std::getenv("QVR_BENCH_BRIEF") ? brief : full;
}

} // namespace qvrbench
