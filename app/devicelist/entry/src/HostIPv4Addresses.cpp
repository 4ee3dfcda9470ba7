#include "devicelist/HostIPv4Addresses.h"

#include <net/if.h>

#include <mutex>

#include "plat/localaddresses.h"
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

    std::vector<plat::InterfaceAddress> all;
    if (!plat::interfaceAddresses(all)) {
        plat::trace(L"GetHostIPv4Addresses: the interfaces of " + hostName + L" cannot be read");
        return E_FAIL;
    }
    for (const plat::InterfaceAddress& i : all)
        if (i.address.family == AF_INET && (i.flags & IFF_UP))
            addresses.push_back(plat::fromUtf8(i.address.text));
    return S_OK;
}

// Installs or removes the test hook.
void SetHostIPv4AddressesTestHook(HostIPv4AddressesHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}
