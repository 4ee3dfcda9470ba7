// The address behind a WSD port: the port's DNS-SD name is resolved into the device's location
// text ("http://host:port/path"), whose host is the address.
#pragma once

#include <functional>
#include <string>

class WSDPrinterPort {
public:
    // Resolves a "dnssd://" device URI into its location text; true when it resolved.
    using Resolver = std::function<bool(const std::wstring& uri, std::wstring& location)>;
    // The resolver every lookup uses; an empty function restores the system's DNS-SD resolver.
    static void SetResolver(Resolver resolver);

    virtual ~WSDPrinterPort() = default;

    // Whether the port is a WSD port (a "dnssd://" device URI).
    bool IsWSDPort(const std::wstring& port);
    // The port's address with "[" and "]" removed; nonzero when one was found.
    int GetWsdIP(const std::wstring& port, std::wstring& address);
    // Resolves the port and cuts its location text into `host`; nonzero when it gave a host.
    int GetXcvData(const std::wstring& port, std::wstring& host);
    // The host of a location text: what follows the first "http://" up to the last ":"; 1 when there
    // is one, else 0.
    static int QueryRegistryWsdIP(const std::wstring& location, std::wstring& host);
};
