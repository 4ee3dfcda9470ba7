// This computer's own addresses: those of its interfaces that are up, loopback ones left out (the
// host name is no guide: Debian's hosts file maps it to 127.0.1.1). A test hook answers in place of
// the interfaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/resolve.h"

namespace plat {

// One IPv4 or IPv6 address of an interface, as the system lists it.
struct InterfaceAddress {
    std::string name;          // the interface's name
    unsigned index = 0;        // its index; 0 when it has none
    unsigned flags = 0;        // its IFF_ flags (up, loopback, broadcast, multicast, running)
    ResolvedAddress address;   // with its numeric text (an IPv6 link-local one without its zone)
    ResolvedAddress netmask;   // family AF_UNSPEC when the system gives none
    ResolvedAddress broadcast; // an IPv4 interface's broadcast address; AF_UNSPEC when it has none
};

// Every IPv4 and IPv6 address of every interface (up or down, loopback included), in the system's
// order; false, with `out` empty, when the interfaces cannot be read. In the process's network
// namespace the list is read again only once the system told of a change to a link or an address.
bool interfaceAddresses(std::vector<InterfaceAddress>& out);

// The non-loopback IPv4 and IPv6 addresses of the interfaces that are up, in the system's order;
// only those of `family` when it is AF_INET or AF_INET6. Empty when the interfaces cannot be read.
std::vector<ResolvedAddress> localAddresses(int family = AF_UNSPEC);
// The text of the first non-loopback IPv4 address ("192.0.2.7"); empty when there is none.
std::string firstLocalIPv4();

// A test hook giving the addresses' numeric texts in place of the interfaces (loopback and
// unreadable texts are left out as from the interfaces). An empty function removes it.
using LocalAddressesHook = std::function<std::vector<std::string>()>;
void setLocalAddressesTestHook(LocalAddressesHook hook);

} // namespace plat
