// A thread of the fax tray's own that asks the spooler, one question after the other in the order
// they were handed to it, so that no window waits on the spooler.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace faxbeacon {

class SpoolerThread {
public:
    SpoolerThread() = default;
    ~SpoolerThread() { Stop(); }
    SpoolerThread(const SpoolerThread&) = delete;
    SpoolerThread& operator=(const SpoolerThread&) = delete;

    // Runs the question on the thread after those handed over before it (the thread starts with the
    // first); false once stopped.
    bool Ask(std::function<void()> question);
    // A question waits or runs.
    bool Busy() const;
    // Drops the questions not yet begun, lets the one in flight end (within the spooler's own
    // time-out) and joins the thread; no question runs after it.
    void Stop();

private:
    void Run();

    mutable std::mutex lock_;
    std::condition_variable asked_;
    std::deque<std::function<void()>> questions_;
    bool running_ = false;
    bool stopped_ = false;
    std::thread thread_;
};

} // namespace faxbeacon
