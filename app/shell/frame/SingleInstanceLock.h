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
    // or the lock cannot be made (Failure() then says why: no other instance is known to run).
    bool Acquire(const std::wstring& name, int timeoutMs);
    // Why the last Acquire could not make the lock; empty when it was taken or held by another.
    const std::string& Failure() const { return failure_; }
    // Releases the lock; the file stays for the next instance.
    void Release();
    bool IsOwned() const { return fd_ >= 0; }

    // The lock name of a program run by a user: its path with "/" and "\" made "_", then "_", the user
    // and "_mutex", all lower-cased.
    static std::wstring MutexName(const std::filesystem::path& program, const std::wstring& user);

private:
    int fd_ = -1;
    std::string failure_;
};
