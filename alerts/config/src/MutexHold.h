// Holds a named Mutex for a scope when it is obtained within the wait.
#pragma once

#include <cstdint>

#include "common/Mutex.h"

class MutexHold {
public:
    // Waits for the mutex at most `waitMs`.
    MutexHold(Mutex& mutex, std::uint32_t waitMs) : mutex_(mutex), held_(mutex.Lock(waitMs)) {}
    // Releases it when it was obtained.
    ~MutexHold()
    {
        if (held_)
            mutex_.Unlock();
    }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

    // Whether it was obtained.
    bool ok() const { return held_; }

private:
    Mutex& mutex_;
    bool held_;
};
