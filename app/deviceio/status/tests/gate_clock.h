// A clock whose sleeps wait for the test: each sleep returns once the test has let that much time
// pass (or it has been opened), so a poller's periods run one at a time and never hang a test.
#pragma once

#include "plat/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace statustest {

class GateClock final : public plat::Clock {
public:
    std::uint64_t nowMs() override
    {
        std::lock_guard<std::mutex> l(lock_);
        return now_;
    }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(nowMs()); }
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
    // Every sleep returns at once from now on.
    void open()
    {
        std::lock_guard<std::mutex> l(lock_);
        open_ = true;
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
    std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t now_ = 1'000'000;
    std::uint64_t allowance_ = 0;
    int sleepers_ = 0;
    bool open_ = false;
};

// Puts a gate clock in force for the scope's life; opens it first when leaving.
class ScopedGateClock {
public:
    ScopedGateClock() : clock_(std::make_shared<GateClock>()), previous_(plat::setClock(clock_)) {}
    ~ScopedGateClock()
    {
        clock_->open();
        plat::setClock(previous_);
    }
    GateClock* operator->() { return clock_.get(); }

private:
    std::shared_ptr<GateClock> clock_;
    std::shared_ptr<plat::Clock> previous_;
};

} // namespace statustest
