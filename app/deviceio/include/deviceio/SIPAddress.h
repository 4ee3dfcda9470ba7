// An IP address of the framework's network layer: none (family 0), IPv4 or IPv6.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace VeltorFramework::NetSDK {

class SIPAddress {
public:
    // The unspecified address, family 0.
    SIPAddress() = default;

    // Parses an IPv4 or IPv6 literal (an IPv6 one may carry a "%zone"); false and no change otherwise.
    static bool FromString(const std::wstring& text, SIPAddress& address);

    // 0, AF_INET or AF_INET6.
    int family() const { return family_; }
    // The literal text; empty for family 0.
    std::wstring toString() const;
    // The socket address with the port; false for family 0.
    bool toSockaddr(std::uint16_t port, sockaddr_storage& out, socklen_t& length) const;

private:
    int family_ = 0;
    sockaddr_storage address_{};
};

} // namespace VeltorFramework::NetSDK
