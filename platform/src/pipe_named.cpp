// Named pipes over SOCK_SEQPACKET sockets in the machine's runtime folder: clients, servers and the
// one-exchange call.
#include "plat/pipe.h"

#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr std::wstring_view kLocalPrefix = L"\\\\.\\pipe\\";
constexpr std::wstring_view kUserPrefix = L"Local\\";
// Polling step under a test clock: short, so a long wait runs at once.
constexpr std::uint64_t kStepMs = 10;

// Whether the server's user may be trusted: root, this user, or the owner of a runtime folder
// that nobody else can write to.
bool trustedServer(int fd, const std::filesystem::path& folder)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    if (cred.uid == 0 || cred.uid == ::geteuid())
        return true;
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_uid == cred.uid;
}

// Waits until the socket is ready for `events` or the deadline on the process's clock passes: in the
// kernel under the real clock; under a test clock a millisecond at a time in the kernel and then a
// growing step of the clock's sleeper, so a prompt peer is seen at once and a long wait runs fast.
// False at the deadline.
bool waitFor(int fd, short events, std::uint64_t deadline)
{
    std::uint64_t step = kStepMs;
    for (;;) {
        const std::uint64_t now = tickMs();
        const bool real = realClockInForce();
        const std::uint64_t left = deadline > now ? deadline - now : 0;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, real ? static_cast<int>(std::min<std::uint64_t>(left, INT_MAX)) : 1);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true; // the next call reports the error
        if (tickMs() >= deadline)
            return false;
        if (!real) {
            sleepMs(std::min(step, deadline - tickMs()));
            step = std::min<std::uint64_t>(step * 2, 1000);
        }
    }
}

// The socket address of a pipe's name; false for no local pipe.
bool pipeAddress(std::wstring_view pipeName, sockaddr_un& addr, std::filesystem::path& path)
{
    path = namedPipeSocket(pipeName);
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.native().size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.native().size());
    return true;
}

} // namespace

std::filesystem::path namedPipeSocket(std::wstring_view pipeName)
{
    if (pipeName.size() <= kLocalPrefix.size() ||
        !equalsNoCaseAscii(pipeName.substr(0, kLocalPrefix.size()), kLocalPrefix))
        return {};
    std::wstring_view name = pipeName.substr(kLocalPrefix.size());
    const bool user = name.size() > kUserPrefix.size() && equalsNoCaseAscii(name.substr(0, kUserPrefix.size()), kUserPrefix);
    if (user)
        name.remove_prefix(kUserPrefix.size());
    if (name == L"." || name == L".." || name.find_first_of(std::wstring_view(L"/\0", 2)) != std::wstring_view::npos)
        return {};
    return (user ? runtimeDir() : machineRuntimeDir()) / toUtf8(name);
}

PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void PipeConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void PipeConnection::shutdown()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void PipeConnection::shutdownSend()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_WR);
}

DWORD PipeConnection::connect(std::wstring_view pipeName, std::uint64_t timeoutMs)
{
    close();
    const std::uint64_t deadline = tickMs() + timeoutMs;
    sockaddr_un addr;
    std::filesystem::path path;
    if (!pipeAddress(pipeName, addr, path))
        return ERROR_INVALID_NAME;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    PipeConnection s(fd);
    // A full backlog is a busy pipe: try again until an instance is free.
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR)
            return ERROR_FILE_NOT_FOUND;
        if (errno == EACCES || errno == EPERM)
            return ERROR_ACCESS_DENIED;
        if (errno != EAGAIN && errno != EINPROGRESS)
            return ERROR_FILE_NOT_FOUND;
        const std::uint64_t now = tickMs();
        if (now >= deadline)
            return ERROR_PIPE_BUSY;
        sleepMs(std::min(kStepMs, deadline - now));
    }
    if (!trustedServer(fd, path.parent_path()))
        return ERROR_ACCESS_DENIED;
    *this = std::move(s);
    return ERROR_SUCCESS;
}

bool PipeConnection::waitMessage(std::uint64_t timeoutMs) const
{
    return fd_ >= 0 && waitFor(fd_, POLLIN, tickMs() + timeoutMs);
}

