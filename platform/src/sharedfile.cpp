// A shared file with a whole-file lock of its open file description.
#include "plat/sharedfile.h"

#include "named_block.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plat {

// Closes the file.
SharedFile::~SharedFile()
{
    close();
}

SharedFile::SharedFile(SharedFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), error_(o.error_), path_(std::move(o.path_))
{
}

SharedFile& SharedFile::operator=(SharedFile&& o) noexcept
{
    if (this != &o) {
        close();
        fd_ = std::exchange(o.fd_, -1);
        error_ = o.error_;
        path_ = std::move(o.path_);
    }
    return *this;
}

// Records errno as the last failure.
bool SharedFile::fail()
{
    error_ = errno;
    return false;
}

// Opens or creates the file, never through a link.
bool SharedFile::open(const std::filesystem::path& path)
{
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return fail();
    path_ = path;
    error_ = 0;
    return true;
}

// mkstemp in the folder.
bool SharedFile::createUnique(const std::filesystem::path& folder, std::string_view prefix)
{
    close();
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        return fail();
    path_ = pattern;
    error_ = 0;
    return true;
}

// Closes the descriptor; its lock goes with it.
void SharedFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_.clear();
}

// fstat's size.
std::int64_t SharedFile::size()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        fail();
        return -1;
    }
    return st.st_size;
}

// pread until the count or the end of the file.
std::int64_t SharedFile::readAt(std::uint64_t offset, void* buffer, std::size_t count)
{
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail();
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// pwrite until everything is written.
bool SharedFile::writeAt(std::uint64_t offset, const void* data, std::size_t count)
{
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < count) {
        const ssize_t n = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        if (n == 0) {
            errno = ENOSPC;
            return fail();
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// ftruncate, again after interruptions.
bool SharedFile::truncate(std::uint64_t size)
{
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        if (errno != EINTR)
            return fail();
    return true;
}

// fdatasync.
bool SharedFile::flush()
{
    return ::fdatasync(fd_) == 0 || fail();
}

namespace {

// Where the process marks begin: past any content, so the whole-file lock never reaches them.
constexpr off_t kMarkBase = off_t(1) << 62;

// One whole-file lock request of the open file description.
bool setWholeFileLock(int fd, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = kMarkBase; // to the marks, however far the content grows
    fl.l_pid = 0;
    while (::fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &fl) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

} // namespace

// The whole-file write lock of this open file description.
bool SharedFile::lock()
{
    return setWholeFileLock(fd_, F_WRLCK) || fail();
}

// Lets go of the whole-file lock.
bool SharedFile::unlock()
{
    return setWholeFileLock(fd_, F_UNLCK) || fail();
}

namespace {

// The opens that hold this process's marks, one a file (by device and inode), kept until it ends.
std::mutex markLock;
std::map<std::pair<dev_t, ino_t>, int> markHolders;

} // namespace

// A second open of the same file holds a read lock on the byte of this process's id.
bool SharedFile::holdProcessMark()
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return fail();
    std::lock_guard<std::mutex> l(markLock);
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    if (markHolders.count(key) != 0)
        return true;
    const int holder = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), O_RDONLY | O_CLOEXEC);
    if (holder < 0)
        return fail();
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + static_cast<off_t>(::getpid());
    fl.l_len = 1;
    if (::fcntl(holder, F_OFD_SETLK, &fl) != 0) {
        fail();
        ::close(holder);
        return false;
    }
    markHolders.emplace(key, holder);
    return true;
}

// Asks whether a write lock on the id's byte would be refused.
SharedFile::Mark SharedFile::processMark(std::uint32_t pid)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMarkBase + static_cast<off_t>(pid);
    fl.l_len = 1;
    if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
        fail();
        return Mark::Unknown;
    }
    return fl.l_type == F_UNLCK ? Mark::Free : Mark::Held;
}

// The last failure as a Win32 error number.
DWORD SharedFile::win32Error() const
{
    return win32ErrorFromErrno(error_);
}

// The Win32 error number closest to an errno value.
DWORD win32ErrorFromErrno(int e)
{
    switch (e) {
    case ELOOP:
        return ERROR_ACCESS_DENIED;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return detail::win32FromErrno(e);
    }
}

} // namespace plat
