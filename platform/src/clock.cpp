#include "plat/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace plat {
namespace {

class RealClock final : public Clock {
public:
    std::uint64_t nowMs() override
    {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    std::int64_t wallMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
    void sleepMs(std::uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::mutex g_lock;
std::shared_ptr<Clock> g_override;
std::atomic<bool> g_overridden{false}; // g_override is set: read it under the lock

// The real clock, never freed; its shares own nothing, so handing one out counts no references.
std::shared_ptr<Clock> realClock()
{
    static RealClock real;
    return std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &real);
}

} // namespace

// The clock in force, for a use that no setClock can overlap.
Clock& clock()
{
    return *currentClock();
}

// The override when a test set one, else the real clock.
std::shared_ptr<Clock> currentClock()
{
    if (!g_overridden.load(std::memory_order_acquire))
        return realClock();
    std::lock_guard<std::mutex> l(g_lock);
    return g_override ? g_override : realClock();
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> c)
{
    std::lock_guard<std::mutex> l(g_lock);
    auto previous = std::move(g_override);
    g_override = std::move(c);
    g_overridden.store(g_override != nullptr, std::memory_order_release);
    return previous;
}

bool realClockInForce()
{
    return !g_overridden.load(std::memory_order_acquire);
}

// Splits a wall-clock value into the local calendar fields.
LocalTime localTime(std::int64_t wallMs)
{
    std::time_t secs = static_cast<std::time_t>(wallMs / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millis = static_cast<int>(wallMs % 1000);
    return t;
}

} // namespace plat
