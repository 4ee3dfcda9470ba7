// Atomic replacement of a file through an exclusively created file beside it.
#include "plat/replacefile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// A name suffix no other writer of this or another process picks at the same time (checked by
// O_EXCL all the same).
std::string uniqueSuffix()
{
    static const unsigned salt = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    return ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(salt) + "-" +
           std::to_string(counter.fetch_add(1));
}

// Gives a file by name its mode and, with `toDisk`, flushes it to disk; also when another writer put
// a file of its own there.
int finishByName(const std::filesystem::path& p, int mode, bool toDisk)
{
    int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        err = errno;
    if (err == 0 && toDisk && ::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    return err;
}

// Flushes a folder's entries to disk (the rename); failures are not the caller's concern.
void syncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Writes all the bytes, again after interruptions.
bool writeAll(int fd, std::string_view bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool isReplacementFile(const std::filesystem::path& file)
{
    // The target's name, then the suffix: ".tmp" and three numbers with a dash between each two.
    const std::string name = file.filename().string();
    const std::size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0)
        return false;
    int numbers = 0;
    bool digit = false;
    for (const char c : name.substr(at + 4)) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '-' && digit) {
            ++numbers;
            digit = false;
        } else {
            return false;
        }
    }
    return digit && numbers == 2;
}

// Creates the file beside the target under a fresh name, exclusively.
ReplacementFile::ReplacementFile(const std::filesystem::path& target, int mode, Flush flush)
    : target_(target), mode_(mode), flush_(flush)
{
    if (mode_ == kKeepFileMode) {
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            mode_ = static_cast<int>(st.st_mode & 07777);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = target;
        path_ += uniqueSuffix();
        // A new file's bits come from the create (the umask applies) unless a mode is set later.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     mode_ == kKeepFileMode ? 0666 : 0600);
        if (fd_ >= 0 || errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        error_ = errno;
        path_.clear();
    }
}

// Removes the file when it was not committed.
ReplacementFile::~ReplacementFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !path_.empty())
        ::unlink(path_.c_str());
}

// Appends bytes to the file.
bool ReplacementFile::write(std::string_view bytes)
{
    if (fd_ < 0) {
        error_ = error_ ? error_ : EBADF;
        return false;
    }
    if (!writeAll(fd_, bytes)) {
        error_ = errno;
        return false;
    }
    return true;
}

// Flushes, sets the mode and renames the file over the target.
bool ReplacementFile::commit()
{
    if (fd_ < 0 || error_ != 0) {
        error_ = error_ ? error_ : EBADF;
        return false;
    }
    int err = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    if (err == 0)
        err = finishByName(path_, mode_, flush_ == Flush::ToDisk);
    if (err == 0 && ::rename(path_.c_str(), target_.c_str()) != 0)
        err = errno;
    if (err != 0) {
        error_ = err;
        ::unlink(path_.c_str());
        path_.clear();
        return false;
    }
    committed_ = true;
    if (flush_ == Flush::ToDisk)
        syncFolder(target_.parent_path());
    return true;
}

// Writes the bytes through a replacement file.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, int mode, int* error,
                 Flush flush)
{
    ReplacementFile file(target, mode, flush);
    bool ok = file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}

} // namespace plat
