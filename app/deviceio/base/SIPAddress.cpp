#include "deviceio/SIPAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

#include "plat/text.h"

namespace VeltorFramework::NetSDK {

// Parses an IPv4 or IPv6 literal; no name is ever looked up.
bool SIPAddress::FromString(const std::wstring& text, SIPAddress& address)
{
    if (text.empty() || text.size() > 64 || text.find(L'\0') != std::wstring::npos)
        return false;
    const std::string s = plat::toUtf8(text);
    SIPAddress parsed;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&parsed.address_);
    if (inet_pton(AF_INET, s.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        parsed.family_ = AF_INET;
        address = parsed;
        return true;
    }
    if (s.find(':') == std::string::npos)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (getaddrinfo(s.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
        return false;
    std::memcpy(&parsed.address_, list->ai_addr, sizeof(sockaddr_in6));
    freeaddrinfo(list);
    parsed.family_ = AF_INET6;
    address = parsed;
    return true;
}

// The literal text of the address.
std::wstring SIPAddress::toString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (family_ == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address_)->sin_addr, text, sizeof text);
    } else if (family_ == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address_)->sin6_addr, text, sizeof text);
    }
    return plat::fromUtf8(text);
}

// The socket address with the given port.
bool SIPAddress::toSockaddr(std::uint16_t port, sockaddr_storage& out, socklen_t& length) const
{
    if (family_ == 0)
        return false;
    out = address_;
    if (family_ == AF_INET) {
        reinterpret_cast<sockaddr_in*>(&out)->sin_port = htons(port);
        length = sizeof(sockaddr_in);
    } else {
        reinterpret_cast<sockaddr_in6*>(&out)->sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    }
    return true;
}

} // namespace VeltorFramework::NetSDK
