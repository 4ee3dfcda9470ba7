#include "qvrtest/smallfs.h"

#include "qvrtest/child.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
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

bool SmallFolder::makeReadOnly()
{
    return mounted_ && ::mount(nullptr, folder_.c_str(), nullptr,
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

// Makes the image, formats it, and mounts it on the folder through the FUSE driver, which needs a
// block device when root mounts: the image's loop device, held open here until the driver has it.
ExfatFolder::ExfatFolder(const std::filesystem::path& folder, std::uint64_t bytes, unsigned umask)
    : folder_(folder), image_(folder.string() + ".exfat")
{
    if (!g_privateMounts.ready) {
        why_ = std::string("no mount namespace of the test's own: ") + std::strerror(g_privateMounts.error);
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!sized) {
        why_ = std::string("image: ") + std::strerror(errno);
        return;
    }
    const ChildResult made = runChild("mkfs.exfat", {image_.string()}, {}, 30000);
    if (!made.ok()) {
        why_ = "mkfs.exfat (exfatprogs): " + made.describe();
        return;
    }
    if (!attachLoop(image_))
        return;
    // exFAT keeps no modes: folders get 0777 less the mask, files that less execution too. A folder
    // that holds files already is mounted over, as a drive is.
    char options[128];
    std::snprintf(options, sizeof options, "uid=%u,gid=%u,dmask=%03o,fmask=%03o,nonempty",
                  static_cast<unsigned>(::geteuid()), static_cast<unsigned>(::getegid()), umask,
                  umask | 0111);
    const ChildResult mount =
        runChild("mount.exfat-fuse", {"-o", options, device_, folder_.string()}, {}, 30000);
    // The device stays while the driver has it open, and goes once it closes it.
    ::close(loop_);
    loop_ = -1;
    if (!mount.ok()) {
        why_ = "mount.exfat-fuse (exfat-fuse): " + mount.describe();
        return;
    }
    mounted_ = true;
}

ExfatFolder::~ExfatFolder()
{
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0)
        ::umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove(image_, ec);
}

bool ExfatFolder::attachLoop(const std::filesystem::path& image)
{
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    bool attached = false;
    // Another test may take the free device first: ask again.
    for (int tries = 0; control >= 0 && file >= 0 && !attached && tries < 20; ++tries) {
        const int n = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (n < 0)
            break;
        device_ = "/dev/loop" + std::to_string(n);
        const int loop = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0)
            continue;
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(file);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        attached = ::ioctl(loop, LOOP_CONFIGURE, &config) == 0;
        if (attached)
            loop_ = loop;
        else
            ::close(loop);
    }
    if (!attached)
        why_ = std::string("no loop device for the image: ") + std::strerror(errno);
    if (control >= 0)
        ::close(control);
    if (file >= 0)
        ::close(file);
    return attached;
}

} // namespace qvrtest
