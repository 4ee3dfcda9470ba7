// NamedEvent: a state word in a named shared block, waited on with a futex. A waiter that dies leaves
// nothing behind that the others depend on.
#include "plat/named.h"

#include "named_block.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace plat {
namespace {

constexpr std::uint32_t kMagic = 0x51455654;

struct EventState {
    std::uint32_t magic;
    std::uint32_t manual; // 1: manual reset
    std::uint32_t state;  // 1: set
};

// True once the block was fully initialised.
bool isReady(const void* p)
{
    return __atomic_load_n(&static_cast<const EventState*>(p)->magic, __ATOMIC_ACQUIRE) == kMagic;
}

// Fills a new block with the kind and the state.
void initState(void* p, bool manualReset, bool set)
{
    auto* s = static_cast<EventState*>(p);
    s->manual = manualReset ? 1 : 0;
    s->state = set ? 1 : 0;
    __atomic_store_n(&s->magic, kMagic, __ATOMIC_RELEASE);
}

// Takes the event when it is set: an auto-reset event is cleared by the one who takes it.
bool take(EventState* s)
{
    if (s->manual)
        return __atomic_load_n(&s->state, __ATOMIC_ACQUIRE) == 1;
    std::uint32_t one = 1;
    return __atomic_compare_exchange_n(&s->state, &one, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

} // namespace

// Creates the object or opens the existing one of that name.
DWORD NamedEvent::create(std::wstring_view name, bool manualReset, bool initialState)
{
    return openBlock(
        name, detail::OpenMode::createOrOpen, sizeof(EventState),
        [=](void* p) { initState(p, manualReset, initialState); }, isReady);
}

// Opens an existing object of that name.
DWORD NamedEvent::open(std::wstring_view name)
{
    // A block whose creator died before finishing it becomes a non-signalled auto-reset event.
    return openBlock(
        name, detail::OpenMode::openExisting, sizeof(EventState), [](void* p) { initState(p, false, false); },
        isReady);
}

// Sets the event and wakes its waiters.
bool NamedEvent::set()
{
    auto* s = static_cast<EventState*>(blockData());
    if (!s)
        return false;
    __atomic_store_n(&s->state, 1, __ATOMIC_RELEASE);
    // Every waiter wakes; for an auto-reset event only the first to take it returns signalled.
    detail::futexWakeAll(&s->state);
    return true;
}

// Clears the event.
bool NamedEvent::reset()
{
    auto* s = static_cast<EventState*>(blockData());
    if (!s)
        return false;
    __atomic_store_n(&s->state, 0, __ATOMIC_RELEASE);
    return true;
}

// Waits until the object is signalled or the time runs out.
SignalWait NamedEvent::wait(DWORD timeoutMs)
{
    auto* s = static_cast<EventState*>(blockData());
    if (!s)
        return SignalWait::failed;
    return detail::waitForTake(timeoutMs, &s->state, [s] { return take(s); });
}

namespace {

// Runs check until it reports true or ms real milliseconds passed, looking every 2 ms.
bool pollFor(std::uint32_t ms, const std::function<bool()>& check)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (check())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(2)));
    }
}

// The blocks of the events, or an empty list when one is not open.
std::vector<EventState*> statesOf(std::initializer_list<NamedEvent*> events,
                                  const std::function<EventState*(NamedEvent*)>& get)
{
    std::vector<EventState*> states;
    for (NamedEvent* e : events) {
        EventState* s = e ? get(e) : nullptr;
        if (!s)
            return {};
        states.push_back(s);
    }
    return states;
}

} // namespace

// Waits for the first of several events.
int waitAny(std::initializer_list<NamedEvent*> events, DWORD timeoutMs)
{
    auto states = statesOf(events, [](NamedEvent* e) { return static_cast<EventState*>(e->blockData()); });
    if (states.empty())
        return -2;
    int index = -1;
    auto check = [&] {
        for (std::size_t i = 0; i < states.size(); ++i)
            if (take(states[i])) {
                index = static_cast<int>(i);
                return true;
            }
        return false;
    };
    detail::waitSliced(timeoutMs, [&](std::uint32_t ms) { return pollFor(ms, check); });
    return index;
}

// Waits until several events are all set, then takes them.
bool waitAll(std::initializer_list<NamedEvent*> events, DWORD timeoutMs)
{
    auto states = statesOf(events, [](NamedEvent* e) { return static_cast<EventState*>(e->blockData()); });
    if (states.empty())
        return false;
    auto check = [&] {
        for (EventState* s : states)
            if (__atomic_load_n(&s->state, __ATOMIC_ACQUIRE) != 1)
                return false;
        // Take them all; when another waiter took one meanwhile, give back what was taken.
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (!take(states[i])) {
                for (std::size_t j = 0; j < i; ++j)
                    if (!states[j]->manual) {
                        __atomic_store_n(&states[j]->state, 1, __ATOMIC_RELEASE);
                        detail::futexWakeAll(&states[j]->state);
                    }
                return false;
            }
        }
        return true;
    };
    return detail::waitSliced(timeoutMs, [&](std::uint32_t ms) { return pollFor(ms, check); });
}

} // namespace plat
