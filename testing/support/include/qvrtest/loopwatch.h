// Whether a thread's Qt loop waited on something: the longest it went without serving a 5 ms timer,
// counting only the time the thread was blocked (a wait on a peer, a lock, a sleep). The time it ran,
// or waited runnable for a processor, is left out: a loaded machine delays the ticks of a loop that
// waits on nothing.
#pragma once

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>

namespace qvrtest {

// The time the calling thread was blocked between two marks; made and marked on that thread.
class BlockedTime {
public:
    BlockedTime() { Mark(); }
    // The blocked time since the last mark, which moves to now. Where the kernel does not tell a
    // thread's run and run-queue times, all of the time counts.
    std::chrono::milliseconds Mark()
    {
        const auto now = std::chrono::steady_clock::now();
        std::uint64_t run = 0, waited = 0;
        const bool known = Read(run, waited);
        std::int64_t blocked = std::chrono::duration_cast<std::chrono::nanoseconds>(now - at_).count();
        if (known && known_)
            blocked -= static_cast<std::int64_t>((run - run_) + (waited - waited_));
        at_ = now;
        run_ = run;
        waited_ = waited;
        known_ = known;
        return std::chrono::milliseconds(std::max<std::int64_t>(0, blocked / 1000000));
    }

private:
    // The thread's time on a processor and in the run queue, in nanoseconds.
    static bool Read(std::uint64_t& run, std::uint64_t& waited)
    {
        std::ifstream in("/proc/thread-self/schedstat");
        return static_cast<bool>(in >> run >> waited);
    }

    std::chrono::steady_clock::time_point at_;
    std::uint64_t run_ = 0;
    std::uint64_t waited_ = 0;
    bool known_ = false;
};

// The longest blocked time between two ticks of a 5 ms timer of the loop of the thread that makes it.
class LoopWatch {
public:
    LoopWatch()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, blocked_.Mark()); });
        timer_.start();
    }
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;
    // The longest so far, the time since the last tick included.
    std::chrono::milliseconds Longest()
    {
        longest_ = std::max(longest_, blocked_.Mark());
        return longest_;
    }
    // Leaves out the time since the last tick (the test's own work, a screenshot).
    void Skip() { blocked_.Mark(); }

private:
    QTimer timer_;
    BlockedTime blocked_;
    std::chrono::milliseconds longest_{0};
};

} // namespace qvrtest
