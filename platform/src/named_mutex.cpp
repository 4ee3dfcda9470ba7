// NamedMutex: a robust, process-shared pthread mutex in a named shared block. The owner's recursion
// count lives beside it; only the owner touches it.
#include "plat/named.h"

#include "named_block.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr std::uint32_t kMagic = 0x514D5458; // set once the block is initialised

struct MutexState {
    std::uint32_t magic;
    std::uint32_t count; // acquisitions held by the owner thread
    pthread_mutex_t mutex;
};

// The block of an open handle, else null.
MutexState* stateOf(const std::unique_ptr<detail::SharedBlock>& b)
{
    return b && b->isOpen() ? static_cast<MutexState*>(b->data()) : nullptr;
}

// The thread id in the mutex word (the kernel clears it when the owner dies), 0 when free.
pid_t holderOf(MutexState* s)
{
    return static_cast<pid_t>(__atomic_load_n(&s->mutex.__data.__lock, __ATOMIC_ACQUIRE) & FUTEX_TID_MASK);
}

// Initialises a new block: an error-checking robust mutex, optionally taken by the calling thread.
void initState(void* p, bool lockIt)
{
    auto* s = static_cast<MutexState*>(p);
    __atomic_store_n(&s->magic, 0, __ATOMIC_RELEASE);
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&s->mutex, &a);
    pthread_mutexattr_destroy(&a);
    s->count = 0;
    if (lockIt && pthread_mutex_lock(&s->mutex) == 0)
        s->count = 1;
    __atomic_store_n(&s->magic, kMagic, __ATOMIC_RELEASE);
}

// True once the block was fully initialised.
bool isReady(const void* p)
{
    return __atomic_load_n(&static_cast<const MutexState*>(p)->magic, __ATOMIC_ACQUIRE) == kMagic;
}

} // namespace

// An unopened handle.
NamedMutex::NamedMutex() : block_(std::make_unique<detail::SharedBlock>()) {}
// Closes the handle.
NamedMutex::~NamedMutex()
{
    close();
}
// Moves a handle.
NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;

// Moves a handle; the handle moved into is closed first.
NamedMutex& NamedMutex::operator=(NamedMutex&& o) noexcept
{
    if (this != &o) {
        close();
        block_ = std::move(o.block_);
        name_ = std::move(o.name_);
    }
    return *this;
}

// Creates the object or opens the existing one of that name.
DWORD NamedMutex::create(std::wstring_view name, bool initialOwner)
{
    close();
    if (!block_)
        block_ = std::make_unique<detail::SharedBlock>();
    DWORD err = block_->open(
        detail::posixName('m', name), detail::OpenMode::createOrOpen, sizeof(MutexState),
        [initialOwner](void* p) { initState(p, initialOwner); }, isReady);
    if (err == ERROR_SUCCESS)
        name_ = name;
    return err;
}

// Opens an existing object of that name.
DWORD NamedMutex::open(std::wstring_view name)
{
    close();
    if (name.empty())
        return ERROR_INVALID_PARAMETER;
    if (!block_)
        block_ = std::make_unique<detail::SharedBlock>();
    DWORD err = block_->open(
        detail::posixName('m', name), detail::OpenMode::openExisting, sizeof(MutexState),
        [](void* p) { initState(p, false); }, isReady);
    if (err == ERROR_SUCCESS)
        name_ = name;
    return err;
}

// Closes the handle; the last close in the system removes the object.
void NamedMutex::close()
{
    MutexState* s = stateOf(block_);
    if (!s)
        return;
    // While a thread of this process holds the mutex its robust list points into the mapping, so the
    // mapping stays until the process ends.
    pid_t holder = holderOf(s);
    bool heldHere = holder != 0 && (holder == gettid() || syscall(SYS_tgkill, getpid(), holder, 0) == 0);
    block_->close(heldHere);
    name_.clear();
}

// Whether the handle is open.
bool NamedMutex::isOpen() const
{
    return stateOf(block_) != nullptr;
}
// Whether the name existed when the handle was made.
bool NamedMutex::alreadyExisted() const
{
    return isOpen() && block_->alreadyExisted();
}

// Waits for ownership; the owner thread just counts one more level.
MutexWait NamedMutex::wait(DWORD timeoutMs)
{
    MutexState* s = stateOf(block_);
    if (!s)
        return MutexWait::failed;
    if (holderOf(s) == gettid()) {
        if (s->count == UINT32_MAX)
            return MutexWait::failed;
        ++s->count;
        return MutexWait::acquired;
    }
    int rc = 0;
    bool over = detail::waitSliced(timeoutMs, [&](std::uint32_t ms) {
        if (ms == 0) {
            rc = pthread_mutex_trylock(&s->mutex);
        } else {
            struct timespec until;
            clock_gettime(CLOCK_MONOTONIC, &until);
            until.tv_sec += ms / 1000;
            until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
            if (until.tv_nsec >= 1000000000L) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000L;
            }
            rc = pthread_mutex_clocklock(&s->mutex, CLOCK_MONOTONIC, &until);
        }
        return rc != EBUSY && rc != ETIMEDOUT && rc != EINTR;
    });
    if (!over)
        return MutexWait::timedOut;
    if (rc == 0) {
        s->count = 1;
        return MutexWait::acquired;
    }
    if (rc == EOWNERDEAD) {
        // The holder died: the mutex is ours, made consistent again for the next users.
        pthread_mutex_consistent(&s->mutex);
        s->count = 1;
        return MutexWait::abandoned;
    }
    return MutexWait::failed;
}

// Releases one level of ownership.
bool NamedMutex::release()
{
    MutexState* s = stateOf(block_);
    if (!s || holderOf(s) != gettid() || s->count == 0)
        return false;
    if (--s->count > 0)
        return true;
    if (pthread_mutex_unlock(&s->mutex) != 0) {
        s->count = 1;
        return false;
    }
    return true;
}

} // namespace plat
