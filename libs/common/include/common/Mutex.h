// A named mutex that counts the acquisitions of its owner thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include <plat/named.h>

class Mutex {
public:
    // Creates or opens the named mutex; raises Win32Exception when that fails.
    Mutex(bool initialOwner, const std::wstring& name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits up to timeout ms; true when acquired (an abandoned mutex counts as acquired).
    bool Lock(std::uint32_t timeout);
    // Releases one acquisition of the owner thread; other threads change nothing.
    void Unlock();

    const std::wstring& GetName() const { return name_; }
    std::uint32_t GetCount() const;
    std::uint32_t GetOwner() const;

    // The calling thread's identifier as the owner field holds it.
    static std::uint32_t CurrentThreadId();

private:
    plat::NamedMutex createMutex(const void* security, bool initialOwner, const std::wstring& name);

    plat::NamedMutex handle_;
    std::wstring name_;
    std::uint32_t count_ = 0;
    std::uint32_t owner_ = 0;
    mutable std::mutex state_; // guards count_ and owner_
};
