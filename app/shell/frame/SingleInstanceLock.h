// The per-user single-instance lock: an exclusive flock on a file of that name in the runtime folder.
#pragma once

#include <filesystem>
#include <string>

class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Tries for at most timeoutMs to take the lock of that name; false when another process holds it
    // or the file cannot be opened.
    bool Acquire(const std::wstring& name, int timeoutMs);
    // Releases the lock; the file stays for the next instance.
    void Release();
    bool IsOwned() const { return fd_ >= 0; }

    // The lock name of a program run by a user: its path with "/" and "\" made "_", then "_", the user
    // and "_mutex", all lower-cased.
    static std::wstring MutexName(const std::filesystem::path& program, const std::wstring& user);

private:
    int fd_ = -1;
};