bool PipeConnection::peerGone() const
{
    if (fd_ < 0)
        return true;
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

long PipeConnection::peek(void* buffer, std::size_t size) const
{
    if (fd_ < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, size, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (n > 0)
            return static_cast<long>(n);
        if (n == 0)
            return -1; // the peer's end (we never send empty messages)
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? 0 : -1;
    }
}

DWORD PipeConnection::send(std::string_view message, std::uint64_t timeoutMs)
{
    return sendWithDescriptor(message, -1, timeoutMs);
}

DWORD PipeConnection::receive(std::string& message, std::size_t capacity, std::uint64_t timeoutMs)
{
    // A descriptor nobody asked for is not kept.
    int descriptor = -1;
    const DWORD e = receiveWithDescriptor(message, capacity, timeoutMs, descriptor);
    if (descriptor >= 0)
        ::close(descriptor);
    return e;
}

DWORD PipeConnection::sendWithDescriptor(std::string_view message, int fd, std::uint64_t timeoutMs)
{
    const std::uint64_t deadline = tickMs() + timeoutMs;
    if (fd_ < 0)
        return ERROR_BROKEN_PIPE;
    for (;;) {
        iovec io{const_cast<char*>(message.data()), message.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        if (fd >= 0) {
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&m);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
        }
        const ssize_t n = ::sendmsg(fd_, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(message.size()))
            return ERROR_SUCCESS;
        if (n >= 0)
            return ERROR_BROKEN_PIPE; // a message goes whole or not at all
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return errno == EMSGSIZE ? ERROR_INVALID_PARAMETER : ERROR_BROKEN_PIPE;
        if (timeoutMs == 0 || !waitFor(fd_, POLLOUT, deadline))
            return ERROR_SEM_TIMEOUT;
    }
}

DWORD PipeConnection::receiveWithDescriptor(std::string& message, std::size_t capacity,
                                            std::uint64_t timeoutMs, int& descriptor)
{
    const std::uint64_t deadline = tickMs() + timeoutMs;
    descriptor = -1;
    message.clear();
    if (fd_ < 0)
        return ERROR_BROKEN_PIPE;
    message.resize(std::max<std::size_t>(capacity, 1));
    for (;;) {
        iovec io{message.data(), capacity};
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
        msghdr m{};
        m.msg_iov = &io;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &m, MSG_TRUNC | MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n > 0) {
            // Every descriptor that came is taken; only the first is kept.
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                    continue;
                const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int got = -1;
                    std::memcpy(&got, CMSG_DATA(c) + i * sizeof(int), sizeof got);
                    if (descriptor < 0)
                        descriptor = got;
                    else
                        ::close(got);
                }
            }
            message.resize(std::min(static_cast<std::size_t>(n), capacity));
            return static_cast<std::size_t>(n) > capacity ? ERROR_MORE_DATA : ERROR_SUCCESS;
        }
        DWORD failure = ERROR_BROKEN_PIPE; // n == 0: the peer closed without a message
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (timeoutMs != 0 && waitFor(fd_, POLLIN, deadline))
                continue;
            failure = ERROR_SEM_TIMEOUT;
        }
        message.clear();
        return failure;
    }
}

bool PipeConnection::peer(Peer& out) const
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    out.uid = cred.uid;
    out.gid = cred.gid;
    out.pid = cred.pid;
    return true;
}

DWORD PipeListener::listen(std::wstring_view pipeName)
{
    close();
    sockaddr_un addr;
    std::filesystem::path path;
    if (!pipeAddress(pipeName, addr, path))
        return ERROR_INVALID_NAME;
    // The lock beside the socket is held while we serve, so two servers never both take the name.
    const std::string lockPath = path.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock < 0)
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return ERROR_ACCESS_DENIED;
    }
    // A socket left behind: a live server (of any user) still takes connections on it.
    PipeConnection probe;
    if (probe.connect(pipeName, 0) != ERROR_FILE_NOT_FOUND) {
        ::close(lock);
        return ERROR_ACCESS_DENIED;
    }
    probe.close();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ::close(lock);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0666) != 0 ||
        ::listen(fd, 16) != 0) {
        const DWORD error = errno == EADDRINUSE ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND;
        ::close(fd);
        ::close(lock);
        return error;
    }
    fd_ = fd;
    lock_ = lock;
    path_ = path;
    return ERROR_SUCCESS;
}

bool PipeListener::accept(PipeConnection& out)
{
    if (fd_ < 0)
        return false;
    for (;;) {
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c >= 0) {
            out = PipeConnection(c);
            return true;
        }
        if (errno != EINTR && errno != ECONNABORTED)
            return false;
    }
}

void PipeListener::close()
{
    if (fd_ >= 0) {
        ::unlink(path_.c_str());
        ::close(fd_);
    }
    if (lock_ >= 0)
        ::close(lock_);
    fd_ = lock_ = -1;
    path_.clear();
}

bool waitAny(std::vector<PollItem>& items, int timeoutMs)
{
    std::vector<pollfd> fds;
    fds.reserve(items.size());
    for (PollItem& i : items) {
        i.ready = false;
        fds.push_back(pollfd{i.fd, static_cast<short>(i.write ? POLLOUT : POLLIN), 0});
    }
    int n;
    do
        n = ::poll(fds.data(), fds.size(), timeoutMs);
    while (n < 0 && errno == EINTR);
    for (std::size_t k = 0; n > 0 && k < items.size(); ++k)
        items[k].ready = fds[k].revents != 0;
    return n > 0;
}

DWORD callNamedPipe(std::wstring_view pipeName, std::string_view request, std::string& reply,
                    std::size_t replyCapacity, std::uint64_t timeoutMs)
{
    reply.clear();
    const std::uint64_t deadline = tickMs() + timeoutMs;
    PipeConnection c;
    DWORD error = c.connect(pipeName, timeoutMs);
    if (error == ERROR_PIPE_BUSY)
        return ERROR_SEM_TIMEOUT;
    if (error != ERROR_SUCCESS)
        return error;
    const auto left = [deadline] {
        const std::uint64_t now = tickMs();
        return deadline > now ? deadline - now : 0;
    };
    error = c.send(request, left());
    if (error != ERROR_SUCCESS)
        return error;
    return c.receive(reply, replyCapacity, left());
}

} // namespace plat
