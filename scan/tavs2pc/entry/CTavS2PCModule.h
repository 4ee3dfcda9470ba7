// The scan-to-PC program's module: the lock count of its live objects and the shutdown monitor
// that ends the run 5 seconds (on the process's clock) after the last object went.
#pragma once

#include "ModuleLock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CTavS2PCModule : public s2pc::ModuleLocks {
public:
    static constexpr std::uint64_t kTimeOutMs = 5000;
    static constexpr std::uint64_t kPauseMs = 1000;

    // `quit` ends the run's message loop (called on the monitor's thread).
    explicit CTavS2PCModule(std::function<void()> quit);
    ~CTavS2PCModule() override;

    void Lock() override;
    void Unlock() override;
    long GetLockCount() const { return locks_.load(); }
    // Starts the monitor; false when its thread cannot be made.
    bool StartMonitor();
    // Stops and joins the monitor.
    void StopMonitor();
    // Signals the shutdown event, as the last unlock does.
    void Signal();

private:
    void Monitor();
    // Waits for the shutdown event at most `ms` on the process's clock; true when it came.
    bool WaitEvent(std::uint64_t ms);

    std::function<void()> quit_;
    std::atomic<long> locks_{0};
    std::mutex lock_;
    std::condition_variable cv_;
    bool signalled_ = false;
    bool activity_ = false;
    bool stop_ = false;
    std::thread monitor_;
};
