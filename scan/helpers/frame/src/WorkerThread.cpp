// Threads waited for on the injectable clock.
#include "frame/WorkerThread.h"

#include "plat/clock.h"

#include <algorithm>

namespace scanframe {

// Starts the body, joining an earlier thread first.
void WorkerThread::start(std::function<void()> body)
{
    join();
    done_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([body = std::move(body), done = done_] {
        body();
        done->store(true);
    });
}

// Waits for the body on the clock, then joins.
bool WorkerThread::waitFor(std::uint64_t limitMs)
{
    if (!waitOnClock([this] { return done(); }, limitMs))
        return false;
    join();
    return true;
}

// Joins once; a thread that would join itself is let go.
void WorkerThread::join()
{
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

// Looks every few milliseconds until done or the limit has passed on the clock.
bool waitOnClock(const std::function<bool()>& done, std::uint64_t limitMs)
{
    std::uint64_t start = plat::tickMs();
    for (;;) {
        if (done())
            return true;
        std::uint64_t spent = plat::tickMs() - start;
        if (spent >= limitMs)
            return done();
        plat::sleepMs(std::min<std::uint64_t>(5, limitMs - spent));
    }
}

} // namespace scanframe
