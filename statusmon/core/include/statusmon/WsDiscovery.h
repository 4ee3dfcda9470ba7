// A WS-Discovery client for one device: Resolve of its endpoint (Probe when no match comes), sent
// to 239.255.255.250:3702 and [FF02::C]:3702 on every multicast interface, or unicast to the
// discovery-address setting, each phase waiting a bounded time for the match that names the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WsDiscovery {
public:
    // How long each of Resolve and Probe waits for its match.
    static constexpr unsigned kWaitMs = 1000;
    static constexpr std::uint16_t kPort = 3702;
    // The setting: HKEY_LOCAL_MACHINE "SOFTWARE\QVR\Brisel", text "WSDDiscoveryAddress" ("host",
    // "host:port" or "[IPv6]:port"); when it is set, discovery goes to that address only.
    static constexpr const wchar_t* kSettingKey = L"SOFTWARE\\QVR\\Brisel";
    static constexpr const wchar_t* kSettingValue = L"WSDDiscoveryAddress";

    // The transport addresses of the endpoint ("urn:uuid:..."); false when no match came in time.
    static bool FindXAddrs(const std::string& endpoint, std::vector<std::string>& xaddrs);
    // The XAddrs of the first ResolveMatch or ProbeMatch of a message whose endpoint address names
    // the endpoint (ASCII case ignored); false when the message has none.
    static bool ParseMatches(const std::string& message, const std::string& endpoint,
                             std::vector<std::string>& xaddrs);
    // The Resolve and Probe messages.
    static std::string ResolveMessage(const std::string& endpoint, const std::string& messageId);
    static std::string ProbeMessage(const std::string& messageId);
};
