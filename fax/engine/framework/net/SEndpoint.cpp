// Socket addresses.
#include "net/SEndpoint.h"

#include "core/VFStringRoutines.h"

#include <cstring>
#include <string>

namespace VeltorFramework::NetSDK {

SEndpoint::SEndpoint()
{
    std::memset(&raw_, 0, sizeof raw_);
    raw_.v4.sin_family = AF_INET;
}

SEndpoint::SEndpoint(const SIPAddress& address, std::uint16_t port) : SEndpoint()
{
    if (address.family() == SNet::IPv6) {
        raw_.v6.sin6_family = AF_INET6;
        raw_.v6.sin6_port = htons(port);
        std::memcpy(&raw_.v6.sin6_addr, address.bytes(), 16);
        raw_.v6.sin6_scope_id = address.getScopeId();
    } else {
        raw_.v4.sin_port = htons(port);
        std::memcpy(&raw_.v4.sin_addr, address.bytes(), 4);
    }
}

bool SEndpoint::fromRaw(const sockaddr* raw, socklen_t length, SEndpoint& out)
{
    if (!raw)
        return false;
    if (length == sizeof(sockaddr_in) && raw->sa_family == AF_INET) {
        out = SEndpoint();
        std::memcpy(&out.raw_.v4, raw, sizeof(sockaddr_in));
        return true;
    }
    if (length == sizeof(sockaddr_in6) && raw->sa_family == AF_INET6) {
        out = SEndpoint();
        std::memcpy(&out.raw_.v6, raw, sizeof(sockaddr_in6));
        return true;
    }
    return false;
}

SIPAddress SEndpoint::getAddress() const
{
    if (family() == SNet::IPv6)
        return SIPAddress::fromIPv6Bytes(reinterpret_cast<const std::uint8_t*>(&raw_.v6.sin6_addr),
                                         raw_.v6.sin6_scope_id);
    return SIPAddress::fromIPv4Bytes(reinterpret_cast<const std::uint8_t*>(&raw_.v4.sin_addr));
}

std::uint16_t SEndpoint::getPort() const
{
    return ntohs(family() == SNet::IPv6 ? raw_.v6.sin6_port : raw_.v4.sin_port);
}

SWString SEndpoint::toString() const
{
    std::wstring s = getAddress().toString(true).c_str();
    if (family() == SNet::IPv6)
        s = L"[" + s + L"]";
    if (getPort()) {
        wchar_t p[16];
        VFStringRoutines::Sprintf(p, 16, L":%u", getPort());
        s += p;
    }
    SWString out;
    out.assign(s.c_str(), s.size());
    return out;
}

bool operator<(const SEndpoint& a, const SEndpoint& b)
{
    SIPAddress x = a.getAddress(), y = b.getAddress();
    if (x < y)
        return true;
    if (y < x)
        return false;
    return a.getPort() < b.getPort();
}

bool operator==(const SEndpoint& a, const SEndpoint& b)
{
    return a.getAddress() == b.getAddress() && a.getPort() == b.getPort();
}

} // namespace VeltorFramework::NetSDK
