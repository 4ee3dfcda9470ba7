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

// The block of an open handle, else null.
EventState* stateOf(const std::unique_ptr<detail::SharedBlock>& b)
{
    return b && b->isOpen() ? static_cast<EventState*>(b->data()) : nullptr;
}

// True once the block was fully initialised.
bool isReady(const void* p)
{
    return __atomic_load_n(&static_cast<const EventState*>(p)->magic, __ATOMIC_ACQUIRE) == kMagic;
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

// An unopened handle.
NamedEvent::NamedEvent() : block_(std::make_unique<detail::SharedBlock>()) {}
// Closes the handle.
NamedEvent::~NamedEvent()
{
    close();
}
// Moves a handle.
NamedEvent::NamedEvent(NamedEvent&&) noexcept = default;

// Moves a handle; the handle moved into is closed first.
NamedEvent& NamedEvent::operator=(NamedEvent&& o) noexcept
{
    if (this != &o) {
        close();
        block_ = std::move(o.block_);
        name_ = std::move(o.name_);
    }
    return *this;
}

// Creates the object or opens the existing one of that name.
DWORD NamedEvent::create(std::wstring_view name, bool manualReset, bool initialState)
{
    close();
    if (!block_)
        block_ = std::make_unique<detail::SharedBlock>();
    DWORD err = block_->open(
        detail::posixName('e', name), detail::OpenMode::createOrOpen, sizeof(EventState),
        [=](void* p) {
            auto* s = static_cast<EventState*>(p);
            s->manual = manualReset ? 1 : 0;
            s->state = initialState ? 1 : 0;
            __atomic_store_n(&s->magic, kMagic, __ATOMIC_RELEASE);
        },
        isReady);
    if (err == ERROR_SUCCESS)
        name_ = name;
    return err;
}

// Opens an existing object of that name.
DWORD NamedEvent::open(std::wstring_view name)
{
    close();
    if (name.empty())
        return ERROR_INVALID_PARAMETER;
    if (!block_)
        block_ = std::make_unique<detail::SharedBlock>();
    // A block whose creator died before finishing it becomes a non-signalled auto-reset event.
    DWORD err = block_->open(
        detail::posixName('e', name), detail::OpenMode::openExisting, sizeof(EventState),
        [](void* p) {
            auto* s = static_cast<EventState*>(p);
            s->manual = 0;
            s->state = 0;
            __atomic_store_n(&s->magic, kMagic, __ATOMIC_RELEASE);
        },
        isReady);
    if (err == ERROR_SUCCESS)
        name_ = name;
    return err;
}

// Closes the handle; the last close in the system removes the object.
void NamedEvent::close()
{
    if (block_)
        block_->close();
    name_.clear();
}

// Whether the handle is open.
bool NamedEvent::isOpen() const
{
    return stateOf(block_) != nullptr;
}
// Whether the name existed when the handle was made.
bool NamedEvent::alreadyExisted() const
{
    return isOpen() && block_->alreadyExisted();
}

// Sets the event and wakes its waiters.
bool NamedEvent::set()
{
    EventState* s = stateOf(block_);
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
    EventState* s = stateOf(block_);
    if (!s)
        return false;
    __atomic_store_n(&s->state, 0, __ATOMIC_RELEASE);
    return true;
}

// Waits until the object is signalled or the time runs out.
SignalWait NamedEvent::wait(DWORD timeoutMs)
{
    EventState* s = stateOf(block_);
    if (!s)
        return SignalWait::failed;
    bool over = detail::waitSliced(timeoutMs, [s](std::uint32_t ms) {
        if (take(s))
            return true;
        if (ms > 0)
            detail::futexWait(&s->state, 0, ms);
        return take(s);
    });
    return over ? SignalWait::signaled : SignalWait::timedOut;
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
    auto states = statesOf(events, [](NamedEvent* e) { return stateOf(e->block_); });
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
    auto states = statesOf(events, [](NamedEvent* e) { return stateOf(e->block_); });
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
