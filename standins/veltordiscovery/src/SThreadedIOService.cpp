#include "veltor/SThreadedIOService.h"

#include <chrono>

#include "plat/clock.h"

namespace VeltorFramework::Common {

// No worker runs until Start.
SThreadedIOService::SThreadedIOService(unsigned workers) : workers_(workers == 0 ? 1 : workers) {}

// The workers end before the queue goes.
SThreadedIOService::~SThreadedIOService()
{
    Stop();
}

// The workers, once.
void SThreadedIOService::Start()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!threads_.empty())
        return;
    stopping_ = false;
    for (unsigned i = 0; i < workers_; ++i)
        threads_.emplace_back([this] { Work(); });
}

// Queued for the next free worker.
bool SThreadedIOService::Post(Job job)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_ || threads_.empty())
            return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

// Stops taking jobs, wakes every waiter and joins the workers.
void SThreadedIOService::Stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        jobs_.clear();
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& t : threads)
        t.join();
}

// Whether workers run.
bool SThreadedIOService::Running() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return !threads_.empty() && !stopping_;
}

// The wait in slices of the clock in force, each slice cut short by a stop.
bool SThreadedIOService::WaitOrStop(std::uint32_t ms)
{
    bool stopping = false;
    plat::waitInSlices(ms, [&](std::uint32_t slice) {
        std::unique_lock<std::mutex> hold(lock_);
        stopping = wake_.wait_for(hold, std::chrono::milliseconds(slice), [this] { return stopping_; });
        return stopping;
    });
    return stopping;
}

// Takes jobs in order until the service stops.
void SThreadedIOService::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace VeltorFramework::Common
