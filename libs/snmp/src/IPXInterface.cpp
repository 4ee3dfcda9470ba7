#include "snmp/IPXInterface.h"

#include "Trace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netipx/ipx.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using snmp::detail::trace;

namespace snmp {

// Closes the socket.
IPXInterface::~IPXInterface()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Opens a non-blocking IPX datagram socket bound to the socket number.
int IPXInterface::openSocket(unsigned short socketNumber, int& fd)
{
    fd = ::socket(AF_IPX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        trace("IPX socket creation failed (%d)\n", errno);
        return IPX_CREATE_SOCKET_ERROR;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        ::close(fd);
        fd = -1;
        return IPX_IOCTL_ERROR;
    }
    sockaddr_ipx a{};
    a.sipx_family = AF_IPX;
    a.sipx_port = htons(socketNumber);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        fd = -1;
        return IPX_BIND_ERROR;
    }
    return 0;
}

// Opens the SNMP socket 0x900F.
int IPXInterface::initialize()
{
    if (initialised_)
        return 0;
    if (int rc = openSocket(snmpSocket, fd_))
        return rc;
    initialised_ = true;
    return 0;
}

// Waits for the socket to become writable; 1 writable, 0 expired, -1 the wait failed.
int IPXInterface::waitWritable()
{
    int last = 0;
    for (int attempt = 0; attempt <= retry_; ++attempt) {
        pollfd p{fd_, POLLOUT, 0};
        int n = poll(&p, 1, timeout_ * 1000);
        if (n > 0)
            return 1;
        last = n < 0 ? -1 : 0;
    }
    return last;
}

// Sends one datagram to a network, node and socket number; 0 or -1.
int IPXInterface::sendTo(const char* data, int length, unsigned network, const unsigned char* node,
                         unsigned short sock)
{
    sockaddr_ipx a{};
    a.sipx_family = AF_IPX;
    a.sipx_port = htons(sock);
    a.sipx_network = htonl(network);
    std::memcpy(a.sipx_node, node, IPX_NODE_LEN);
    return sendto(fd_, data, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) <
                   0
               ? -1
               : 0;
}

// Sends one datagram to every node of the local network.
int IPXInterface::broadcast(const char* data, int length)
{
    if (!initialised_)
        return IPX_INIT_ERROR;
    if (!data || length <= 0)
        return IPX_BCAST_INVALID_REQUEST;
    int on = 1;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return IPX_BCAST_SOCKOPT_ERROR;
    static const unsigned char all[IPX_NODE_LEN] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (waitWritable() != 1)
        return IPX_BCAST_TIMEOUT;
    return sendTo(data, length, 0, all, snmpSocket) == 0 ? 0 : IPX_BCAST_SEND_ERROR;
}

// Sends one datagram to the target's IPX address.
int IPXInterface::send(Target& target, const char* data, int length)
{
    if (!initialised_)
        return IPX_INIT_ERROR;
    if (!data || length <= 0 || target.getIPXAddress().isValid() != 0)
        return IPX_TX_INVALID_REQUEST;
    int off = 0;
    if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &off, sizeof off) != 0)
        return IPX_TX_SOCKOPT_ERROR;
    const char* text = target.getIPXAddress().getValue();
    unsigned network = 0;
    unsigned char node[IPX_NODE_LEN];
    std::sscanf(text, "%8x", &network);
    for (int i = 0; i < IPX_NODE_LEN; ++i) {
        unsigned b = 0;
        std::sscanf(text + 8 + 2 * i, "%2x", &b);
        node[i] = static_cast<unsigned char>(b);
    }
    int w = waitWritable();
    if (w != 1)
        return w == 0 ? IPX_TX_TIMEOUT : IPX_TX_SEND_ERROR;
    return sendTo(data, length, network, node, snmpSocket) == 0 ? 0 : IPX_TX_SEND_ERROR;
}

// Waits for one datagram, retry count + 1 times up to the timeout each.
int IPXInterface::receive(char* buffer, int* length, char* sender)
{
    for (int attempt = 0; attempt <= retry_; ++attempt) {
        int rc = receiveWithin(buffer, length, sender, timeout_ * 1000);
        if (rc != IP_RX_TIMEOUT)
            return rc;
    }
    return IP_RX_TIMEOUT;
}

// Waits at most the milliseconds for one datagram; the sender as 20 hex digits of network and node.
int IPXInterface::receiveWithin(char* buffer, int* length, char* sender, int milliseconds)
{
    if (!initialised_)
        return IPX_INIT_ERROR;
    if (!buffer || !length || *length <= 0)
        return IPX_RX_INVALID_REQUEST;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0)
        return IP_RX_TIMEOUT;
    sockaddr_ipx from{};
    socklen_t len = sizeof from;
    ssize_t r = recvfrom(fd_, buffer, static_cast<std::size_t>(*length), MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&from), &len);
    if (r < 0 || r > *length)
        return IP_RX_ERROR;
    *length = static_cast<int>(r);
    if (sender) {
        std::snprintf(sender, senderTextSize, "%08X%02X%02X%02X%02X%02X%02X", ntohl(from.sipx_network),
                      from.sipx_node[0], from.sipx_node[1], from.sipx_node[2], from.sipx_node[3],
                      from.sipx_node[4], from.sipx_node[5]);
    }
    return 0;
}

// Sends the probe datagram to socket 3301 of every node; 1 when it went out.
int IPXInterface::isAvailable()
{
    if (int rc = initialize())
        return rc;
    int fd = -1;
    if (int rc = openSocket(probeSocket, fd))
        return rc;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_ipx a{};
    a.sipx_family = AF_IPX;
    a.sipx_port = htons(probeSocket);
    std::memset(a.sipx_node, 0xFF, IPX_NODE_LEN);
    ssize_t r = sendto(fd, "STATCHECK", 9, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(fd);
    return r >= 0 ? 1 : 0;
}

} // namespace snmp
