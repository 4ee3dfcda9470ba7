// NamedSemaphore: a count and its maximum in a named shared block, waited on with a futex.
#include "plat/named.h"

#include "named_block.h"

#include <cstdint>

namespace plat {
namespace {

constexpr std::uint32_t kMagic = 0x51534D50;

struct SemaphoreState {
    std::uint32_t magic;
    std::uint32_t maximum;
    std::uint32_t count;
};

// True once the block was fully initialised.
bool isReady(const void* p)
{
    return __atomic_load_n(&static_cast<const SemaphoreState*>(p)->magic, __ATOMIC_ACQUIRE) == kMagic;
}

// Fills a new block with a count and a maximum.
void initState(void* p, LONG count, LONG maximum)
{
    auto* s = static_cast<SemaphoreState*>(p);
    s->maximum = static_cast<std::uint32_t>(maximum);
    s->count = static_cast<std::uint32_t>(count);
    __atomic_store_n(&s->magic, kMagic, __ATOMIC_RELEASE);
}

// Takes one from the count when it is above 0.
bool take(SemaphoreState* s)
{
    std::uint32_t c = __atomic_load_n(&s->count, __ATOMIC_ACQUIRE);
    while (c > 0) {
        if (__atomic_compare_exchange_n(&s->count, &c, c - 1, true, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return true;
    }
    return false;
}

} // namespace

// Creates the object or opens the existing one of that name.
DWORD NamedSemaphore::create(std::wstring_view name, LONG initialCount, LONG maximumCount)
{
    close();
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount)
        return ERROR_INVALID_PARAMETER;
    return openBlock(
        name, detail::OpenMode::createOrOpen, sizeof(SemaphoreState),
        [=](void* p) { initState(p, initialCount, maximumCount); }, isReady);
}

// Opens an existing object of that name.
DWORD NamedSemaphore::open(std::wstring_view name)
{
    // A block whose creator died before finishing it becomes a semaphore of count 0 and maximum 1.
    return openBlock(
        name, detail::OpenMode::openExisting, sizeof(SemaphoreState), [](void* p) { initState(p, 0, 1); },
        isReady);
}

// Adds to the count unless that passes the maximum, and wakes the waiters.
bool NamedSemaphore::release(LONG n, LONG* previousCount)
{
    auto* s = static_cast<SemaphoreState*>(blockData());
    if (!s || n < 1)
        return false;
    std::uint32_t c = __atomic_load_n(&s->count, __ATOMIC_ACQUIRE);
    for (;;) {
        if (static_cast<std::uint64_t>(c) + static_cast<std::uint64_t>(n) > s->maximum)
            return false;
        if (__atomic_compare_exchange_n(&s->count, &c, c + static_cast<std::uint32_t>(n), true,
                                        __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            break;
    }
    if (previousCount)
        *previousCount = static_cast<LONG>(c);
    detail::futexWakeAll(&s->count);
    return true;
}

// Waits until the object is signalled or the time runs out.
SignalWait NamedSemaphore::wait(DWORD timeoutMs)
{
    auto* s = static_cast<SemaphoreState*>(blockData());
    if (!s)
        return SignalWait::failed;
    return detail::waitForTake(timeoutMs, &s->count, [s] { return take(s); });
}

} // namespace plat
