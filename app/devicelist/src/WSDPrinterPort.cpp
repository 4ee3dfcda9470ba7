#include "devicelist/WSDPrinterPort.h"

#include <mutex>

#include "devicelist/DnssdLocation.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

std::mutex g_resolverLock;
WSDPrinterPort::Resolver g_resolver;

// The longest host text taken from a location.
constexpr std::size_t kMaxHost = 129;

} // namespace

// Installs or removes the resolver.
void WSDPrinterPort::SetResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> l(g_resolverLock);
    g_resolver = std::move(resolver);
}

// A DNS-SD device URI, the scheme in any letter case.
bool WSDPrinterPort::IsWSDPort(const std::wstring& port)
{
    return plat::toLower(port.substr(0, 8)) == L"dnssd://";
}

// The host the location names, brackets removed.
int WSDPrinterPort::GetWsdIP(const std::wstring& port, std::wstring& address)
{
    if (!IsWSDPort(port))
        return 0;
    std::wstring host;
    const int ok = GetXcvData(port, host);
    if (ok) {
        std::wstring bare;
        for (wchar_t c : host)
            if (c != L'[' && c != L']')
                bare += c;
        address = bare;
    }
    return ok;
}

// The resolver's location text, cut to its host.
int WSDPrinterPort::GetXcvData(const std::wstring& port, std::wstring& host)
{
    Resolver resolver;
    {
        std::lock_guard<std::mutex> l(g_resolverLock);
        resolver = g_resolver;
    }
    std::wstring location;
    const bool resolved = resolver ? resolver(port, location) : ResolveDnssdLocation(port, location);
    if (!resolved) {
        plat::trace(L"Inside WSDPrinterPort::GetXcvData: the port does not resolve");
        return 0;
    }
    plat::trace(L"Inside WSDPrinterPort::GetXcvData success");
    return QueryRegistryWsdIP(location, host);
}

// "http://" and what precedes it go, then the last ":" and what follows it.
int WSDPrinterPort::QueryRegistryWsdIP(const std::wstring& location, std::wstring& host)
{
    const std::size_t scheme = location.find(L"http://");
    if (scheme == std::wstring::npos) {
        plat::trace(L"not found http");
        return 0;
    }
    std::wstring rest = location.substr(scheme + 7);
    const std::size_t colon = rest.rfind(L':');
    if (colon == std::wstring::npos)
        return 0;
    rest.erase(colon);
    if (rest.empty() || rest.size() > kMaxHost)
        return 0;
    host = rest;
    return 1;
}
