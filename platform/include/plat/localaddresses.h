// This computer's own addresses: those of its interfaces that are up, loopback ones left out (the
// host name is no guide: Debian's hosts file maps it to 127.0.1.1). A test hook answers in place of
// the interfaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/resolve.h"

namespace plat {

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
