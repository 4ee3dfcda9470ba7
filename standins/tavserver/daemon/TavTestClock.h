// The daemon's clock under its test control: time moves only when a test advances it.
#pragma once

#include <atomic>

#include "plat/clock.h"

class TavTestClock final : public plat::Clock {
public:
    std::uint64_t nowMs() override { return now_.load(); }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(now_.load()); }
    void sleepMs(std::uint64_t ms) override { now_ += ms; }
    void advance(std::uint64_t ms) { now_ += ms; }

private:
    std::atomic<std::uint64_t> now_{1'000'000};
};
