// Sockets with bounded waits.
#include "net/SSocket.h"

#include "core/SLogger.h"
#include "core/SStopwatch.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace VeltorFramework::NetSDK {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_NET_SDK");
}

int pollMs(std::uint32_t ms)
{
    return ms > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

} // namespace

SSocket::~SSocket()
{
    close();
}

SNetRes SSocket::createSocket(SNet::Family family, int type, int protocol)
{
    int fd = ::socket(family == SNet::IPv6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        int e = errno;
        log().print(L"[ERROR] NET SSocket::createSocket: socket creation error: %d", e);
        return netResFromErrno(e);
    }
    close();
    fd_ = fd;
    return SUCCESS;
}

SNetRes SSocket::waitFor(short events, std::uint32_t timeoutMs, int& error)
{
    error = 0;
    SStopwatch watch;
    for (;;) {
        std::uint32_t spent = watch.elapsed();
        std::uint32_t left = spent >= timeoutMs ? 0 : timeoutMs - spent;
        pollfd p{fd_, events, 0};
        int n = ::poll(&p, 1, pollMs(left));
        if (n > 0)
            return SUCCESS;
        if (n == 0)
            return TIMEOUT;
        if (errno != EINTR) {
            error = errno;
            return netResFromErrno(error);
        }
    }
}

SNetRes SSocket::canSend(std::uint32_t timeoutMs)
{
    if (!isOpen())
        return MISUSE;
    int error = 0;
    SNetRes r = waitFor(POLLOUT, timeoutMs, error);
    if (r == TIMEOUT)
        log().print(L"[ERROR] NET SSocket::canSend: timeout");
    else if (r != SUCCESS)
        log().print(L"[ERROR] NET SSocket::canSend: select error: %d", error);
    return r;
}

SNetRes SSocket::canReceive(std::uint32_t timeoutMs)
{
    if (!isOpen())
        return MISUSE;
    int error = 0;
    SNetRes r = waitFor(POLLIN, timeoutMs, error);
    if (r == TIMEOUT)
        log().print(L"[ERROR] NET SSocket::canReceive: timeout");
    else if (r != SUCCESS)
        log().print(L"[ERROR] NET SSocket::canReceive: select error: %d", error);
    return r;
}

SNetRes SSocket::sendData(const void* data, std::uint32_t length, std::uint32_t timeoutMs, std::uint32_t& sent)
{
    iovec part{const_cast<void*>(data), length};
    return sendGather(&part, 1, timeoutMs, sent);
}

SNetRes SSocket::sendGather(const iovec* parts, int count, std::uint32_t timeoutMs, std::uint32_t& sent)
{
    sent = 0;
    if (!isOpen())
        return MISUSE;
    if (count < 0 || count > kMaxParts || (count && !parts))
        return MISUSE;
    std::uint64_t length = 0;
    for (int i = 0; i < count; ++i)
        length += parts[i].iov_len;
    if (length > 0xFFFFFFFFu)
        return MISUSE;
    // What the socket takes at once; when it is full, the wait until it can take more, then a send
    // of the rest bounded by the socket's send time-out.
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(parts);
    message.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t n;
    do
        n = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        int e = errno;
        log().print(L"[ERROR] NET SSocket::sendData: send error: %d", e);
        return netResFromErrno(e);
    }
    std::uint32_t taken = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    if (taken == length) {
        sent = taken;
        return SUCCESS;
    }
    if (taken == 0) {
        SNetRes r = canSend(timeoutMs);
        if (r != SUCCESS)
            return r;
    }
    if (timeoutMs != sendTimeoutMs_) {
        timeval tv{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
        if (timeoutMs == 0)
            tv.tv_usec = 1000;
        if (::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0)
            sendTimeoutMs_ = timeoutMs;
    }
    // The parts from the first byte not taken.
    iovec rest[kMaxParts];
    int first = 0;
    std::size_t skip = taken;
    while (skip >= parts[first].iov_len) {
        skip -= parts[first].iov_len;
        ++first;
    }
    int left = count - first;
    for (int i = 0; i < left; ++i)
        rest[i] = parts[first + i];
    rest[0].iov_base = static_cast<char*>(rest[0].iov_base) + skip;
    rest[0].iov_len -= skip;
    message.msg_iov = rest;
    message.msg_iovlen = static_cast<std::size_t>(left);
    do
        n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        int e = errno;
        sent = taken;
        if (taken)
            return SUCCESS;
        if (e == EAGAIN || e == EWOULDBLOCK)
            return TIMEOUT;
        log().print(L"[ERROR] NET SSocket::sendData: send error: %d", e);
        return netResFromErrno(e);
    }
    sent = taken + static_cast<std::uint32_t>(n);
    return SUCCESS;
}

SNetRes SSocket::receiveData(void* buffer, std::uint32_t size, std::uint32_t timeoutMs, std::uint32_t& received)
{
    received = 0;
    if (!isOpen())
        return MISUSE;
    SNetRes r = canReceive(timeoutMs);
    if (r != SUCCESS)
        return r;
    ssize_t n;
    do
        n = ::recv(fd_, buffer, size, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK)
            return TIMEOUT;
        log().print(L"[ERROR] NET SSocket::receiveData: recv error: %d", e);
        return netResFromErrno(e);
    }
    received = static_cast<std::uint32_t>(n);
    return SUCCESS;
}

