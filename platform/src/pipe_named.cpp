// Named pipe clients over SOCK_SEQPACKET sockets in the machine's runtime folder.
#include "plat/pipe.h"

#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr std::wstring_view kLocalPrefix = L"\\\\.\\pipe\\";
// Polling step: short, so a test clock runs a long wait at once.
constexpr std::uint64_t kStepMs = 10;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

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

// Waits on the process's clock until the socket is ready for `events`; false at the deadline.
bool waitFor(int fd, short events, std::uint64_t deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, 0);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true; // the next call reports the error
        const std::uint64_t now = tickMs();
        if (now >= deadline)
            return false;
        sleepMs(std::min(kStepMs, deadline - now));
    }
}

} // namespace

std::filesystem::path namedPipeSocket(std::wstring_view pipeName)
{
    if (pipeName.size() <= kLocalPrefix.size() ||
        !equalsNoCaseAscii(pipeName.substr(0, kLocalPrefix.size()), kLocalPrefix))
        return {};
    const std::wstring_view name = pipeName.substr(kLocalPrefix.size());
    if (name == L"." || name == L".." || name.find_first_of(std::wstring_view(L"/\0", 2)) != std::wstring_view::npos)
        return {};
    return machineRuntimeDir() / toUtf8(name);
}

DWORD callNamedPipe(std::wstring_view pipeName, std::string_view request, std::string& reply,
                    std::size_t replyCapacity, std::uint64_t timeoutMs)
{
    reply.clear();
    const std::uint64_t deadline = tickMs() + timeoutMs;
    const std::filesystem::path path = namedPipeSocket(pipeName);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.native().size() >= sizeof addr.sun_path)
        return ERROR_INVALID_NAME;
    std::memcpy(addr.sun_path, path.c_str(), path.native().size());

    Socket s(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (s.fd() < 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    // A full backlog is a busy pipe: try again until an instance is free.
    for (;;) {
        if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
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
            return ERROR_SEM_TIMEOUT;
        sleepMs(std::min(kStepMs, deadline - now));
    }
    if (!trustedServer(s.fd(), path.parent_path()))
        return ERROR_ACCESS_DENIED;

    for (;;) {
        const ssize_t n = ::send(s.fd(), request.data(), request.size(), MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(request.size()))
            break;
        if (n >= 0)
            return ERROR_BROKEN_PIPE; // a message goes whole or not at all
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return errno == EMSGSIZE ? ERROR_INVALID_PARAMETER : ERROR_BROKEN_PIPE;
        if (!waitFor(s.fd(), POLLOUT, deadline))
            return ERROR_SEM_TIMEOUT;
    }

    std::string buffer(std::max<std::size_t>(replyCapacity, 1), '\0');
    for (;;) {
        const ssize_t n = ::recv(s.fd(), buffer.data(), replyCapacity, MSG_TRUNC);
        if (n > 0) {
            const std::size_t got = std::min(static_cast<std::size_t>(n), replyCapacity);
            reply.assign(buffer.data(), got);
            return static_cast<std::size_t>(n) > replyCapacity ? ERROR_MORE_DATA : ERROR_SUCCESS;
        }
        if (n == 0)
            return ERROR_BROKEN_PIPE; // the server closed without answering
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return ERROR_BROKEN_PIPE;
        if (!waitFor(s.fd(), POLLIN, deadline))
            return ERROR_SEM_TIMEOUT;
    }
}

} // namespace plat
