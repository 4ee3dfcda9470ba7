// This computer's own addresses through getifaddrs, or a test's hook in its place.
#include "plat/localaddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::mutex g_hookLock;
LocalAddressesHook g_hook;

// The hook in force, copied out under its lock.
LocalAddressesHook currentHook()
{
    std::lock_guard<std::mutex> l(g_hookLock);
    return g_hook;
}

// Whether the address is 127.0.0.0/8, ::1 or an IPv4 loopback address mapped into IPv6.
bool isLoopback(const ResolvedAddress& r)
{
    if (r.family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(r.address).sin_addr.s_addr) >> 24) == 127;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(r.address).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
}

// Whether the address is kept for the family asked for.
bool wanted(const ResolvedAddress& r, int family)
{
    if (r.family != AF_INET && r.family != AF_INET6)
        return false;
    return (family == AF_UNSPEC || r.family == family) && !isLoopback(r);
}

// A socket address of the family given with its numeric text; AF_UNSPEC for none or another family.
ResolvedAddress fromSocketAddress(const sockaddr* a)
{
    ResolvedAddress r;
    if (!a || (a->sa_family != AF_INET && a->sa_family != AF_INET6))
        return r;
    r.family = a->sa_family;
    r.length = r.family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    std::memcpy(&r.address, a, r.length);
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = r.family == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    if (inet_ntop(r.family, bytes, text, sizeof text) != nullptr)
        r.text = text;
    return r;
}

} // namespace

bool interfaceAddresses(std::vector<InterfaceAddress>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        InterfaceAddress e;
        e.address = fromSocketAddress(i->ifa_addr);
        if (e.address.family == AF_UNSPEC || e.address.text.empty())
            continue;
        e.name = i->ifa_name ? i->ifa_name : "";
        e.index = e.name.empty() ? 0 : if_nametoindex(e.name.c_str());
        e.flags = i->ifa_flags;
        if (i->ifa_netmask && i->ifa_netmask->sa_family == e.address.family)
            e.netmask = fromSocketAddress(i->ifa_netmask);
        if (e.address.family == AF_INET && (i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
            e.broadcast = fromSocketAddress(i->ifa_broadaddr);
        out.push_back(std::move(e));
    }
    freeifaddrs(list);
    return true;
}

// The interfaces' addresses, or the hook's.
std::vector<ResolvedAddress> localAddresses(int family)
{
    std::vector<ResolvedAddress> out;
    if (LocalAddressesHook hook = currentHook()) {
        for (const std::string& text : hook()) {
            ResolvedAddress r = ResolvedAddress::fromNumeric(text);
            if (wanted(r, family))
                out.push_back(r);
        }
        return out;
    }
    std::vector<InterfaceAddress> all;
    interfaceAddresses(all);
    for (InterfaceAddress& i : all)
        if ((i.flags & IFF_UP) && !(i.flags & IFF_LOOPBACK) && wanted(i.address, family))
            out.push_back(std::move(i.address));
    return out;
}

// The first IPv4 address's text.
std::string firstLocalIPv4()
{
    const std::vector<ResolvedAddress> v4 = localAddresses(AF_INET);
    return v4.empty() ? std::string() : v4.front().text;
}

// Installs or removes the hook.
void setLocalAddressesTestHook(LocalAddressesHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}

} // namespace plat
