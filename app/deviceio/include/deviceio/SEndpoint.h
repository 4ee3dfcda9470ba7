// An address and a UDP port; port 0 stands for the standard SNMP port.
#pragma once

#include <cstdint>

#include "deviceio/SIPAddress.h"

namespace VeltorFramework::NetSDK {

class SEndpoint {
public:
    SEndpoint(const SIPAddress& address, std::uint16_t port) : address_(address), port_(port) {}
    const SIPAddress& address() const { return address_; }
    std::uint16_t port() const { return port_; }

private:
    SIPAddress address_;
    std::uint16_t port_;
};

} // namespace VeltorFramework::NetSDK
