// Finds the printers and multifunction devices on the local networks and reads their identity by
// SNMP: a broadcast GET-NEXT of the Printer MIB, then a query of each device that answers inside
// it (at most ten at a time), each accepted device handed to the caller's functor. Everything
// runs on the calling thread.
#pragma once

#include "device/SNetDeviceInfo.h"
#include "discovery/SNetDeviceInfoFiller.h"

namespace VeltorFramework::DiscoverySDK {

class ISNetSearchFunctor {
public:
    virtual ~ISNetSearchFunctor() = default;
    // One accepted device; true stops the search.
    virtual bool operator()(Common::Net::SNetDeviceInfo& info) = 0;
};

class SNetDiscovery {
public:
    enum Protocol { ProtocolIPv4 = 0, ProtocolIPv6 = 1, ProtocolAll = 2 };

    SNetDiscovery() = default;
    SNetDiscovery(unsigned long deviceFilter, Protocol protocol)
        : deviceFilter_(static_cast<unsigned>(deviceFilter)), protocol_(protocol)
    {
    }

    void setCommunity(const SWString& community) { community_ = community; }
    void setProtocol(Protocol protocol) { protocol_ = protocol; }
    // Milliseconds one request waits in all (a third per try, two retries).
    void setTimeout(unsigned ms) { timeout_ = ms; }
    // 0 SNMP version 1, 1 version 2c; anything else makes both operations answer false.
    void setSnmpVersion(unsigned version) { snmpVersion_ = version; }

    // True when the functor stopped the search.
    bool findDevices(ISNetSearchFunctor& functor, unsigned long infoFlags);
    // True when the device answered, has the Printer MIB, passed the filter and `info` was filled.
    bool findDeviceByIP(const wchar_t* address, Common::Net::SNetDeviceInfo& info, unsigned long infoFlags);

private:
    template <typename Settings>
    bool findDevicesInternal(ISNetSearchFunctor& functor, unsigned long infoFlags, unsigned timeout);
    template <typename Settings>
    bool findDeviceByIPInternal(const wchar_t* address, Common::Net::SNetDeviceInfo& info, unsigned long infoFlags);

    unsigned deviceFilter_ = 31;
    SWString community_{L"public"};
    Protocol protocol_ = ProtocolAll;
    unsigned timeout_ = 500;
    unsigned snmpVersion_ = 0;
};

} // namespace VeltorFramework::DiscoverySDK
