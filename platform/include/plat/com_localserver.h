// The module of a program that serves classes to other processes: the count of its live objects'
// locks and the shutdown monitor that ends the run once the last lock went and no new activity came
// for kTimeOutMs (on the process's clock). After the run the program pauses kPauseMs before it ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "plat/types.h"

namespace plat::com {

// The registration switches of such a program's command line: tokens after "-" or "/" anywhere in
// it, compared without case up to the next blank, tab or end; the first that matches decides.
enum class ServerSwitch { None, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser };
ServerSwitch parseServerSwitch(std::wstring_view commandLine);
// The exit code of a run's result: its low byte, and for a failure 255 where that byte is 0, so a
// failure never reads as success.
int exitCodeOf(HRESULT hr);

class LocalServerModule {
public:
    static constexpr std::uint64_t kTimeOutMs = 5000;
    static constexpr std::uint64_t kPauseMs = 1000;

    // `quit` ends the run's message loop (called on the monitor's thread).
    explicit LocalServerModule(std::function<void()> quit);
    virtual ~LocalServerModule();
    LocalServerModule(const LocalServerModule&) = delete;
    LocalServerModule& operator=(const LocalServerModule&) = delete;

    void Lock();
    // Gives one lock back; the last one signals the monitor.
    void Unlock();
    long GetLockCount() const { return locks_.load(); }
    // Starts the monitor; false when its thread cannot be made.
    bool StartMonitor();
    // Stops and joins the monitor.
    void StopMonitor();
    // Signals the shutdown event, as the last unlock does (a run whose first call never comes ends
    // like one whose last object went).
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

} // namespace plat::com
