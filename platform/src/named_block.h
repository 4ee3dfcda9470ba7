// The shared part of the named objects: one block of shared memory per name, created or opened
// safely by concurrent processes and unlinked when its last user closes it.
#pragma once

#include "plat/named.h"
#include "plat/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat::detail {

// How an object is opened.
enum class OpenMode { createOrOpen, openExisting };

// Where the object of a suite object name lives, and whether other users share it: a POSIX shared
// memory name when they do, else a file path in the user's runtime folder.
struct PosixName {
    std::string path; // empty for an unnamed object
    bool global = false;
    DWORD error = 0; // the user's runtime folder could not be had
};

// One open of a named (or unnamed) block. All opens of one block in a process share one mapping, so
// process-shared pthread objects inside it always have the same address in this process.
class SharedBlock {
public:
    SharedBlock() = default;
    ~SharedBlock() { close(); }
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    SharedBlock(SharedBlock&& o) noexcept { swap(o); }
    SharedBlock& operator=(SharedBlock&& o) noexcept
    {
        if (this != &o) {
            close();
            swap(o);
        }
        return *this;
    }

    // Opens the block of the given POSIX name (empty: a new unnamed block shared only with forked
    // children). A block that is new, or whose creator died before it finished, is sized to `size` and
    // handed to `init` while no other process can open it; `isReady` tells whether an existing block was
    // finished. `size` 0 with openExisting takes the block's own size. Returns a Win32 error number.
    DWORD open(const PosixName& name, OpenMode mode, std::size_t size, const std::function<void(void*)>& init,
               const std::function<bool(const void*)>& isReady);
    // Ends this open; the last open of a block in the system unlinks its name. With keepMapping the
    // memory stays mapped in this process (a thread of it still holds a robust mutex inside).
    void close(bool keepMapping = false);

    bool isOpen() const { return addr_ != nullptr; }
    void* data() const { return addr_; }
    std::size_t size() const { return size_; }
    bool alreadyExisted() const { return existed_; }

private:
    void swap(SharedBlock& o) noexcept;

    void* addr_ = nullptr;
    std::size_t size_ = 0;
    bool existed_ = false;
    bool unnamed_ = false;
    std::size_t mapSize_ = 0;
    std::string name_;
    bool global_ = false;
};

// The POSIX name for a suite object name of one kind ('m' mutex, 'e' event, 's' semaphore, 'k' shared
// memory).
PosixName posixName(char kind, std::wstring_view name);

// The Win32 error number closest to an errno value.
DWORD win32FromErrno(int e);

// Runs a bounded wait in slices. `attempt(ms)` waits at most ms real milliseconds (0: just tries) and
// returns true when the wait is over. Waits over a second follow the clock in force, so a test with a
// fake clock runs them in a moment. Returns false when the time ran out.
bool waitSliced(DWORD timeoutMs, const std::function<bool(std::uint32_t)>& attempt);

// Waits at most timeoutMs until `take` succeeds, sleeping on a futex word while it holds 0.
SignalWait waitForTake(DWORD timeoutMs, std::uint32_t* word, const std::function<bool()>& take);

// Waits on a futex word in shared memory while it holds `expected`, at most ms milliseconds.
void futexWait(std::uint32_t* word, std::uint32_t expected, std::uint32_t ms);
// Wakes every waiter of a futex word in shared memory.
void futexWakeAll(std::uint32_t* word);

} // namespace plat::detail
