// A point in time as the suite's files and records keep it: 100-nanosecond intervals since
// 1601-01-01 UTC, in two 32-bit halves.
#pragma once

#include <cstdint>

#include "plat/types.h"

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

namespace plat {

// The count of 100-nanosecond intervals.
inline std::uint64_t fileTimeValue(const FILETIME& t)
{
    return static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}
// The time of a count of 100-nanosecond intervals.
inline FILETIME fileTimeOf(std::uint64_t value)
{
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(value);
    t.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return t;
}
// The time of a wall-clock value (milliseconds since the Unix epoch); 0 before 1601.
inline FILETIME fileTimeOfWallMs(std::int64_t wallMs)
{
    constexpr std::int64_t kEpochDifferenceMs = 11644473600000; // 1601 to 1970
    const std::int64_t ms = wallMs + kEpochDifferenceMs;
    return fileTimeOf(ms < 0 ? 0 : static_cast<std::uint64_t>(ms) * 10000u);
}

} // namespace plat
