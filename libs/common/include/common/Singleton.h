// The suite's singleton pattern: test the pointer, take the singleton's own lock, test again,
// create and store, release the lock.
//
// Shut-down order: a singleton goes only after every thread that may still use it has been
// joined. A thread that can run while the singleton goes (a worker not yet joined, a callback)
// holds a Singleton<T>::Use for each use instead of keeping the raw pointer: DestroyInstance()
// clears the pointer at once, so later uses find none, then waits for the uses still held
// before it deletes the instance. A use is short (one call); a thread that holds one cannot
// destroy the instance (DestroyInstance() refuses rather than wait for itself).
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

    // A hold on the instance (null when there is none) that keeps it alive while the hold lives.
    class Use {
    public:
        // Takes the hold, then reads the pointer, so a destroy that cleared it first is not waited for.
        Use()
        {
            users_.fetch_add(1, std::memory_order_seq_cst);
            ++heldHere_;
            p_ = instance_.load(std::memory_order_seq_cst);
        }
        // Lets a waiting destroy go on once the last hold ends.
        ~Use()
        {
            --heldHere_;
            if (users_.fetch_sub(1, std::memory_order_seq_cst) == 1)
                users_.notify_all();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        // The instance, or null.
        T* get() const { return p_; }
        // The instance; only when get() is not null.
        T* operator->() const { return p_; }
        // Whether there is an instance.
        explicit operator bool() const { return p_ != nullptr; }

    private:
        T* p_;
    };

    // Clears the pointer, waits for the uses still held, then deletes the instance; the next
    // Instance() creates a new one. False (nothing done) when the calling thread holds a use.
    static bool DestroyInstance()
    {
        if (heldHere_ > 0)
            return false;
        T* p = nullptr;
        {
            CriticalSectionLock lock(section_);
            p = instance_.exchange(nullptr, std::memory_order_seq_cst);
        }
        for (int n = users_.load(std::memory_order_seq_cst); n != 0;
             n = users_.load(std::memory_order_seq_cst))
            users_.wait(n, std::memory_order_seq_cst);
        delete p;
        return true;
    }

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::atomic<int> users_{0};
    static inline thread_local int heldHere_ = 0;
    static inline CriticalSection section_;
};
