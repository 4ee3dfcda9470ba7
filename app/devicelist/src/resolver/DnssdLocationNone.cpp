// Without a DNS-SD daemon library no WSD port resolves.
#include "devicelist/DnssdLocation.h"

// Nothing to ask.
bool ResolveDnssdLocation(const std::wstring& uri, std::wstring& location)
{
    (void)uri;
    (void)location;
    return false;
}
