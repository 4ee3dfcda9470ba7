// The spooler companion's module: the count of its locks (its live objects and the application's
// own lock) and the quit that ends its message loop, posted to the main thread.
#pragma once

#include <atomic>
#include <functional>

class CTandryModule {
public:
    // The program's one module.
    static CTandryModule& Instance();

    void Lock() { ++locks_; }
    void Unlock() { --locks_; }
    long GetLockCount() const { return locks_.load(); }
    // What ends the message loop; none outside the server's run.
    void SetQuit(std::function<void()> quit) { quit_ = std::move(quit); }
    // Asks the main thread's loop to end (a queued quit); nothing without a loop.
    void PostQuit();

private:
    std::atomic<long> locks_{0};
    std::function<void()> quit_;
};
