// The scan-to-PC program's module and its shutdown monitor.
#include "CTavS2PCModule.h"

#include <plat/clock.h>

#include <algorithm>
#include <system_error>

CTavS2PCModule::CTavS2PCModule(std::function<void()> quit) : quit_(std::move(quit)) {}

// Releases the object.
CTavS2PCModule::~CTavS2PCModule()
{
    StopMonitor();
}

// Adds one lock.
void CTavS2PCModule::Lock()
{
    ++locks_;
}

// Gives one lock back; the last one signals the monitor.
void CTavS2PCModule::Unlock()
{
    if (--locks_ == 0) {
        std::lock_guard<std::mutex> l(lock_);
        activity_ = true;
        signalled_ = true;
        cv_.notify_all();
    }
}

// Signals the shutdown event, as the last unlock does.
void CTavS2PCModule::Signal()
{
    std::lock_guard<std::mutex> l(lock_);
    signalled_ = true;
    cv_.notify_all();
}

// Starts the monitor; false when its thread cannot be made.
bool CTavS2PCModule::StartMonitor()
{
    try {
        monitor_ = std::thread([this] { Monitor(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Stops and joins the monitor.
void CTavS2PCModule::StopMonitor()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        stop_ = true;
        cv_.notify_all();
    }
    if (monitor_.joinable())
        monitor_.join();
}

// Waits for the shutdown event at most `ms` on the process's clock; true when it came.
bool CTavS2PCModule::WaitEvent(std::uint64_t ms)
{
    const std::uint64_t deadline = plat::tickMs() + ms;
    for (;;) {
        {
            std::lock_guard<std::mutex> l(lock_);
            if (stop_)
                return false;
            if (signalled_) {
                signalled_ = false;
                return true;
            }
        }
        const std::uint64_t now = plat::tickMs();
        if (now >= deadline)
            return false;
        plat::sleepMs(std::min<std::uint64_t>(50, deadline - now));
    }
}

// Ends the run once no object is left 5 seconds after the last one went.
void CTavS2PCModule::Monitor()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> l(lock_);
            cv_.wait(l, [this] { return signalled_ || stop_; });
            if (stop_)
                return;
            signalled_ = false;
        }
        // Wait again and again while the event keeps arriving within the time-out.
        for (;;) {
            {
                std::lock_guard<std::mutex> l(lock_);
                activity_ = false;
            }
            if (!WaitEvent(kTimeOutMs))
                break;
        }
        bool quiet;
        {
            std::lock_guard<std::mutex> l(lock_);
            if (stop_)
                return;
            quiet = !activity_ && locks_.load() == 0;
        }
        if (quiet) {
            quit_();
            return;
        }
    }
}
