#include "snmp/Target.h"

#include "Trace.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>

using snmp::detail::trace;

namespace snmp {

namespace {
// True when the community has 1 to 25 characters.
bool validCommunity(const char* c)
{
    if (!c)
        return false;
    std::size_t n = strnlen(c, 26);
    return n >= 1 && n <= 25;
}
std::mutex defaultLock;
std::string defaultValue = "public";
} // namespace

// Sets the community new targets start with.
int Target::setDefaultCommunity(const char* community)
{
    if (!validCommunity(community))
        return SNMP_INVALID_COMMUNITY;
    std::lock_guard<std::mutex> l(defaultLock);
    defaultValue = community;
    return 0;
}

// The community new targets start with.
std::string Target::defaultCommunity()
{
    std::lock_guard<std::mutex> l(defaultLock);
    return defaultValue;
}

// A target with no address, retry 0, timeout 3 and the default communities.
Target::Target() : readCommunity_(defaultCommunity()), writeCommunity_(readCommunity_) {}

// A target for the address.
Target::Target(const NetworkAddress& address) : Target()
{
    setAddress(address);
}

// A target for the address with the given communities (an invalid one leaves the default).
Target::Target(const NetworkAddress& address, const char* readCommunity, const char* writeCommunity)
    : Target(address)
{
    setReadCommunity(readCommunity);
    setWriteCommunity(writeCommunity);
}

// Stores the address in the slot of its class.
void Target::setAddress(const NetworkAddress& address)
{
    switch (address.getAddressType()) {
    case SNMP_AT_IPADDRESS:
        setIPAddress(static_cast<const IPAddress&>(address));
        break;
    case SNMP_AT_IPXADDRESS:
        setIPXAddress(static_cast<const IPXAddress&>(address));
        break;
    case SNMP_AT_PHYSADDRESS:
        setPhysAddress(static_cast<const PhysAddress&>(address));
        break;
    case SNMP_AT_IPV6ADDRESS:
        setIPv6Address(static_cast<const IPv6Address&>(address));
        break;
    }
}

// 0 to 5 retries; -18 otherwise.
int Target::setRetryCount(int count)
{
    if (count < 0 || count > 5)
        return SNMP_INVALID_RETRY_COUNT;
    retry_ = count;
    return 0;
}

// 1 to 60 seconds; -19 otherwise.
int Target::setTimeout(int seconds)
{
    if (seconds < 1 || seconds > 60)
        return SNMP_INVALID_TIMEOUT;
    timeout_ = seconds;
    return 0;
}

// A read community of 1 to 25 characters; -51 and no change otherwise.
int Target::setReadCommunity(const char* community)
{
    if (!validCommunity(community))
        return SNMP_INVALID_COMMUNITY;
    readCommunity_ = community;
    return 0;
}

// A write community of 1 to 25 characters; -51 and no change otherwise.
int Target::setWriteCommunity(const char* community)
{
    if (!validCommunity(community))
        return SNMP_INVALID_COMMUNITY;
    writeCommunity_ = community;
    return 0;
}

// Replaces the IPv4 address with a valid one; its own code otherwise.
int Target::setIPAddress(const IPAddress& address)
{
    if (int rc = address.isValid())
        return rc;
    ip_ = address;
    ipFromHost_ = false;
    return 0;
}

// Replaces the IPX address with a valid one; its own code otherwise.
int Target::setIPXAddress(const IPXAddress& address)
{
    if (int rc = address.isValid())
        return rc;
    ipx_ = address;
    return 0;
}

// Replaces the physical address with a valid one; its own code otherwise.
int Target::setPhysAddress(const PhysAddress& address)
{
    if (int rc = address.isValid())
        return rc;
    phys_ = address;
    return 0;
}

// Appends a valid IPv6 address; -3 when invalid, -1 when ten are stored.
int Target::setIPv6Address(const IPv6Address& address)
{
    if (address.isValid() != 0)
        return SNMP_INVALID_IPADDRESS;
    if (ipv6_.size() >= maxIPv6Addresses)
        return SNMP_GENERAL_ERROR;
    ipv6_.push_back(address);
    ipv6FromHost_.push_back(false);
    return 0;
}

// The IPv6 entry at the position; the first entry (or an empty address) outside the list.
const IPv6Address& Target::getIPv6Address(int index) const
{
    static const IPv6Address empty;
    if (index >= 0 && index < static_cast<int>(ipv6_.size()))
        return ipv6_[static_cast<std::size_t>(index)];
    return ipv6_.empty() ? empty : ipv6_.front();
}

// Sets the agent host and forgets the addresses an earlier resolution stored; -52 for no host.
int Target::setAgentAddress(const char* host)
{
    if (!host) {
        trace("No agent address set!!!\n");
        return SNMP_NO_ADDRESS_IN_TARGET;
    }
    host_ = host;
    hasHost_ = true;
    resolved_ = 0;
    if (ipFromHost_) {
        // Assignment keeps the old value for an empty source, so the address is made anew.
        std::destroy_at(&ip_);
        std::construct_at(&ip_);
        ipFromHost_ = false;
    }
    for (std::size_t i = ipv6_.size(); i-- > 0;) {
        if (ipv6FromHost_[i]) {
            ipv6_.erase(ipv6_.begin() + static_cast<std::ptrdiff_t>(i));
            ipv6FromHost_.erase(ipv6FromHost_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    trace("Setting agent address as: %s\n", host);
    return 0;
}

// 1 when no agent host is set, else the resolved flag.
int Target::isAddressResolved() const
{
    return hasHost_ ? resolved_ : 1;
}

// Resolves the agent host into the IPv4 address and the IPv6 list.
int Target::ResolveAddress()
{
    trace("Target::ResolveAddress() ->\n");
    if (isAddressResolved() == 1)
        return resolved_ ? 0 : SNMP_GENERAL_ERROR;
    const char* host = host_.c_str();
    if (isValidIPv4Address(host)) {
        trace("Identified agent address[%s] as valid IPv4 address\n", host);
        ip_ = IPAddress(host);
        ipFromHost_ = true;
        resolved_ = 1;
        return 0;
    }
    if (isValidIPv6Address(host)) {
        trace("Identified agent address[%s] as valid IPv6 address\n", host);
        if (setIPv6Address(IPv6Address(host)) == 0)
            ipv6FromHost_.back() = true;
        resolved_ = 1;
        return 0;
    }
    trace("Resolving [%s] address...\n", host);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* res = nullptr;
    int rc = getaddrinfo(host, "161", &hints, &res);
    if (rc == EAI_NONAME || rc == EAI_NODATA) {
        trace("getaddrinfo failed(WSANO_DATA)\n");
        return IP_CREATE_SOCKET_ERROR;
    }
    if (rc != 0) {
        trace("getaddrinfo(%s, NULL, ...) failed, rc = %d\n", host, rc);
        return IP_INIT_ERROR;
    }
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        char text[NI_MAXHOST];
        int nrc = getnameinfo(ai->ai_addr, ai->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
        if (nrc != 0) {
            trace("getnameinfo() failed. Error: %d\n", nrc);
            break;
        }
        trace("Remote agent address = %s (Family: %d)\n", text, ai->ai_family);
        if (ai->ai_family == AF_INET) {
            ip_ = IPAddress(text);
            ipFromHost_ = true;
            resolved_ = 1;
        } else if (ai->ai_family == AF_INET6) {
            if (setIPv6Address(IPv6Address(text)) == 0)
                ipv6FromHost_.back() = true;
            resolved_ = 1;
        } else {
            trace("Unknown type of family -> %d\n", ai->ai_family);
        }
    }
    freeaddrinfo(res);
    return resolved_ ? 0 : SNMP_GENERAL_ERROR;
}

// 1 when the text passes the IPv4 rule.
int Target::isValidIPv4Address(const char* text)
{
    return IPAddress::isValidText(text) ? 1 : 0;
}

// 1 when the text passes the IPv6 rule.
int Target::isValidIPv6Address(const char* text)
{
    return IPv6Address::isValidText(text) ? 1 : 0;
}

// The address at one step of the walk in the current order; null past its end.
const NetworkAddress* Target::addressAt(int step) const
{
    const int n6 = static_cast<int>(ipv6_.size());
    const bool v4 = ip_.isValid() == 0;
    switch (order_) {
    case 1:
        return step == 0 && v4 ? &ip_ : nullptr;
    case 2:
        return step < n6 ? &ipv6_[static_cast<std::size_t>(step)] : nullptr;
    case 4:
        if (v4) {
            if (step == 0)
                return &ip_;
            --step;
        }
        return step < n6 ? &ipv6_[static_cast<std::size_t>(step)] : nullptr;
    case 8:
        if (step < n6)
            return &ipv6_[static_cast<std::size_t>(step)];
        return step == n6 && v4 ? &ip_ : nullptr;
    default:
        return nullptr;
    }
}

// Restarts the walk and gives its first address.
const NetworkAddress* Target::getFirstAddress()
{
    cursor_ = 0;
    return getNextAddress();
}

// Gives the next address of the walk.
const NetworkAddress* Target::getNextAddress()
{
    const NetworkAddress* a = addressAt(cursor_);
    if (a)
        ++cursor_;
    return a;
}

// 0 when one address is valid and both communities have 1 to 25 characters; -23 otherwise.
int Target::isValid() const
{
    bool any = ip_.isValid() == 0 || ipx_.isValid() == 0 || phys_.isValid() == 0;
    for (const IPv6Address& a : ipv6_)
        any = any || a.isValid() == 0;
    if (!any || !validCommunity(readCommunity_.c_str()) || !validCommunity(writeCommunity_.c_str()))
        return SNMP_INVALID_TARGET;
    return 0;
}

} // namespace snmp
