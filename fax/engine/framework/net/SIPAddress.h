// An IPv4 or IPv6 address as a value, with its text forms.
#pragma once

#include "core/SString.h"

#include <cstdint>

namespace VeltorFramework::NetSDK {

namespace SNet {
enum Family { IPv4 = 0, IPv6 = 1 };
}

class SIPAddress {
public:
    // The "any" address of the family.
    explicit SIPAddress(SNet::Family family = SNet::IPv4);
    // An IPv4 address from its four bytes in network order.
    static SIPAddress fromIPv4Bytes(const std::uint8_t bytes[4]);
    // An IPv6 address from its sixteen bytes and a scope id.
    static SIPAddress fromIPv6Bytes(const std::uint8_t bytes[16], std::uint32_t scopeId = 0);
    // An IPv6 address from its two 64-bit halves (host order) and a scope id.
    static SIPAddress fromIPv6Halves(std::uint64_t high, std::uint64_t low, std::uint32_t scopeId = 0);
    // 255.255.255.255.
    static SIPAddress broadcastIPv4();

    // Dotted IPv4 (four parts 0-255, ending at the end or a blank), else IPv6 text with an optional
    // "%scope"; only the scoped form may stand in brackets. False for anything else.
    static bool FromString(const wchar_t* text, SIPAddress& out);
    // Dotted IPv4, or IPv6 as RFC 5952 writes it; with `withScope` a non-zero scope id follows "%".
    SWString toString(bool withScope = true) const;

    SNet::Family family() const { return family_; }
    const std::uint8_t* bytes() const { return bytes_; }
    std::uint32_t length() const { return family_ == SNet::IPv4 ? 4 : 16; }

    bool isAny() const;
    bool isLoopback() const;
    bool isLinkLocal() const;
    bool isV4Mapped() const;
    bool isV4Compatible() const;
    // The IPv4 value (host order), also of a mapped or compatible IPv6 address.
    bool toIPv4(std::uint32_t& value) const;
    // Refused (false) for IPv4.
    bool setScopeId(std::uint32_t scopeId);
    std::uint32_t getScopeId() const { return scopeId_; }
    // Takes the first 8 bytes (the /64 prefix) of another IPv6 address; false unless both are IPv6.
    bool copyPrefix(const SIPAddress& other);

    friend bool operator==(const SIPAddress& a, const SIPAddress& b);
    friend bool operator<(const SIPAddress& a, const SIPAddress& b);

private:
    SNet::Family family_;
    std::uint8_t bytes_[16] = {};
    std::uint32_t scopeId_ = 0;
};

} // namespace VeltorFramework::NetSDK
