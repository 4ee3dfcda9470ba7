// Clocks whose sleeps wait for the test or benchmark, so pollers' periods run one at a time and never
// hang a test: the gate clock lets a shared amount of time pass; the round clock lets every thread
// sleep one period per round.
#pragma once

#include "plat/clock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace statustest {

// What the held clocks share: a time that moves only as sleeps are let through, and opening.
class HeldClock : public plat::Clock {
public:
    std::uint64_t nowMs() override { return now_.load(); }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(nowMs()); }
    // Every sleep returns at once from now on.
    virtual void open()
    {
        std::lock_guard<std::mutex> l(lock_);
        open_ = true;
        changed_.notify_all();
    }

protected:
    static constexpr std::uint64_t kStart = 1'000'000;
    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<std::uint64_t> now_{kStart};
    std::atomic<bool> open_{false};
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
// for the next round (or for the clock to open). A sleep that fits takes no lock, so the threads of
// a round do not queue on the clock.
class RoundClock final : public HeldClock {
public:
    explicit RoundClock(std::uint64_t period) : period_(period) {}
    // Waits until this thread's sleeps so far fit in the rounds begun.
    void sleepMs(std::uint64_t ms) override
    {
        std::uint64_t& slept = sleptByThisThread();
        if (!fits(slept + ms)) {
            {
                std::lock_guard<std::mutex> l(lock_); // a round begins under it
                if (!fits(slept + ms)) {
                    if (++idle_ == awaited_)
                        idleChanged_.notify_all(); // the waiter only, once its count is reached
                }
            }
            for (std::uint32_t seen = rounds_.load(); !fits(slept + ms); seen = rounds_.load())
                waitPast(seen);
        }
        slept += ms;
        for (std::uint64_t now = now_.load(); now < kStart + slept;)
            now_.compare_exchange_weak(now, kStart + slept);
    }
    // Lets every thread sleep one more period.
    void nextRound()
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            idle_ = 0;
            ++rounds_;
        }
        wakeAll();
    }
    // Waits until `count` threads have slept their share of the rounds begun; false after ten real
    // seconds.
    bool waitIdle(int count)
    {
        std::unique_lock<std::mutex> l(lock_);
        awaited_ = count;
        const bool reached =
            idleChanged_.wait_for(l, std::chrono::seconds(10), [&] { return idle_ >= count; });
        awaited_ = 0;
        return reached;
    }
    void open() override
    {
        HeldClock::open();
        ++rounds_; // wakes the sleepers, which then find the clock open
        wakeAll();
    }

private:
    // Blocks while the round count is `seen`; in the kernel at once, without the spinning of an
    // atomic's wait (a sleeping worker waits there, not on the processor).
    void waitPast(std::uint32_t seen)
    {
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&rounds_), FUTEX_WAIT_PRIVATE, seen, nullptr,
                nullptr, 0);
    }
    void wakeAll()
    {
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&rounds_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
                nullptr, 0);
    }
    // Whether a thread that will have slept `total` fits in the rounds begun.
    bool fits(std::uint64_t total) const { return open_.load() || total <= rounds_.load() * period_; }
    // What the calling thread has slept by this clock.
    std::uint64_t& sleptByThisThread()
    {
        struct Slept {
            std::uint64_t clock = 0;
            std::uint64_t ms = 0;
        };
        thread_local Slept slept;
        if (slept.clock != id_)
            slept = {id_, 0};
        return slept.ms;
    }

    static inline std::atomic<std::uint64_t> lastId_{0};
    const std::uint64_t id_ = ++lastId_;
    std::condition_variable idleChanged_;
    const std::uint64_t period_;
    std::atomic<std::uint32_t> rounds_{0}; // a futex word
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    int idle_ = 0;
    int awaited_ = 0; // the count a waitIdle waits for; 0 when none waits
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
