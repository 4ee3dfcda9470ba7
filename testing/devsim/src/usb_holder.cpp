// Another program holding a simulated USB device's lock.
#include "devsim/usb_holder.h"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace devsim {

// The child only makes system calls: the test process has threads, which a fork leaves behind.
UsbHolder::UsbHolder(const std::filesystem::path& socket, std::optional<As> as)
{
    const std::string node = socket.string() + ".lock";
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        const int fd = ::open(node.c_str(), O_RDWR | O_NOFOLLOW);
        bool became = true;
        if (as)
            became = ::setgroups(0, nullptr) == 0 && ::setgid(as->gid) == 0 && ::setuid(as->uid) == 0;
        const char held = fd >= 0 && became && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    if (pid_ > 0 && ::read(ready[0], &held, 1) == 1)
        holding_ = held == 'y';
    ::close(ready[0]);
}

// Releases the lock when it is still held.
UsbHolder::~UsbHolder()
{
    release();
}

// Kills the holder by its id and reaps it.
void UsbHolder::release()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    holding_ = false;
}

} // namespace devsim
