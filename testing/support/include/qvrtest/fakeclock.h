// A clock for tests: time moves only when the test or a sleep moves it.
#pragma once

#include "plat/clock.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace qvrtest {

class FakeClock final : public plat::Clock {
public:
    explicit FakeClock(std::uint64_t startMs = 1'000'000) : now_(startMs), wall_(1'700'000'000'000) {}
    std::uint64_t nowMs() override { return now_.load(); }
    std::int64_t wallMs() override { return wall_.load() + static_cast<std::int64_t>(now_.load()); }
    // A sleep moves the clock forward at once and is recorded.
    void sleepMs(std::uint64_t ms) override
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            sleeps_.push_back(ms);
        }
        now_ += ms;
    }
    void advance(std::uint64_t ms) { now_ += ms; }
    std::vector<std::uint64_t> sleeps() const
    {
        std::lock_guard<std::mutex> l(lock_);
        return sleeps_;
    }

private:
    std::atomic<std::uint64_t> now_;
    std::atomic<std::int64_t> wall_;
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
