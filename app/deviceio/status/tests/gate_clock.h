// Clocks whose sleeps wait for the test or benchmark, so pollers' periods run one at a time and never
// hang a test: the gate clock lets a shared amount of time pass; the round clock lets every thread
// sleep one period per round.
#pragma once

#include "plat/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace statustest {

// What the held clocks share: a time that moves only as sleeps are let through, and opening.
class HeldClock : public plat::Clock {
public:
    std::uint64_t nowMs() override
    {
        std::lock_guard<std::mutex> l(lock_);
        return now_;
    }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(nowMs()); }
    // Every sleep returns at once from now on.
    void open()
    {
        std::lock_guard<std::mutex> l(lock_);
        open_ = true;
        changed_.notify_all();
    }

protected:
    static constexpr std::uint64_t kStart = 1'000'000;
    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t now_ = kStart;
    bool open_ = false;
};

// Each sleep returns once the test has let that much time pass (or it has been opened).
class GateClock final : public HeldClock {
public:
    // Waits until the test lets `ms` pass; a real minute at most.
    void sleepMs(std::uint64_t ms) override
    {
        std::unique_lock<std::mutex> l(lock_);
        ++sleepers_;
        changed_.notify_all();
        changed_.wait_for(l, std::chrono::seconds(60), [&] { return open_ || allowance_ >= ms; });
        if (!open_ && allowance_ >= ms)
            allowance_ -= ms;
        now_ += ms;
        --sleepers_;
        changed_.notify_all();
    }
    // Lets `ms` of sleeping pass.
    void allow(std::uint64_t ms)
    {
        std::lock_guard<std::mutex> l(lock_);
        allowance_ += ms;
        changed_.notify_all();
    }
    // Waits until some thread sleeps with nothing left to use; false after 20 real seconds.
    bool waitForSleeper()
    {
        std::unique_lock<std::mutex> l(lock_);
        return changed_.wait_for(l, std::chrono::seconds(20),
                                 [&] { return sleepers_ > 0 && allowance_ == 0; });
    }

private:
    std::uint64_t allowance_ = 0;
    int sleepers_ = 0;
};

// Each thread may sleep `period` per round begun; a thread that has slept its share waits, idle,
// for the next round (or for the clock to open).
class RoundClock final : public HeldClock {
public:
    explicit RoundClock(std::uint64_t period) : period_(period) {}
    // Waits until this thread's sleeps so far fit in the rounds begun.
    void sleepMs(std::uint64_t ms) override
    {
        std::unique_lock<std::mutex> l(lock_);
        std::uint64_t& slept = slept_[std::this_thread::get_id()]; // map nodes stay put
        auto fits = [&] { return open_ || slept + ms <= rounds_ * period_; };
        if (!fits()) {
            ++idle_;
            idleChanged_.notify_all(); // the waiter only: the other sleepers wait for the round
            changed_.wait(l, fits);
        }
        slept += ms;
        now_ = std::max(now_, kStart + slept);
    }
    // Lets every thread sleep one more period.
    void nextRound()
    {
        std::lock_guard<std::mutex> l(lock_);
        ++rounds_;
        idle_ = 0;
        changed_.notify_all();
    }
    // Waits until `count` threads have slept their share of the rounds begun; false after ten real
    // seconds.
    bool waitIdle(int count)
    {
        std::unique_lock<std::mutex> l(lock_);
        return idleChanged_.wait_for(l, std::chrono::seconds(10), [&] { return idle_ >= count; });
    }

private:
    std::condition_variable idleChanged_;
    const std::uint64_t period_;
    std::map<std::thread::id, std::uint64_t> slept_;
    std::uint64_t rounds_ = 0;
    int idle_ = 0;
};

// Puts a held clock in force for the scope's life; opens it first when leaving.
template <class C> class ScopedClock {
public:
    template <class... Args>
    explicit ScopedClock(Args... args)
        : clock_(std::make_shared<C>(args...)), previous_(plat::setClock(clock_))
    {
    }
    ~ScopedClock()
    {
        clock_->open();
        plat::setClock(previous_);
    }
    C* operator->() { return clock_.get(); }

private:
    std::shared_ptr<C> clock_;
    std::shared_ptr<plat::Clock> previous_;
};

using ScopedGateClock = ScopedClock<GateClock>;
using ScopedRoundClock = ScopedClock<RoundClock>;

} // namespace statustest
