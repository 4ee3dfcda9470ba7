// Key files of this user: read only when they are the user's own 0600 regular files of the key's
// size; made once, exclusively, from the system's random generator.
#include "plat/keyfile.h"

#include "plat/replacefile.h"

#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Closes a descriptor when it goes out of scope.
struct FdGuard {
    int fd;
    // Closes the descriptor.
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Makes every missing folder of the path, each 0700; folders that exist stay as they are.
bool makeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path at;
    for (const std::filesystem::path& part : folder) {
        at /= part;
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Writes the key into a file made exclusively at the path, only when the file keeps mode 0600 (a
// FAT or exFAT folder keeps no such mode); false with errno set otherwise, and no file is left.
bool writeKeyFile(const std::filesystem::path& p, const std::vector<unsigned char>& key)
{
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fchmod(fd, 0600) == 0 && ::fstat(fd, &st) == 0;
    if (ok && (st.st_mode & 07777) != 0600) {
        ok = false;
        errno = EPERM;
    }
    ok = ok && writeAll(fd, std::string_view(reinterpret_cast<const char*>(key.data()), key.size())) &&
         ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(p.c_str());
        errno = err;
    }
    return ok;
}

// Whether link's error says the file system has no hard links.
bool noHardLinks(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}

// Makes the key file once: a new key goes to a file of its own, which is linked in under the key's
// name only when no key is there yet; a key another process made first wins. Where the file system
// has no hard links the key's own file is made exclusively. False with errno set when no key can
// be kept there.
bool createKeyFile(const std::filesystem::path& p, std::size_t size)
{
    if (!makeFolders(p.parent_path()))
        return false;
    std::vector<unsigned char> key(size);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        errno = EIO;
        return false;
    }
    const std::filesystem::path temp = p.string() + ".new" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    bool ok = writeKeyFile(temp, key);
    if (ok) {
        ok = ::link(temp.c_str(), p.c_str()) == 0 || errno == EEXIST;
        const int err = errno;
        ::unlink(temp.c_str());
        if (!ok && noHardLinks(err))
            ok = writeKeyFile(p, key) || errno == EEXIST;
        else
            errno = err;
    }
    std::fill(key.begin(), key.end(), 0);
    return ok;
}

} // namespace

// Reads the key file: it must be this user's own 0600 regular file of exactly the key's size.
std::optional<std::vector<unsigned char>> readKeyFile(const std::filesystem::path& p, std::size_t size, int& err)
{
    FdGuard f{::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) {
        err = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0600 || st.st_size != static_cast<off_t>(size)) {
        err = EPERM;
        return std::nullopt;
    }
    std::vector<unsigned char> key(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(f.fd, key.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = EIO;
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    return key;
}

// The key, made on first use; nothing when the file is refused or cannot be made, errno then
// saying why (EPERM: refused, or the folder keeps no private file).
std::optional<std::vector<unsigned char>> loadKeyFile(const std::filesystem::path& p, std::size_t size)
{
    int err = 0;
    if (auto key = readKeyFile(p, size, err))
        return key;
    if (err != ENOENT || !createKeyFile(p, size)) {
        if (err != ENOENT)
            errno = err;
        return std::nullopt;
    }
    auto key = readKeyFile(p, size, err);
    if (!key)
        errno = err;
    return key;
}

} // namespace plat
