// Named objects shared between processes: mutex, event, semaphore and shared memory.
//
// A name is scoped to the user unless it starts with "Global\" (shared by all users); "Local\" is the
// user's scope too. QVR_OBJECT_NAMESPACE, when set, keeps a set of processes (a test) apart from all
// others. An empty name gives an unnamed object, shared only with children forked after it was made.
// An object lives while any process has it open; the last close removes it.
//
// Opening returns a Win32 error number: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (open of a name that does not
// exist), ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER, ...
#pragma once

#include "plat/types.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

namespace detail {

class SharedBlock;
enum class OpenMode;

// What every named-object handle has: its block, its name, closing, moving and the open sequence.
class NamedHandle {
public:
    NamedHandle(const NamedHandle&) = delete;
    NamedHandle& operator=(const NamedHandle&) = delete;

    // Closes this handle; the last close in the system removes the object.
    void close();

    bool isOpen() const;
    // Whether the name existed when this handle was made.
    bool alreadyExisted() const;
    const std::wstring& name() const { return name_; }

protected:
    // Tells from an open block whether its mapping must stay after the close.
    using KeepMapping = bool (*)(void* data);

    // An unopened handle for objects of one kind ('m', 'e', 's' or 'k').
    explicit NamedHandle(char kind, KeepMapping keepMapping = nullptr);
    ~NamedHandle();
    NamedHandle(NamedHandle&&) noexcept;
    // Closes this handle first, then takes the other one's object.
    NamedHandle& operator=(NamedHandle&&) noexcept;

    // Closes this handle, then creates or opens the block of that name (see SharedBlock::open).
    DWORD openBlock(std::wstring_view name, OpenMode mode, std::size_t size,
                    const std::function<void(void*)>& init, const std::function<bool(const void*)>& isReady);
    // The mapped block, or null when the handle is not open.
    void* blockData() const;
    // The size asked for at the open, 0 when the handle is not open.
    std::size_t blockSize() const;

private:
    std::unique_ptr<SharedBlock> block_;
    std::wstring name_;
    char kind_;
    KeepMapping keepMapping_;
};

} // namespace detail

// A time-out that never ends.
constexpr DWORD kInfinite = 0xFFFFFFFFu;

// How a wait for a mutex ended.
enum class MutexWait {
    acquired,
    timedOut,
    abandoned, // the holder (thread or process) ended while holding it; the caller owns it now
    failed,
};

// How a wait for an event or a semaphore ended.
enum class SignalWait {
    signaled,
    timedOut,
    failed,
};

// A mutex shared by name between processes. The owner thread may wait again; each wait needs a release.
// Closing a handle does not release an acquisition still held: the mutex is abandoned when the owner
// thread ends.
class NamedMutex : public detail::NamedHandle {
public:
    NamedMutex();

    // Creates the mutex or opens the one of that name. initialOwner makes the calling thread the owner
    // when the mutex is new (not when it existed).
    DWORD create(std::wstring_view name, bool initialOwner = false);
    // Opens an existing mutex; ERROR_FILE_NOT_FOUND when there is none of that name.
    DWORD open(std::wstring_view name);

    // Waits at most timeoutMs (kInfinite: without limit; 0: only tries).
    MutexWait wait(DWORD timeoutMs);
    // Releases one acquisition; false when the calling thread is not the owner.
    bool release();
};

// An event shared by name: manual reset (stays set until reset) or auto reset (one wait takes it).
class NamedEvent : public detail::NamedHandle {
public:
    NamedEvent() : NamedHandle('e') {}

    // Creates the event or opens the one of that name (whose kind and state then stay as they are).
    DWORD create(std::wstring_view name, bool manualReset, bool initialState);
    // Opens an existing event; ERROR_FILE_NOT_FOUND when there is none of that name.
    DWORD open(std::wstring_view name);

    // Sets the event: a manual-reset event releases every waiter, an auto-reset one a single waiter.
    bool set();
    // Clears the event.
    bool reset();
    // Waits at most timeoutMs until the event is set; an auto-reset event is cleared by the wait.
    SignalWait wait(DWORD timeoutMs);

private:
    friend int waitAny(std::initializer_list<NamedEvent*>, DWORD);
    friend bool waitAll(std::initializer_list<NamedEvent*>, DWORD);
};

// Waits at most timeoutMs until one of the events is set and takes it (an auto-reset event is cleared).
// Returns its index (the first when several are set), -1 on time-out, -2 when an event is not open.
int waitAny(std::initializer_list<NamedEvent*> events, DWORD timeoutMs);
// Waits at most timeoutMs until all the events are set together and takes them; false on time-out or
// when an event is not open.
bool waitAll(std::initializer_list<NamedEvent*> events, DWORD timeoutMs);

// A counting semaphore shared by name.
class NamedSemaphore : public detail::NamedHandle {
public:
    NamedSemaphore() : NamedHandle('s') {}

    // Creates the semaphore with a count (0 to maximum) and a maximum (at least 1), or opens the one of
    // that name (whose count and maximum stay as they are).
    DWORD create(std::wstring_view name, LONG initialCount, LONG maximumCount);
    // Opens an existing semaphore; ERROR_FILE_NOT_FOUND when there is none of that name.
    DWORD open(std::wstring_view name);

    // Adds n (at least 1) to the count; false, and the count unchanged, when that would pass the maximum.
    // The count before the release goes to previousCount when given.
    bool release(LONG n = 1, LONG* previousCount = nullptr);
    // Waits at most timeoutMs for a count above 0 and takes one.
    SignalWait wait(DWORD timeoutMs);
};

// A named block of memory mapped read-write; a new block is filled with zeros.
class SharedMemory : public detail::NamedHandle {
public:
    SharedMemory() : NamedHandle('k') {}

    // Creates a block of `size` bytes (at least 1) or opens the one of that name, which must be at least
    // that big (ERROR_INVALID_PARAMETER otherwise); size() is then `size`.
    DWORD create(std::wstring_view name, std::size_t size);
    // Opens an existing block; size 0 maps all of it. ERROR_FILE_NOT_FOUND when there is none.
    DWORD open(std::wstring_view name, std::size_t size = 0);

    void* data() const { return blockData(); }
    std::size_t size() const { return blockSize(); }
};

// Where the object of a suite object name of one kind lives ('m' mutex, 'e' event, 's' semaphore,
// 'k' shared memory): a POSIX shared memory name for a "Global\\" name, else a file of the user's
// private folder (plat::userPrivateDir()); empty for an empty name or without that folder.
std::string namedObjectPath(char kind, std::wstring_view name);

} // namespace plat