SNetRes SSocket::getLocalEndpoint(SEndpoint& endpoint)
{
    if (!isOpen())
        return MISUSE;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
        int e = errno;
        log().print(L"[ERROR] NET SSocket::getLocalEndpoint: getsockname error: %d", e);
        return netResFromErrno(e);
    }
    return SEndpoint::fromRaw(reinterpret_cast<sockaddr*>(&ss), len, endpoint) ? SUCCESS : ADDRESS_ERROR;
}

SNetRes SSocket::ioControl(unsigned long command, int& argument)
{
    if (!isOpen())
        return MISUSE;
    if (::ioctl(fd_, command, &argument) != 0) {
        int e = errno;
        log().print(L"[ERROR] NET SSocket::ioControl: ioctl error: %d", e);
        return netResFromErrno(e);
    }
    return SUCCESS;
}

SNetRes SSocket::setSockOptRaw(int level, int option, const void* value, socklen_t length)
{
    if (!isOpen())
        return MISUSE;
    if (::setsockopt(fd_, level, option, value, length) != 0) {
        int e = errno;
        log().print(L"[ERROR] NET SSocket::setSockOptRaw: setsockopt error: %d", e);
        return netResFromErrno(e);
    }
    return SUCCESS;
}

SNetRes SSocket::getSockOptRaw(int level, int option, void* value, socklen_t& length)
{
    if (!isOpen())
        return MISUSE;
    if (::getsockopt(fd_, level, option, value, &length) != 0) {
        int e = errno;
        log().print(L"[ERROR] NET SSocket::getSockOptRaw: getsockopt error: %d", e);
        return netResFromErrno(e);
    }
    return SUCCESS;
}

SNetRes SSocket::setBlocking(bool on)
{
    int nonBlocking = on ? 0 : 1;
    return ioControl(FIONBIO, nonBlocking);
}

SNetRes SSocket::setReuseAddress(bool on)
{
    int v = on ? 1 : 0;
    return setSockOptRaw(SOL_SOCKET, SO_REUSEADDR, &v, sizeof v);
}

SNetRes SSocket::getSocketError(int& error)
{
    socklen_t len = sizeof error;
    return getSockOptRaw(SOL_SOCKET, SO_ERROR, &error, len);
}

SNetRes SSocket::bindSocket(const SEndpoint& endpoint, bool reuseAddress)
{
    bool wasOpen = isOpen();
    if (!wasOpen) {
        SNetRes r = createSocket(endpoint.family());
        if (r != SUCCESS)
            return r;
    }
    if (reuseAddress) {
        SNetRes r = setReuseAddress(true);
        if (r != SUCCESS) {
            if (!wasOpen)
                close();
            return r;
        }
    }
    if (::bind(fd_, endpoint.raw(), endpoint.rawLength()) != 0) {
        int e = errno;
        if (!wasOpen)
            close();
        log().print(L"[ERROR] NET SSocket::bindSocket: bind error: %d", e);
        return netResFromErrno(e);
    }
    return SUCCESS;
}

void SSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    sendTimeoutMs_ = ~0u;
}

SNetRes SStreamSocket::createSocket(SNet::Family family)
{
    return SSocket::createSocket(family, SOCK_STREAM, IPPROTO_TCP);
}

SNetRes SStreamSocket::connect(const SEndpoint& endpoint, std::uint32_t timeoutMs)
{
    if (!isOpen()) {
        SNetRes r = createSocket(endpoint.family());
        if (r != SUCCESS)
            return r;
    }
    SNetRes r = setBlocking(false);
    if (r != SUCCESS) {
        close();
        return r;
    }
    if (::connect(fd_, endpoint.raw(), endpoint.rawLength()) != 0) {
        int e = errno;
        if (e != EINPROGRESS && e != EAGAIN) {
            close();
            log().print(L"[ERROR] NET SStreamSocket::connect: connect error: %d", e);
            return netResFromErrno(e);
        }
        int error = 0;
        r = waitFor(POLLOUT, timeoutMs, error);
        if (r == TIMEOUT) {
            close();
            log().print(L"[ERROR] NET SStreamSocket::connect: timeout");
            return TIMEOUT;
        }
        if (r != SUCCESS) {
            close();
            log().print(L"[ERROR] NET SStreamSocket::connect: select error: %d", error);
            return r;
        }
        int pending = 0;
        r = getSocketError(pending);
        if (r != SUCCESS) {
            close();
            return r;
        }
        if (pending) {
            close();
            log().print(L"[ERROR] NET SStreamSocket::connect: connect error: %d", pending);
            return netResFromErrno(pending);
        }
    }
    r = setBlocking(true);
    if (r != SUCCESS) {
        close();
        return r;
    }
    log().print(L"NET SStreamSocket::connect: connected");
    return SUCCESS;
}

SNetRes SDatagramSocket::createSocket(SNet::Family family)
{
    return SSocket::createSocket(family, SOCK_DGRAM, IPPROTO_UDP);
}

} // namespace VeltorFramework::NetSDK
