#include "devicelist/HostIPv4Addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <mutex>

#include "plat/text.h"
#include "plat/trace.h"

namespace {

std::mutex g_hookLock;
HostIPv4AddressesHook g_hook;

} // namespace

// The IPv4 addresses of the interfaces that are up, in the system's order.
HRESULT GetHostIPv4Addresses(const std::wstring& hostName, std::vector<std::wstring>& addresses)
{
    addresses.clear();
    HostIPv4AddressesHook hook;
    {
        std::lock_guard<std::mutex> l(g_hookLock);
        hook = g_hook;
    }
    if (hook)
        return hook(addresses);

    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        plat::trace(L"GetHostIPv4Addresses: the interfaces of " + hostName + L" cannot be read");
        return E_FAIL;
    }
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_UP) == 0)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const in_addr& a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        if (inet_ntop(AF_INET, &a, text, sizeof text) != nullptr)
            addresses.push_back(plat::fromUtf8(text));
    }
    freeifaddrs(list);
    return S_OK;
}

// Installs or removes the test hook.
void SetHostIPv4AddressesTestHook(HostIPv4AddressesHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}
