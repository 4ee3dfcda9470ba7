// The suite's singleton pattern: test the pointer, take the singleton's own lock, test again,
// create and store, release the lock.
#pragma once

#include <atomic>

#include "common/CriticalSectionLock.h"

template <class T> class Singleton {
public:
    // The process-wide instance, created on first call.
    static T* Instance()
    {
        T* p = instance_.load(std::memory_order_acquire);
        if (p == nullptr) {
            CriticalSectionLock lock(section_);
            p = instance_.load(std::memory_order_relaxed);
            if (p == nullptr) {
                p = new T();
                instance_.store(p, std::memory_order_release);
            }
        }
        return p;
    }

    // Deletes the instance; the next Instance() creates a new one.
    static void DestroyInstance()
    {
        CriticalSectionLock lock(section_);
        delete instance_.exchange(nullptr, std::memory_order_acq_rel);
    }

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline CriticalSection section_;
};
