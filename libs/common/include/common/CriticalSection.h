// An in-process critical section, re-entrant for the thread that holds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    ~CriticalSection() = default;

    void Enter();
    void Leave();

    // Entries currently held through this object.
    std::int32_t GetCount() const { return count_.load(); }

private:
    std::recursive_mutex section_;
    std::atomic<std::int32_t> count_{0};
};
