// The machine's interfaces from getifaddrs.
#include "net/SLocalInterface.h"

#include "core/SLogger.h"

#include <cerrno>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace VeltorFramework::NetSDK {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_NET_SDK");
}

} // namespace

SNetRes GetLocalInterfacesV4(std::vector<SLocalInterface>& list)
{
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0)
        return UNKNOWN;
    for (ifaddrs* i = all; i; i = i->ifa_next) {
        if (!(i->ifa_flags & IFF_UP) || !i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!i->ifa_netmask || i->ifa_netmask->sa_family != AF_INET) {
            log().print(L"[ERROR] NET GetLocalInterfacesV4: bad family reported");
            continue;
        }
        SLocalInterface e;
        e.address = SIPAddress::fromIPv4Bytes(
            reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr));
        e.netmask = SIPAddress::fromIPv4Bytes(
            reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr));
        list.push_back(e);
    }
    ::freeifaddrs(all);
    return SUCCESS;
}

SNetRes GetLocalInterfacesV6(std::vector<SLocalInterface>& list)
{
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) {
        log().print(L"[ERROR] NET GetLocalInterfacesV6: GetAdaptersAddresses failed with %d", errno);
        return UNKNOWN;
    }
    for (ifaddrs* i = all; i; i = i->ifa_next) {
        if ((i->ifa_flags & (IFF_UP | IFF_RUNNING)) != (IFF_UP | IFF_RUNNING) || !i->ifa_addr ||
            i->ifa_addr->sa_family != AF_INET6)
            continue;
        SLocalInterface e;
        e.address = SIPAddress::fromIPv6Bytes(
            reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr), 0);
        e.netmask = SIPAddress(SNet::IPv6);
        e.interfaceIndex = ::if_nametoindex(i->ifa_name);
        list.push_back(e);
    }
    ::freeifaddrs(all);
    return SUCCESS;
}

SNetRes GetLocalInterfaces(std::vector<SLocalInterface>& list)
{
    list.clear();
    SNetRes r = GetLocalInterfacesV4(list);
    if (r == SUCCESS)
        r = GetLocalInterfacesV6(list);
    return r;
}

SNetRes GetLocalInterfaces(SNet::Family family, std::vector<SLocalInterface>& list)
{
    list.clear();
    return family == SNet::IPv6 ? GetLocalInterfacesV6(list) : GetLocalInterfacesV4(list);
}

} // namespace VeltorFramework::NetSDK
