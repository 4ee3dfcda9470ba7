// A clock for tests: time moves only when the test or a sleep moves it.
#pragma once

#include "plat/clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qvrtest {

// Whether this thread's sleeps take their real time and leave a fake clock where it is (RealSleepsHere).
inline bool& realSleepsHere()
{
    thread_local bool real = false;
    return real;
}

// In its scope, this thread's sleeps under a fake clock take their real time and move no time: a
// test's own wait for a peer in its process (an exchange's wait for its reply) then moves no time of
// the code under test, which under load it would otherwise move on by minutes a second.
class RealSleepsHere {
public:
    RealSleepsHere() : before_(std::exchange(realSleepsHere(), true)) {}
    ~RealSleepsHere() { realSleepsHere() = before_; }
    RealSleepsHere(const RealSleepsHere&) = delete;
    RealSleepsHere& operator=(const RealSleepsHere&) = delete;

private:
    bool before_;
};

class FakeClock final : public plat::Clock {
public:
    explicit FakeClock(std::uint64_t startMs = 1'000'000) : now_(startMs), wall_(1'700'000'000'000) {}
    std::uint64_t nowMs() override { return now_.load(); }
    std::int64_t wallMs() override { return wall_.load() + static_cast<std::int64_t>(now_.load()); }
    // A sleep moves the clock forward at once and is recorded; after realSleepsExcept, every sleep of
    // another length takes its real time first. A sleep of a thread in a RealSleepsHere scope takes
    // its real time only.
    void sleepMs(std::uint64_t ms) override
    {
        if (realSleepsHere()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return;
        }
        {
            std::lock_guard<std::mutex> l(lock_);
            sleeps_.push_back(ms);
        }
        if (realSleeps_.load() && ms != instantMs_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        now_ += ms;
    }
    void advance(std::uint64_t ms) { now_ += ms; }
    // Only sleeps of `instantMs` (a waiting loop's own step) pass at once: a wait on a real peer keeps
    // its real deadline.
    void realSleepsExcept(std::uint64_t instantMs)
    {
        instantMs_ = instantMs;
        realSleeps_ = true;
    }
    // The wall clock from now on is the real one's, moved as this clock moves.
    void wallFromNow()
    {
        wall_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count() -
                static_cast<std::int64_t>(now_.load());
    }
    // The wall clock set back (negative) or forward, the monotonic clock left where it is.
    void shiftWall(std::int64_t ms) { wall_ += ms; }
    std::vector<std::uint64_t> sleeps() const
    {
        std::lock_guard<std::mutex> l(lock_);
        return sleeps_;
    }

private:
    std::atomic<std::uint64_t> now_;
    std::atomic<std::int64_t> wall_;
    std::atomic<bool> realSleeps_{false};
    std::atomic<std::uint64_t> instantMs_{0};
    mutable std::mutex lock_;
    std::vector<std::uint64_t> sleeps_;
};

// Puts a fake clock in force for the scope's life.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(std::uint64_t startMs = 1'000'000)
        : clock_(std::make_shared<FakeClock>(startMs)), previous_(plat::setClock(clock_))
    {
    }
    ~ScopedFakeClock() { plat::setClock(previous_); }
    FakeClock& operator*() { return *clock_; }
    FakeClock* operator->() { return clock_.get(); }

private:
    std::shared_ptr<FakeClock> clock_;
    std::shared_ptr<plat::Clock> previous_;
};

} // namespace qvrtest
