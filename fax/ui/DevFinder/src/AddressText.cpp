// The browser's address texts.
#include "AddressText.h"

#include <plat/text.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstring>

namespace devfinder {

std::wstring FormatIPv4Address(std::uint32_t address)
{
    in_addr a{};
    a.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &a, text, sizeof text) ? plat::fromUtf8(text) : std::wstring();
}

std::wstring FormatIPv6Address(const faxaddr::IPv6AddressRecord& record)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    std::memcpy(&a.sin6_addr, record.address, sizeof a.sin6_addr);
    a.sin6_scope_id = record.scopeId;
    char text[60] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return plat::fromUtf8(text);
}

HRESULT ResolveHostIPv4Text(const std::wstring& host, std::wstring& out)
{
    out.clear();
    std::uint32_t address = 0;
    const HRESULT hr = faxaddr::ResolveIPv4Address(host, &address);
    if (FAILED(hr))
        return hr;
    out = FormatIPv4Address(address);
    return S_OK;
}

HRESULT ResolveHostIPv6Text(const std::wstring& host, std::wstring& out)
{
    out.clear();
    faxaddr::IPv6AddressRecord record{};
    const HRESULT hr = faxaddr::ResolveFirstIPv6Address(host, &record);
    if (FAILED(hr))
        return hr;
    out = FormatIPv6Address(record);
    return S_OK;
}

QIcon DeviceListIcon()
{
    return QIcon::fromTheme(QStringLiteral("printer-network"));
}

} // namespace devfinder
