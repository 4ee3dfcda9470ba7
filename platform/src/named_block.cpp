// Named shared blocks: creation, opening, the per-process mapping table, unlinking and names.
//
// A block shared by every user ("Global\\") is a POSIX shared memory object; a user's own block is a
// file of the same form in the user's private folder, where no other user can make a name
// first. Two open-file-description locks on it coordinate the
// processes: byte 0 is the gate, held exclusively while a block is created, initialised, opened or
// closed; byte 1 is held shared by every process that has the block open. A closer that finds no other
// shared lock on byte 1 while holding the gate unlinks the name, and an opener that waited at the gate
// checks that its descriptor still is the linked object before it uses it.
#include "named_block.h"

#include "plat/named.h"

#include "plat/clock.h"
#include "plat/folders.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <list>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::detail {
namespace {

// One mapped block of this process.
struct Mapping {
    dev_t dev = 0;
    ino_t ino = 0;
    void* addr = nullptr;
    std::size_t size = 0;
    int fd = -1; // holds the shared user lock while refs > 0
    int refs = 0;
};

std::mutex g_tableLock;
std::list<Mapping> g_table; // never holds more entries than blocks open (or kept) in this process

// Sets or clears an open-file-description lock on one byte; waits for it when asked.
bool lockByte(int fd, off_t offset, short type, bool wait)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// True when a description other than ours holds a lock on the given byte.
bool othersLock(int fd, off_t offset)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true; // unsure: keep the name
    return fl.l_type != F_UNLCK;
}

// Opens the object of a name: shared memory for a name every user shares, else the file of the
// user's private folder (never through a link).
int openName(const PosixName& name, int flags, mode_t perms)
{
    return name.global ? shm_open(name.path.c_str(), flags, perms)
                       : ::open(name.path.c_str(), flags | O_NOFOLLOW, perms);
}

// Removes the name of an object.
void unlinkName(bool global, const std::string& path)
{
    if (global)
        shm_unlink(path.c_str());
    else
        ::unlink(path.c_str());
}

