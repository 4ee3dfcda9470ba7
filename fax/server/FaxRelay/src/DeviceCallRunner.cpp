// The device-call threads of the fax server and their queue, taken in turn by caller.
#include "DeviceCallRunner.h"

#include "FaxRelayTurns.h"

#include <system_error>

namespace faxrelay {

DeviceCallRunner::~DeviceCallRunner()
{
    Stop();
}

bool DeviceCallRunner::Post(std::uint32_t owner, std::function<void()> call)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (stop_)
            return false;
        queue_.push_back({owner, std::move(call)});
        try {
            if (threads_.size() < kThreads && threads_.size() < queue_.size() + running_.size())
                threads_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) {
                queue_.pop_back();
                return false;
            }
        }
    }
    wake_.notify_one();
    return true;
}

void DeviceCallRunner::Stop()
{
    std::vector<std::thread> threads;
    std::list<Call> unrun;
    {
        std::lock_guard<std::mutex> l(lock_);
        stop_ = true;
        threads.swap(threads_);
        unrun.swap(queue_);
    }
    wake_.notify_all();
    for (std::thread& t : threads)
        t.join();
    // Let go outside the lock: a call's end may answer its caller.
    unrun.clear();
}

void DeviceCallRunner::Run()
{
    std::unique_lock<std::mutex> l(lock_);
    for (;;) {
        auto next = queue_.end();
        wake_.wait(l, [&] {
            if (stop_)
                return true;
            next = NextInTurn(
                queue_.begin(), queue_.end(), lastOwner_, [](const Call& c) { return c.owner; },
                [this](const Call& c) { return running_.count(c.owner) == 0; });
            return next != queue_.end();
        });
        if (stop_)
            return;
        Call call = std::move(*next);
        queue_.erase(next);
        lastOwner_ = call.owner;
        running_.insert(call.owner);
        l.unlock();
        try {
            call.run();
        } catch (...) {
        }
        call.run = nullptr; // its reply goes out before the next call is taken
        l.lock();
        running_.erase(call.owner);
        wake_.notify_all();
    }
}

} // namespace faxrelay
