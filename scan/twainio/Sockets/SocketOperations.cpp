// TCP sockets of the network port.
#include "SocketOperations.h"

#include "IoNetLoggers.h"
#include "Services/Verification.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Waits for one event on the socket: 1 ready, 0 timed out, -1 failed (errno set).
int waitFor(int socket, short event, unsigned long timeoutMs)
{
    pollfd p{socket, event, 0};
    const int limit = timeoutMs > 0x7FFFFFFFul ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
    int rc;
    do
        rc = ::poll(&p, 1, limit);
    while (rc < 0 && errno == EINTR);
    return rc;
}

} // namespace

namespace SocketOperations {

// A stream socket with the TCP protocol.
int createTCP(SocketFamily family)
{
    const int endpoint = ::socket(static_cast<int>(family), SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    TWAINIO_VERIFY(SocketOperationsLogger(), endpoint != kInvalidSocket,
                   "( endpoint != SOCKET_INVALID_DESCRIPTOR)", SystemMessage(errno));
    SocketOperationsLogger().Log("TCP socket %d created", endpoint);
    return endpoint;
}

} // namespace SocketOperations

// A non-blocking connect waited for with poll, then the socket made blocking again.
bool SocketConnectTimeout(int socket, const sockaddr* address, socklen_t length, unsigned long timeoutMs)
{
    AbstractLogger& log = SocketOperationsLogger();
    const int flags = ::fcntl(socket, F_GETFL);
    if (!TWAINIO_VERIFY(log, flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0,
                        "( non_blocking_set )", SystemMessage(errno)))
        return false;
    int error = 0;
    if (::connect(socket, address, length) != 0) {
        error = errno;
        if (error == EINPROGRESS || error == EINTR) {
            const int ready = waitFor(socket, POLLOUT, timeoutMs);
            if (ready == 0) {
                error = ETIMEDOUT;
                log.Log("connecting timeout %lu ms expired!", timeoutMs);
            } else if (ready < 0) {
                error = errno;
            } else {
                socklen_t size = sizeof error;
                if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
    }
    ::fcntl(socket, F_SETFL, flags);
    if (error != 0)
        log.Log("socket %d: connect failed: %s", socket, SystemMessage(error).c_str());
    return error == 0;
}

// Closes a socket.
bool SocketDestroy(int socket)
{
    AbstractLogger& log = SocketOperationsLogger();
    if (!TWAINIO_VERIFY(log, socket != SocketOperations::kInvalidSocket,
                        "( endpoint != SOCKET_INVALID_DESCRIPTOR)", "check for already closed handle"))
        return true;
    if (!TWAINIO_VERIFY(log, ::close(socket) == 0, "( result != SOCKET_INVALID_RESULT)",
                        SystemMessage(errno)))
        return false;
    log.Log("socket %d destroyed", socket);
    return true;
}

// One send, never raising SIGPIPE; with a time-out it waits for room first and takes what fits.
bool SocketSend(int socket, const void* data, unsigned long size, unsigned long* sent,
                unsigned long timeoutMs)
{
    AbstractLogger& log = SocketOperationsLogger();
    if (!TWAINIO_VERIFY(log, data && size && sent, "(data_buffer && buffer_size && bytes_processed )",
                        "check parameters"))
        return false;
    *sent = 0;
    int flags = MSG_NOSIGNAL;
    if (timeoutMs) {
        const int ready = waitFor(socket, POLLOUT, timeoutMs);
        if (ready == 0) {
            log.Log("sending timeout %lu ms expired!", timeoutMs);
            return false;
        }
        if (!TWAINIO_VERIFY(log, ready > 0, "( total_sockets_ready > 0 )", SystemMessage(errno)))
            return false;
        flags |= MSG_DONTWAIT;
    }
    ssize_t n;
    do
        n = ::send(socket, data, size, flags);
    while (n < 0 && errno == EINTR);
    if (!TWAINIO_VERIFY(log, n >= 0, "( SOCKET_INVALID_SSIZE != bytes_actually_sent )",
                        SystemMessage(errno))) {
        log.Log("No bytes actually sent!");
        return false;
    }
    *sent = static_cast<unsigned long>(n);
    log.Log("socket %d: %lu of %lu bytes sent", socket, *sent, size);
    return true;
}

// Waits for data, then one receive.
bool SocketReceiveTimeout(int socket, void* buffer, unsigned long size, unsigned long* got,
                          unsigned long timeoutMs)
{
    AbstractLogger& log = SocketOperationsLogger();
    if (!TWAINIO_VERIFY(log, buffer && size && got && timeoutMs,
                        "(data_buffer && buffer_size && bytes_processed && timeout_ms )", "check parameters"))
        return false;
    *got = 0;
    const int ready = waitFor(socket, POLLIN, timeoutMs);
    if (ready == 0) {
        log.Log("reading timeout %lu ms expired!", timeoutMs);
        return false;
    }
    if (!TWAINIO_VERIFY(log, ready > 0, "( total_sockets_ready > 0 )", SystemMessage(errno)))
        return false;
    ssize_t n;
    do
        n = ::recv(socket, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    if (!TWAINIO_VERIFY(log, n >= 0, "( SOCKET_INVALID_SSIZE != bytes_actually_read )",
                        SystemMessage(errno))) {
        log.Log("No bytes actually read!");
        return false;
    }
    *got = static_cast<unsigned long>(n);
    log.Log("socket %d: %lu of %lu bytes read", socket, *got, size);
    if (n == 0) {
        log.Log("No bytes actually read, probably other side closed the socket!");
        return false;
    }
    return true;
}
