// The process's clock and sleeper. Every wait longer than a second goes through here so tests can
// replace both and run such waits in milliseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic clock.
    virtual std::uint64_t nowMs() = 0;
    // Milliseconds since the Unix epoch, for wall-clock values.
    virtual std::int64_t wallMs() = 0;
    virtual void sleepMs(std::uint64_t ms) = 0;
};

// The clock in force: the real one unless a test set another. The reference lasts only until the
// next setClock; currentClock keeps the clock alive while it is used.
Clock& clock();
// The clock in force, kept alive by the caller's share even when another thread replaces it.
std::shared_ptr<Clock> currentClock();
// Replaces the clock in force; nullptr restores the real one. Returns the previous override.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> c);
// Whether the real clock is in force (no test clock set), so a wait may block in the kernel for its
// whole length instead of stepping through the clock's sleeper.
bool realClockInForce();

// Shorthands for the clock in force.
inline std::uint64_t tickMs()
{
    return currentClock()->nowMs();
}
inline void sleepMs(std::uint64_t ms)
{
    currentClock()->sleepMs(ms);
}
// Runs a bounded wait in slices: `attempt(ms)` waits at most ms real milliseconds (0: just tries)
// and answers true once the wait is over. A wait over a second follows the clock in force, so with a
// test's fake clock it runs in a moment; 0xFFFFFFFF waits for ever. False when the time ran out.
bool waitInSlices(std::uint32_t timeoutMs, const std::function<bool(std::uint32_t)>& attempt);

// 32-bit tick count, wrapping as the suite's stored tick values do.
inline std::uint32_t tickCount()
{
    return static_cast<std::uint32_t>(currentClock()->nowMs());
}

// A local calendar time with milliseconds.
struct LocalTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;  // 0..23
    int minute = 0;
    int second = 0;
    int millis = 0;
};

// The local time of a wall-clock value (milliseconds since the Unix epoch), in the process's time zone.
LocalTime localTime(std::int64_t wallMs);
// The local time now, from the clock in force.
inline LocalTime localNow()
{
    return localTime(currentClock()->wallMs());
}

} // namespace plat
