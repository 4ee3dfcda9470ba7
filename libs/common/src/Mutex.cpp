#include "common/Mutex.h"

#include "common/Win32Exception.h"

#include <plat/thread.h>

// Stores the name and creates or opens the mutex.
Mutex::Mutex(bool initialOwner, const std::wstring& name) : name_(name)
{
    handle_ = createMutex(nullptr, initialOwner, name);
}

// Closes the handle; a counted acquisition is left for the system to abandon.
Mutex::~Mutex() = default;

// The kernel's identifier of the calling thread.
std::uint32_t Mutex::CurrentThreadId()
{
    return plat::currentThreadId();
}

// Creates or opens the named mutex; the caller owns it when it asked to and the mutex is new.
plat::NamedMutex Mutex::createMutex(const void* /*security*/, bool initialOwner, const std::wstring& name)
{
    plat::NamedMutex m;
    DWORD err = m.create(name, initialOwner);
    if (err != ERROR_SUCCESS)
        QVR_RAISE(Win32Exception, L"Mutex::createMutex() CreateMutex failed", static_cast<std::int32_t>(err));
    if (initialOwner && !m.alreadyExisted()) {
        std::lock_guard<std::mutex> lock(state_);
        owner_ = CurrentThreadId();
        count_ = 1;
    }
    return m;
}

// Waits for the mutex; on success the calling thread is the owner and the count grows by one.
bool Mutex::Lock(std::uint32_t timeout)
{
    if (timeout == 0)
        return false;
    plat::MutexWait r = handle_.wait(timeout);
    if (r != plat::MutexWait::acquired && r != plat::MutexWait::abandoned)
        return false;
    std::lock_guard<std::mutex> lock(state_);
    // The acquisitions of a holder that ended are gone with it.
    if (r == plat::MutexWait::abandoned)
        count_ = 0;
    owner_ = CurrentThreadId();
    ++count_;
    return true;
}

// Releases one counted acquisition when called by the owner thread.
void Mutex::Unlock()
{
    std::lock_guard<std::mutex> lock(state_);
    if (count_ == 0 || owner_ != CurrentThreadId())
        return;
    if (!handle_.release())
        return;
    if (--count_ == 0)
        owner_ = 0;
}

// Acquisitions counted and not yet released.
std::uint32_t Mutex::GetCount() const
{
    std::lock_guard<std::mutex> lock(state_);
    return count_;
}

// The thread that holds the counted acquisitions (0 when none).
std::uint32_t Mutex::GetOwner() const
{
    std::lock_guard<std::mutex> lock(state_);
    return owner_;
}
