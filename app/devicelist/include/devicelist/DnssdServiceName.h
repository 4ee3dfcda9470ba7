// The parts of a "dnssd://<instance>.<type>.<domain>/..." device URI: the service's instance name
// (percent-decoded), its service type and its domain.
#pragma once

#include <string>

class DnssdServiceName {
public:
    // Splits the URI's host part; false when it names no instance and type.
    static bool Split(const std::wstring& uri, std::string& name, std::string& type, std::string& domain);
    // The decoded instance name ("Office Laser"); empty when the URI names none.
    static std::wstring InstanceName(const std::wstring& uri);
};
