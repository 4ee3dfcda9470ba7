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

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QVR_TSAN_MUTEX 1
#include <chrono>
#include <thread>
#endif
#endif

namespace plat {
namespace {

// Takes the mutex, waiting at most until `until` on CLOCK_MONOTONIC.
int timedLock(pthread_mutex_t* m, const struct timespec& until)
{
#ifdef QVR_TSAN_MUTEX
    // ThreadSanitizer does not see pthread_mutex_clocklock, nor an owner that ended holding it: it
    // sees trylock, so the wait tries every millisecond.
    for (;;) {
        int rc = pthread_mutex_trylock(m);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (rc != EBUSY || now.tv_sec > until.tv_sec ||
            (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
            return rc == EBUSY ? ETIMEDOUT : rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
#else
    return pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &until);
#endif
}

constexpr std::uint32_t kMagic = 0x514D5458; // set once the block is initialised

struct MutexState {
    std::uint32_t magic;
    std::uint32_t count; // acquisitions held by the owner thread
    pthread_mutex_t mutex;
};

// The thread id in the mutex word (the kernel clears it when the owner dies), 0 when free.
pid_t holderOf(MutexState* s)
{
    return static_cast<pid_t>(__atomic_load_n(&s->mutex.__data.__lock, __ATOMIC_ACQUIRE) & FUTEX_TID_MASK);
}

// The calling thread's id, asked of the system once a thread (and again in a forked child, whose
// thread has an id of its own).
thread_local pid_t t_tid = 0;
const int g_forgetTidInChild = pthread_atfork(nullptr, nullptr, [] { t_tid = 0; });

pid_t selfTid()
{
    (void)g_forgetTidInChild;
    if (t_tid == 0)
        t_tid = gettid();
    return t_tid;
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
    // Nobody else sees the block yet, so the try always takes it.
    if (lockIt && pthread_mutex_trylock(&s->mutex) == 0)
        s->count = 1;
    __atomic_store_n(&s->magic, kMagic, __ATOMIC_RELEASE);
}

// True once the block was fully initialised.
bool isReady(const void* p)
{
    return __atomic_load_n(&static_cast<const MutexState*>(p)->magic, __ATOMIC_ACQUIRE) == kMagic;
}

// True while a thread of this process holds the mutex: its robust list points into the mapping, so
// the mapping stays until the process ends.
bool heldHere(void* p)
{
    pid_t holder = holderOf(static_cast<MutexState*>(p));
    return holder != 0 && (holder == selfTid() || syscall(SYS_tgkill, getpid(), holder, 0) == 0);
}

} // namespace

// An unopened handle whose close keeps the mapping while the mutex is held here.
NamedMutex::NamedMutex() : NamedHandle('m', heldHere) {}

// Creates the object or opens the existing one of that name.
DWORD NamedMutex::create(std::wstring_view name, bool initialOwner)
{
    return openBlock(
        name, detail::OpenMode::createOrOpen, sizeof(MutexState),
        [initialOwner](void* p) { initState(p, initialOwner); }, isReady);
}

// Opens an existing object of that name.
DWORD NamedMutex::open(std::wstring_view name)
{
    return openBlock(
        name, detail::OpenMode::openExisting, sizeof(MutexState), [](void* p) { initState(p, false); },
        isReady);
}

// Waits for ownership; the owner thread just counts one more level.
MutexWait NamedMutex::wait(DWORD timeoutMs)
{
    auto* s = static_cast<MutexState*>(blockData());
    if (!s)
        return MutexWait::failed;
    if (holderOf(s) == selfTid()) {
        if (s->count == UINT32_MAX)
            return MutexWait::failed;
        ++s->count;
        return MutexWait::acquired;
    }
    // A free (or abandoned) mutex is taken without a wait.
    int rc = pthread_mutex_trylock(&s->mutex);
    bool over = rc != EBUSY || detail::waitSliced(timeoutMs, [&](std::uint32_t ms) {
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
            rc = timedLock(&s->mutex, until);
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
    auto* s = static_cast<MutexState*>(blockData());
    if (!s || holderOf(s) != selfTid() || s->count == 0)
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
