// TCP ports over POSIX sockets: non-blocking sockets, every wait bounded by poll.
#include "deviceio/STCPDevicePort.h"

#include "plat/text.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace VeltorFramework::Common::Net {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, 0 once it has passed.
int remainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the events on the socket until the deadline; true when they came.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, remainingMs(deadline));
        if (rc > 0)
            return true;
        if (rc == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

// Connects a non-blocking socket to one address within the time-out; the socket or -1.
int connectOne(const addrinfo* ai, uint32_t timeoutMs)
{
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        if (errno != EINPROGRESS ||
            !waitFor(fd, POLLOUT, Clock::now() + std::chrono::milliseconds(timeoutMs))) {
            ::close(fd);
            return -1;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            ::close(fd);
            return -1;
        }
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

// Keeps a copy of the description that made the port.
STCPDevicePort::STCPDevicePort(const STCPDeviceInfo& info) : info_(info) {}

// Closes a connection still open.
STCPDevicePort::~STCPDevicePort()
{
    close();
}

// Closes and hands the port to a copy of its description, which destroys it.
bool STCPDevicePort::releasePort()
{
    close();
    STCPDeviceInfo owner = info_;
    owner.DestroyPort(this);
    return true;
}

// Resolves the address text and connects to the first address that accepts.
int STCPDevicePort::open()
{
    if (isOpened())
        return kPortOk;
    const std::string host = plat::toUtf8(info_.getAddress());
    if (host.empty() || info_.getPort() == 0)
        return kPortNotOpen;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(info_.getPort()).c_str(), &hints, &list) != 0 || !list)
        return kPortTransferFailure;
    for (const addrinfo* ai = list; ai && fd_ < 0; ai = ai->ai_next)
        fd_ = connectOne(ai, kConnectTimeoutMs);
    ::freeaddrinfo(list);
    return fd_ >= 0 ? kPortOk : kPortTransferFailure;
}

// Sends the whole buffer, waiting for room until the time-out ends.
int STCPDevicePort::write(const void* buffer, uint32_t length, uint32_t& count, uint32_t timeout)
{
    count = 0;
    if (!isOpened() || (!buffer && length > 0))
        return kPortNotOpen;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    const char* p = static_cast<const char*>(buffer);
    while (count < length) {
        ssize_t sent = ::send(fd_, p + count, length - count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            count += static_cast<uint32_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd_, POLLOUT, deadline))
            continue;
        return kPortTransferFailure;
    }
    return kPortOk;
}

// Reads until the whole length came, the time-out ended or the device closed the connection.
int STCPDevicePort::read(void* buffer, uint32_t length, uint32_t& count, uint32_t timeout)
{
    count = 0;
    if (!isOpened() || (!buffer && length > 0))
        return kPortNotOpen;
    if (length == 0)
        return kPortOk;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    char* p = static_cast<char*>(buffer);
    while (count < length) {
        ssize_t got = ::recv(fd_, p + count, length - count, MSG_DONTWAIT);
        if (got > 0) {
            count += static_cast<uint32_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd_, POLLIN, deadline))
            continue;
        break; // time-out, closed by the device, or failed
    }
    return count > 0 ? kPortOk : kPortTransferFailure;
}

// Closes the connection; a port already closed stays closed.
bool STCPDevicePort::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return true;
}

} // namespace VeltorFramework::Common::Net
