// The machine's own interfaces that are up, one entry per address.
#pragma once

#include "net/SIPAddress.h"
#include "net/SNetRes.h"

#include <cstdint>
#include <vector>

namespace VeltorFramework::NetSDK {

struct SLocalInterface {
    SIPAddress address;
    SIPAddress netmask;
    std::uint32_t interfaceIndex = 0;
};

// Appends the IPv4 addresses of the interfaces that are up (index 0).
SNetRes GetLocalInterfacesV4(std::vector<SLocalInterface>& list);
// Appends the IPv6 addresses of the interfaces that are up and running (scope 0, zero netmask, the
// interface's index).
SNetRes GetLocalInterfacesV6(std::vector<SLocalInterface>& list);
// Clears the list, scans IPv4 and, when that succeeded, IPv6; the result of the last scan run.
SNetRes GetLocalInterfaces(std::vector<SLocalInterface>& list);
// Clears the list and scans one family.
SNetRes GetLocalInterfaces(SNet::Family family, std::vector<SLocalInterface>& list);

} // namespace VeltorFramework::NetSDK
