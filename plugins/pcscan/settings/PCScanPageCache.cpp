#include "PCScanPageCache.h"

#include <utility>

// Not built, with the bound and the pump.
PCScanPageCache::PCScanPageCache(std::chrono::milliseconds bound, std::function<void()> pump)
    : bound_(bound), pump_(std::move(pump))
{
}

// Takes the build, uses the ready page or waits for the running build.
PCScanPageCache::Outcome PCScanPageCache::Acquire()
{
    const auto deadline = std::chrono::steady_clock::now() + bound_;
    std::unique_lock<std::mutex> l(lock_);
    while (true) {
        if (state_ == Ready)
            return UseReady;
        if (state_ == NotBuilt || state_ == Failed) {
            state_ = Building;
            building_ = generation_;
            return Build;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return TimedOut;
        if (!pump_) {
            changed_.wait_until(l, deadline);
            continue;
        }
        changed_.wait_for(l, std::chrono::milliseconds(20));
        l.unlock();
        pump_();
        l.lock();
    }
}

// Ready or failed, unless the page was invalidated while it was built.
void PCScanPageCache::Finish(bool built)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (state_ != Building)
            return;
        state_ = !built ? Failed : building_ == generation_ ? Ready : NotBuilt;
    }
    changed_.notify_all();
}

// Back to not built; a running build's result will not count.
void PCScanPageCache::Invalidate()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        ++generation_;
        if (state_ != Building)
            state_ = NotBuilt;
    }
    changed_.notify_all();
}

// Ready at once.
void PCScanPageCache::MarkReady()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        state_ = Ready;
        building_ = generation_;
    }
    changed_.notify_all();
}

// The state now.
PCScanPageCache::State PCScanPageCache::Current() const
{
    std::lock_guard<std::mutex> l(lock_);
    return state_;
}
