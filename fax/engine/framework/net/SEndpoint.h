// A socket address (IPv4 or IPv6 with a port) as a value.
#pragma once

#include "net/SIPAddress.h"

#include <cstdint>

#include <netinet/in.h>
#include <sys/socket.h>

namespace VeltorFramework::NetSDK {

class SEndpoint {
public:
    // IPv4 any, port 0.
    SEndpoint();
    SEndpoint(const SIPAddress& address, std::uint16_t port);
    // From a system socket address: only an IPv4 one of its exact size or an IPv6 one of its.
    static bool fromRaw(const sockaddr* raw, socklen_t length, SEndpoint& out);

    SIPAddress getAddress() const;
    std::uint16_t getPort() const;
    SNet::Family family() const { return raw_.v4.sin_family == AF_INET6 ? SNet::IPv6 : SNet::IPv4; }
    const sockaddr* raw() const { return reinterpret_cast<const sockaddr*>(&raw_); }
    socklen_t rawLength() const { return family() == SNet::IPv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }
    // "[v6%scope]" or dotted IPv4, then ":port" when the port is not 0.
    SWString toString() const;

    friend bool operator<(const SEndpoint& a, const SEndpoint& b);
    friend bool operator==(const SEndpoint& a, const SEndpoint& b);

private:
    union {
        sockaddr_in v4;
        sockaddr_in6 v6;
    } raw_;
};

} // namespace VeltorFramework::NetSDK
