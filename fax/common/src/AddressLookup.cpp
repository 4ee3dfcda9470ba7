// Device address look-ups over the platform's resolver.
#include "faxcommon/AddressLookup.h"

#include <plat/resolve.h>
#include <plat/text.h>

#include <netdb.h>
#include <netinet/in.h>

#include <cstring>
#include <cwctype>
#include <vector>

namespace faxaddr {
namespace {

// The socket error a look-up error stands for, as an HRESULT.
HRESULT lookupError(int code)
{
    switch (code) {
    case EAI_AGAIN:
        return HRESULT_FROM_WIN32(11002); // WSATRY_AGAIN
    case EAI_FAIL:
        return HRESULT_FROM_WIN32(11003); // WSANO_RECOVERY
    case EAI_MEMORY:
        return E_OUTOFMEMORY;
    case EAI_NODATA:
        return HRESULT_FROM_WIN32(11004); // WSANO_DATA
    default:
        return HRESULT_FROM_WIN32(11001); // WSAHOST_NOT_FOUND
    }
}

// The first IPv4 address of the results, in network byte order: E_FAIL when there is none, or when
// it is 0.0.0.0 or 255.255.255.255.
HRESULT FirstIPv4(const std::vector<plat::ResolvedAddress>& found, std::uint32_t* address)
{
    for (const plat::ResolvedAddress& r : found) {
        if (r.family != AF_INET)
            continue;
        const std::uint32_t a = reinterpret_cast<const sockaddr_in*>(&r.address)->sin_addr.s_addr;
        if (a == 0 || a == 0xFFFFFFFFu)
            return E_FAIL;
        if (address)
            *address = a;
        return S_OK;
    }
    return E_FAIL;
}

// The IPv6 results in order: E_FAIL when there is none, E_OUTOFMEMORY when there are more than
// `capacity`.
HRESULT IPv6Records(const std::vector<plat::ResolvedAddress>& found, IPv6AddressRecord* records,
                    std::uint32_t capacity, std::uint32_t* count)
{
    std::vector<const sockaddr_in6*> v6;
    for (const plat::ResolvedAddress& r : found)
        if (r.family == AF_INET6)
            v6.push_back(reinterpret_cast<const sockaddr_in6*>(&r.address));
    if (v6.empty())
        return E_FAIL;
    if (v6.size() > capacity)
        return E_OUTOFMEMORY;
    if (!records)
        return E_INVALIDARG;
    for (std::size_t i = 0; i < v6.size(); ++i) {
        std::memcpy(records[i].address, &v6[i]->sin6_addr, 16);
        records[i].scopeId = v6[i]->sin6_scope_id;
    }
    if (count)
        *count = static_cast<std::uint32_t>(v6.size());
    return S_OK;
}

constexpr std::uint32_t kFirstIPv6Capacity = 16;

} // namespace

// The first address of an IPv4 look-up.
HRESULT ResolveIPv4Address(std::wstring_view text, std::uint32_t* address)
{
    if (address)
        *address = 0;
    std::vector<plat::ResolvedAddress> found;
    if (plat::resolveHost(plat::toCodePage(std::wstring(text)), AF_INET, found) != 0)
        return E_FAIL;
    return FirstIPv4(found, address);
}

// Every IPv6 result of a look-up of the name, in order. The name is looked up whole, so a name
// with only IPv4 addresses is one without IPv6 ones (E_FAIL), not an unknown one.
HRESULT ResolveIPv6Addresses(std::wstring_view text, IPv6AddressRecord* records, std::uint32_t capacity,
                             std::uint32_t* count)
{
    if (count)
        *count = 0;
    std::vector<plat::ResolvedAddress> found;
    const int rc = plat::resolveHost(plat::toCodePage(std::wstring(text)), AF_UNSPEC, found);
    if (rc != 0)
        return lookupError(rc);
    return IPv6Records(found, records, capacity, count);
}

// The first of at most 16.
HRESULT ResolveFirstIPv6Address(std::wstring_view text, IPv6AddressRecord* record)
{
    IPv6AddressRecord all[kFirstIPv6Capacity];
    std::uint32_t count = 0;
    const HRESULT hr = ResolveIPv6Addresses(text, all, kFirstIPv6Capacity, &count);
    if (SUCCEEDED(hr) && record)
        *record = all[0];
    return hr;
}

// AI_NUMERICHOST's reading of the text: what a look-up gives for an address text, without one.
plat::ResolvedAddress ReadNumericAddress(std::wstring_view text)
{
    return plat::ResolvedAddress::fromNumeric(plat::toCodePage(std::wstring(text)));
}

bool NamesDevice(const std::vector<plat::ResolvedAddress>& found)
{
    if (SUCCEEDED(FirstIPv4(found, nullptr)))
        return true;
    IPv6AddressRecord all[kFirstIPv6Capacity];
    std::uint32_t count = 0;
    return SUCCEEDED(IPv6Records(found, all, kFirstIPv6Capacity, &count));
}

// Only digits and "." with runs of at most 3 digits and exactly 3 dots, and it reads as an address.
bool IsValidIPv4Address(std::wstring_view text)
{
    int dots = 0, run = 0;
    for (wchar_t c : text) {
        if (c == L'.') {
            ++dots;
            run = 0;
        } else if (c >= L'0' && c <= L'9') {
            if (++run > 3)
                return false;
        } else {
            return false;
        }
    }
    if (dots != 3)
        return false;
    const plat::ResolvedAddress numeric = ReadNumericAddress(text);
    return numeric.family == AF_INET && SUCCEEDED(FirstIPv4({numeric}, nullptr));
}

// Only hex digits, ":", "." and "%" with runs of at most 4 hex digits, 2 to 7 colons and at most 3
// dots, and it reads as an address.
bool IsValidIPv6Address(std::wstring_view text)
{
    int colons = 0, dots = 0, run = 0;
    for (wchar_t c : text) {
        if (c == L':' || c == L'.' || c == L'%') {
            colons += c == L':';
            dots += c == L'.';
            run = 0;
        } else if (std::iswxdigit(c)) {
            if (++run > 4)
                return false;
        } else {
            return false;
        }
    }
    return colons >= 2 && colons <= 7 && dots <= 3 && ReadNumericAddress(text).family == AF_INET6;
}

} // namespace faxaddr
