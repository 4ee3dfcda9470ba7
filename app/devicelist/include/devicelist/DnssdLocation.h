// The location text ("http://host:port/path") of a "dnssd://" device URI, from the system's DNS-SD
// resolver; false when it does not resolve.
#pragma once

#include <string>

bool ResolveDnssdLocation(const std::wstring& uri, std::wstring& location);
