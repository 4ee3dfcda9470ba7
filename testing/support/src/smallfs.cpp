#include "qvrtest/smallfs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qvrtest {

namespace {

// The process's own mount namespace, made while it has one thread so that every later thread is in
// it; its mounts do not reach the machine and go with the process.
struct PrivateMounts {
    bool ready = false;
    int error = 0;
    PrivateMounts()
    {
        if (::geteuid() != 0) {
            error = EPERM;
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            error = errno;
            return;
        }
        ready = true;
    }
};

const PrivateMounts g_privateMounts;

} // namespace

// Mounts a tmpfs of the size, readable and writable by all as a temporary folder is.
SmallFolder::SmallFolder(const std::filesystem::path& folder, std::uint64_t bytes) : folder_(folder)
{
    if (!g_privateMounts.ready) {
        why_ = std::string("no mount namespace of the test's own: ") + std::strerror(g_privateMounts.error);
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (::mount("qvrtest-small", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why_ = std::string("mount: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallFolder::~SmallFolder()
{
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

// Writes a hidden filler file until the file system refuses a byte.
bool SmallFolder::fill()
{
    if (!mounted_)
        return false;
    const std::string name = (folder_ / ".filler").string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char block[4096] = {};
    bool full = false;
    for (;;) {
        const ssize_t n = ::write(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            full = errno == ENOSPC;
            break;
        }
    }
    // The last part of a block.
    while (full && ::write(fd, block, 1) == 1) {
    }
    ::close(fd);
    return full;
}

} // namespace qvrtest