// True when the descriptor is the object the name refers to now.
bool stillLinked(int fd, const PosixName& name)
{
    int probe = openName(name, O_RDONLY | O_CLOEXEC, 0);
    if (probe < 0)
        return false;
    struct stat a, b;
    bool same = fstat(fd, &a) == 0 && fstat(probe, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(probe);
    return same;
}

// Appends a text with every character outside [A-Za-z0-9_-] written as %XX of its UTF-8 bytes.
void appendEscaped(std::string& out, std::string_view utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// UTF-8 of a wide text; code points that are not valid become U+FFFD.
std::string utf8Of(std::wstring_view w)
{
    std::string s;
    for (wchar_t wc : w) {
        auto c = static_cast<std::uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// True when the name starts with the prefix, ignoring ASCII case.
bool startsWithNoCase(std::wstring_view name, std::wstring_view prefix)
{
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        wchar_t a = name[i], b = prefix[i];
        if (a >= L'A' && a <= L'Z')
            a = a - L'A' + L'a';
        if (b >= L'A' && b <= L'Z')
            b = b - L'A' + L'a';
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

// Maps a suite object name to its POSIX shared memory name.
PosixName posixName(char kind, std::wstring_view name)
{
    if (name.empty())
        return {};
    bool global = false;
    if (startsWithNoCase(name, L"Global\\")) {
        global = true;
        name.remove_prefix(7);
    } else if (startsWithNoCase(name, L"Local\\")) {
        name.remove_prefix(6);
    }
    std::string out = "qvr";
    if (const char* ns = std::getenv("QVR_OBJECT_NAMESPACE"); ns && *ns) {
        out += '.';
        appendEscaped(out, ns);
    }
    out += '.';
    out += kind;
    out += global ? ".g." : ".";
    std::string escaped;
    std::string utf8 = utf8Of(name);
    appendEscaped(escaped, utf8);
    // Names longer than a file name can be keep a readable head and a hash of the whole name.
    constexpr std::size_t maxLen = 240;
    if (out.size() + escaped.size() > maxLen) {
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : utf8)
            h = (h ^ c) * 1099511628211ull;
        static const char hex[] = "0123456789abcdef";
        std::string tail = "~";
        for (int i = 60; i >= 0; i -= 4)
            tail += hex[(h >> i) & 15];
        std::size_t keep = maxLen > out.size() + tail.size() ? maxLen - out.size() - tail.size() : 0;
        escaped = escaped.substr(0, keep) + tail;
    }
    if (global)
        return {"/" + out + escaped, true};
    // A user's own names live in the user's private folder, the same in all the user's processes.
    try {
        return {(plat::userPrivateDir() / (out + escaped)).string(), false};
    } catch (const std::exception&) {
        return {{}, false, ERROR_ACCESS_DENIED};
    }
}

// Maps errno values to Win32 error numbers.
DWORD win32FromErrno(int e)
{
    switch (e) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case ENOSPC:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
    case ENAMETOOLONG:
        return ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE:
        return 4; // ERROR_TOO_MANY_OPEN_FILES
    default:
        return ERROR_INVALID_HANDLE;
    }
}

// Exchanges two opens.
void SharedBlock::swap(SharedBlock& o) noexcept
{
    std::swap(addr_, o.addr_);
    std::swap(size_, o.size_);
    std::swap(existed_, o.existed_);
    std::swap(unnamed_, o.unnamed_);
    std::swap(mapSize_, o.mapSize_);
    std::swap(name_, o.name_);
    std::swap(global_, o.global_);
}

// Creates or opens the block under the gate and takes the shared user lock.
DWORD SharedBlock::open(const PosixName& pname, OpenMode mode, std::size_t size,
                        const std::function<void(void*)>& init,
                        const std::function<bool(const void*)>& isReady)
{
    close();
    if (pname.error != ERROR_SUCCESS)
        return pname.error;
    const std::string& path = pname.path;
    if (size == 0 && (mode == OpenMode::createOrOpen || path.empty()))
        return ERROR_INVALID_PARAMETER;
    if (path.empty()) {
        if (mode == OpenMode::openExisting)
            return ERROR_INVALID_PARAMETER;
        void* a = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (a == MAP_FAILED)
            return win32FromErrno(errno);
        init(a);
        addr_ = a;
        size_ = mapSize_ = size;
        unnamed_ = true;
        existed_ = false;
        return ERROR_SUCCESS;
    }

    const mode_t perms = pname.global ? 0666 : 0600;
    // A child forked while another thread used the table must not find it locked.
    static const bool forkSafe = pthread_atfork([] { g_tableLock.lock(); }, [] { g_tableLock.unlock(); },
                                                [] { g_tableLock.unlock(); }) == 0;
    (void)forkSafe;
    std::lock_guard<std::mutex> guard(g_tableLock);

    int fd = -1;
    struct stat st = {};
    for (int tries = 0;; ++tries) {
        fd = openName(pname, O_RDWR | O_CLOEXEC | (mode == OpenMode::createOrOpen ? O_CREAT : 0), perms);
        if (fd < 0)
            return win32FromErrno(errno);
        if (!lockByte(fd, 0, F_WRLCK, true)) {
            int e = errno;
            ::close(fd);
            return win32FromErrno(e);
        }
        if (fstat(fd, &st) != 0) {
            int e = errno;
            ::close(fd);
            return win32FromErrno(e);
        }
        if (!pname.global && st.st_uid != geteuid()) {
            ::close(fd); // a per-user name held by someone else
            return ERROR_ACCESS_DENIED;
        }
        if (stillLinked(fd, pname))
            break;
        ::close(fd); // a closer unlinked it while we waited at the gate: start again
        if (tries > 1000)
            return ERROR_INVALID_HANDLE;
    }
    // From here the gate is ours: nobody else creates, initialises or unlinks this block.
    auto fail = [&](DWORD err) {
        ::close(fd);
        return err;
    };
    auto it = std::find_if(g_table.begin(), g_table.end(),
                           [&](const Mapping& m) { return m.dev == st.st_dev && m.ino == st.st_ino; });
    bool fresh = st.st_size == 0;
    if (!fresh && it == g_table.end() && !othersLock(fd, 1)) {
        // Every user ended without closing it (they were killed): the object is gone in all but name.
        if (mode == OpenMode::openExisting) {
            unlinkName(pname.global, path);
            return fail(ERROR_FILE_NOT_FOUND);
        }
        if (ftruncate(fd, 0) != 0)
            return fail(win32FromErrno(errno));
        fresh = true;
    }
    if (fresh) {
        if (mode == OpenMode::openExisting)
            return fail(ERROR_FILE_NOT_FOUND); // a creator died before it sized the block
        if (ftruncate(fd, static_cast<off_t>(size)) != 0)
            return fail(win32FromErrno(errno));
        fchmod(fd, perms);
        st.st_size = static_cast<off_t>(size);
    }
    const auto blockSize = static_cast<std::size_t>(st.st_size);
    if (size == 0)
        size = blockSize;
    if (size > blockSize)
        return fail(ERROR_INVALID_PARAMETER);

    bool mappedNow = false;
    if (it == g_table.end()) {
        mappedNow = true;
        void* a = mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (a == MAP_FAILED)
            return fail(win32FromErrno(errno));
        it = g_table.insert(g_table.end(), Mapping{st.st_dev, st.st_ino, a, blockSize, -1, 0});
    }
    if (fresh || !isReady(it->addr)) {
        init(it->addr);
        fresh = true;
    }
    bool keepFd = false;
    if (it->fd < 0) {
        if (!lockByte(fd, 1, F_RDLCK, false)) {
            int e = errno;
            if (mappedNow) {
                munmap(it->addr, it->size);
                g_table.erase(it);
            }
            return fail(win32FromErrno(e));
        }
        it->fd = fd;
        keepFd = true;
    }
    ++it->refs;
    lockByte(fd, 0, F_UNLCK, false);
    if (!keepFd)
        ::close(fd);

    addr_ = it->addr;
    size_ = size;
    mapSize_ = it->size;
    existed_ = !fresh;
    name_ = path;
    global_ = pname.global;
    return ERROR_SUCCESS;
}

// Drops this open; the last user in the system unlinks the name.
void SharedBlock::close(bool keepMapping)
{
    if (!addr_)
        return;
    void* addr = addr_;
    addr_ = nullptr;
    if (unnamed_) {
        // Unnamed blocks are not in the table: one open each.
        if (!keepMapping)
            munmap(addr, mapSize_);
        unnamed_ = false;
        return;
    }
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = std::find_if(g_table.begin(), g_table.end(), [&](const Mapping& m) { return m.addr == addr; });
    if (it == g_table.end() || --it->refs > 0)
        return;
    int fd = it->fd;
    it->fd = -1;
    if (fd >= 0) {
        lockByte(fd, 0, F_WRLCK, true);
        lockByte(fd, 1, F_UNLCK, false);
        if (!othersLock(fd, 1))
            unlinkName(global_, name_);
        ::close(fd); // also opens the gate
    }
    if (!keepMapping) {
        munmap(it->addr, it->size);
        g_table.erase(it);
    }
}

// Waits in slices until attempt reports the end or the time runs out.
bool waitSliced(DWORD timeoutMs, const std::function<bool(std::uint32_t)>& attempt)
{
    if (timeoutMs == kInfinite) {
        while (!attempt(1000)) {
        }
        return true;
    }
    if (timeoutMs <= 1000)
        return attempt(timeoutMs) || attempt(0);
    // Longer waits: real waits in slices, measured on the clock in force. A clock that does not move
    // during a real slice is a test's fake clock: it is moved on by sleeping on it.
    const std::uint64_t deadline = plat::tickMs() + timeoutMs;
    bool fake = false;
    for (;;) {
        const std::uint64_t now = plat::tickMs();
        if (now >= deadline)
            return attempt(0);
        const std::uint64_t left = deadline - now;
        const auto slice = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, fake ? 2 : 50));
        const auto realStart = std::chrono::steady_clock::now();
        if (attempt(slice))
            return true;
        // Only a slice that really lasted its time tells a clock that stands still.
        const bool fullSlice =
            std::chrono::steady_clock::now() - realStart >= std::chrono::milliseconds(slice);
        if (fullSlice && plat::tickMs() == now) {
            fake = true;
            plat::sleepMs(std::min<std::uint64_t>(left, 1000));
        }
    }
}

// Tries to take, then sleeps on the word between tries until the time runs out.
SignalWait waitForTake(DWORD timeoutMs, std::uint32_t* word, const std::function<bool()>& take)
{
    bool over = waitSliced(timeoutMs, [&](std::uint32_t ms) {
        if (take())
            return true;
        if (ms > 0)
            futexWait(word, 0, ms);
        return take();
    });
    return over ? SignalWait::signaled : SignalWait::timedOut;
}

// Sleeps on a shared futex word while it holds the expected value.
void futexWait(std::uint32_t* word, std::uint32_t expected, std::uint32_t ms)
{
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    syscall(SYS_futex, word, FUTEX_WAIT, expected, &ts, nullptr, 0);
}

// Wakes every sleeper of a shared futex word.
void futexWakeAll(std::uint32_t* word)
{
    syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace plat::detail

namespace plat {

// Where a suite object name's object lives.
std::string namedObjectPath(char kind, std::wstring_view name)
{
    return detail::posixName(kind, name).path;
}

} // namespace plat
