// Pipe ends: creation, polling reads and writes that never raise SIGPIPE.
#include "plat/pipe.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace plat {

// Closes this end, then takes the other one's.
Pipe& Pipe::operator=(Pipe&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

// A pipe whose two ends close on exec.
bool Pipe::create(Pipe& readEnd, Pipe& writeEnd)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd = Pipe(fds[0]);
    writeEnd = Pipe(fds[1]);
    return true;
}

// Closes the descriptor.
void Pipe::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// The bytes waiting in the pipe.
long Pipe::available() const
{
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0)
        return -1;
    return n;
}

// Waits for bytes or the end of the stream.
bool Pipe::waitReadable(int timeoutMs) const
{
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// One read, retried when a signal interrupts it.
ssize_t Pipe::read(void* buffer, std::size_t size)
{
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    ssize_t n;
    do
        n = ::read(fd_, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Sets O_NONBLOCK on the open end.
bool Pipe::setNonBlocking()
{
    if (fd_ < 0)
        return false;
    const int flags = ::fcntl(fd_, F_GETFL);
    return flags >= 0 && ((flags & O_NONBLOCK) != 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0);
}

// Writes all bytes with SIGPIPE held back in this thread; a SIGPIPE the write raised is taken.
bool Pipe::write(std::string_view bytes)
{
    if (fd_ < 0)
        return false;
    sigset_t pipeOnly, old, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    bool ok = true;
    int error = 0;
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            error = n < 0 ? errno : EIO;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (!ok && error == EPIPE && !wasPending) {
        const timespec none{0, 0};
        sigtimedwait(&pipeOnly, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!ok)
        errno = error;
    return ok;
}

} // namespace plat
