// An agent to send requests to: its addresses, communities, retry count and timeout.
#pragma once

#include "snmp/IPAddress.h"
#include "snmp/IPXAddress.h"
#include "snmp/IPv6Address.h"
#include "snmp/NetworkAddress.h"
#include "snmp/PhysAddress.h"

#include <string>
#include <vector>

namespace snmp {

class Target {
public:
    static constexpr int maxIPv6Addresses = 10;

    // The read and write community a new target starts with (a setting; "public" unless changed).
    // A community of 1 to 25 characters is taken; -51 otherwise.
    static int setDefaultCommunity(const char* community);
    static std::string defaultCommunity();

    Target();
    Target(const Target& other) = default;
    explicit Target(const NetworkAddress& address);
    Target(const NetworkAddress& address, const char* readCommunity, const char* writeCommunity);
    Target& operator=(const Target& other) = default;
    virtual ~Target() = default;

    int setRetryCount(int count);
    int getRetryCount() const { return retry_; }
    int setTimeout(int seconds);
    int getTimeout() const { return timeout_; }
    int setReadCommunity(const char* community);
    int setWriteCommunity(const char* community);
    const char* getReadCommunity() const { return readCommunity_.c_str(); }
    const char* getWriteCommunity() const { return writeCommunity_.c_str(); }

    int setIPAddress(const IPAddress& address);
    int setIPXAddress(const IPXAddress& address);
    int setPhysAddress(const PhysAddress& address);
    const IPAddress& getIPAddress() const { return ip_; }
    const IPXAddress& getIPXAddress() const { return ipx_; }
    const PhysAddress& getPhysAddress() const { return phys_; }
    int setIPv6Address(const IPv6Address& address);
    // The entry at the position; the first entry for a position outside the list.
    const IPv6Address& getIPv6Address(int index) const;
    int getIPv6AddressCount() const { return static_cast<int>(ipv6_.size()); }

    // Sets the agent host text to be resolved before the next request.
    int setAgentAddress(const char* host);
    const char* getAgentAddress() const { return hasHost_ ? host_.c_str() : nullptr; }
    int isAddressResolved() const;
    int ResolveAddress();
    static int isValidIPv4Address(const char* text);
    static int isValidIPv6Address(const char* text);

    void setIPAddressOrder(int order) { order_ = order; }
    int getIPAddressOrder() const { return order_; }
    // The first address of the walk in the address order; null when there is none.
    const NetworkAddress* getFirstAddress();
    // The next address of the walk; null at its end.
    const NetworkAddress* getNextAddress();

    int isValid() const;

private:
    void setAddress(const NetworkAddress& address);
    const NetworkAddress* addressAt(int step) const;

    IPAddress ip_;
    IPXAddress ipx_;
    PhysAddress phys_;
    int retry_ = 0;
    int timeout_ = 3;
    std::string readCommunity_;
    std::string writeCommunity_;
    std::string host_;
    bool hasHost_ = false;
    int resolved_ = 0;
    // The IPv4 address and the count of IPv6 entries that the last resolution stored.
    bool ipFromHost_ = false;
    std::vector<IPv6Address> ipv6_;
    std::vector<bool> ipv6FromHost_;
    int order_ = 4;
    int cursor_ = 0;
};

} // namespace snmp
