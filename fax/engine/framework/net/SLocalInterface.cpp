// The machine's interfaces, as the platform lists them.
#include "net/SLocalInterface.h"

#include "core/SLogger.h"

#include <cerrno>

#include <plat/localaddresses.h>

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
    std::vector<plat::InterfaceAddress> all;
    if (!plat::interfaceAddresses(all))
        return UNKNOWN;
    for (const plat::InterfaceAddress& i : all) {
        if (!(i.flags & IFF_UP) || i.address.family != AF_INET)
            continue;
        if (i.netmask.family != AF_INET) {
            log().print(L"[ERROR] NET GetLocalInterfacesV4: bad family reported");
            continue;
        }
        SLocalInterface e;
        e.address = SIPAddress::fromIPv4Bytes(
            reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in&>(i.address.address).sin_addr));
        e.netmask = SIPAddress::fromIPv4Bytes(
            reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in&>(i.netmask.address).sin_addr));
        list.push_back(e);
    }
    return SUCCESS;
}

SNetRes GetLocalInterfacesV6(std::vector<SLocalInterface>& list)
{
    std::vector<plat::InterfaceAddress> all;
    if (!plat::interfaceAddresses(all)) {
        log().print(L"[ERROR] NET GetLocalInterfacesV6: GetAdaptersAddresses failed with %d", errno);
        return UNKNOWN;
    }
    for (const plat::InterfaceAddress& i : all) {
        if ((i.flags & (IFF_UP | IFF_RUNNING)) != (IFF_UP | IFF_RUNNING) || i.address.family != AF_INET6)
            continue;
        SLocalInterface e;
        e.address = SIPAddress::fromIPv6Bytes(
            reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in6&>(i.address.address).sin6_addr), 0);
        e.netmask = SIPAddress(SNet::IPv6);
        e.interfaceIndex = i.index;
        list.push_back(e);
    }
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
