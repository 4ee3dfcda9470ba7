// Stream and datagram sockets whose waits are bounded by time-outs; every failure is logged under
// VF_NET_SDK with its errno and answered as an SNetRes.
#pragma once

#include "net/SEndpoint.h"
#include "net/SNetRes.h"

#include <cstdint>

#include <sys/uio.h>

namespace VeltorFramework::NetSDK {

class SSocket {
public:
    SSocket() = default;
    virtual ~SSocket();
    SSocket(const SSocket&) = delete;
    SSocket& operator=(const SSocket&) = delete;

    // A new socket of the family, replacing the one held; the subclass picks type and protocol.
    virtual SNetRes createSocket(SNet::Family family) = 0;
    SNetRes createSocket(SNet::Family family, int type, int protocol);

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    SNetRes canSend(std::uint32_t timeoutMs);
    SNetRes canReceive(std::uint32_t timeoutMs);
    // One send after the socket turned writable; `sent` the bytes taken.
    SNetRes sendData(const void* data, std::uint32_t length, std::uint32_t timeoutMs, std::uint32_t& sent);
    // The parts in order (at most kMaxParts, 4 GB in all) as one send after the socket turned
    // writable; `sent` the bytes taken from their start.
    static constexpr int kMaxParts = 128;
    SNetRes sendGather(const iovec* parts, int count, std::uint32_t timeoutMs, std::uint32_t& sent);
    // One receive after the socket turned readable; `received` 0 when the peer closed.
    SNetRes receiveData(void* buffer, std::uint32_t size, std::uint32_t timeoutMs, std::uint32_t& received);
    SNetRes getLocalEndpoint(SEndpoint& endpoint);
    SNetRes ioControl(unsigned long command, int& argument);
    SNetRes setSockOptRaw(int level, int option, const void* value, socklen_t length);
    SNetRes getSockOptRaw(int level, int option, void* value, socklen_t& length);
    SNetRes setBlocking(bool on);
    SNetRes setReuseAddress(bool on);
    SNetRes getSocketError(int& error);
    SNetRes bindSocket(const SEndpoint& endpoint, bool reuseAddress);
    void close();
    // Works on a descriptor someone else owns (closing the one held first); detach gives it back
    // unclosed.
    void attach(int fd)
    {
        close();
        fd_ = fd;
    }
    int detach()
    {
        int fd = fd_;
        fd_ = -1;
        sendTimeoutMs_ = ~0u;
        return fd;
    }

protected:
    // Waits for the events on the socket; TIMEOUT on expiry, or the poll's error.
    SNetRes waitFor(short events, std::uint32_t timeoutMs, int& error);

    int fd_ = -1;
    std::uint32_t sendTimeoutMs_ = ~0u; // the send time-out set on the socket, ~0 none yet
};

class SStreamSocket : public SSocket {
public:
    using SSocket::createSocket;
    SNetRes createSocket(SNet::Family family) override;
    // Connects within `timeoutMs`; every failure leaves the socket closed.
    SNetRes connect(const SEndpoint& endpoint, std::uint32_t timeoutMs);
};

class SDatagramSocket : public SSocket {
public:
    using SSocket::createSocket;
    SNetRes createSocket(SNet::Family family) override;
};

} // namespace VeltorFramework::NetSDK
