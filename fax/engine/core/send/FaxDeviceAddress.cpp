// IPv6 and IPv4 texts of the device lookup over the platform's resolver.
#include "FaxDeviceAddress.h"

#include "net/SIPAddress.h"
#include "net/SLocalInterface.h"

#include "plat/resolve.h"

#include <cstring>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>

namespace {

using VeltorFramework::NetSDK::SIPAddress;

// The resolver's codes as the socket library's HRESULTs.
HRESULT ResolverResult(int code)
{
    constexpr DWORD kHostNotFound = 11001, kTryAgain = 11002, kNoRecovery = 11003;
    switch (code) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return HRESULT_FROM_WIN32(kHostNotFound);
    case EAI_AGAIN:
        return HRESULT_FROM_WIN32(kTryAgain);
    case EAI_MEMORY:
        return E_OUTOFMEMORY;
    default:
        return HRESULT_FROM_WIN32(kNoRecovery);
    }
}

// 0-9, a-f, A-F.
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// This computer's IPv6 addresses with the index of their interface.
std::vector<IPv6AddressRecord> LocalIPv6Records()
{
    std::vector<VeltorFramework::NetSDK::SLocalInterface> interfaces;
    VeltorFramework::NetSDK::GetLocalInterfacesV6(interfaces);
    std::vector<IPv6AddressRecord> out;
    for (const auto& i : interfaces) {
        if (i.address.family() != VeltorFramework::NetSDK::SNet::IPv6)
            continue;
        IPv6AddressRecord r;
        std::memcpy(r.address, i.address.bytes(), 16);
        r.scopeId = i.address.isLinkLocal() ? i.interfaceIndex : 0;
        out.push_back(r);
    }
    return out;
}

// The first two bytes as a big-endian number.
unsigned FirstWord(const IPv6AddressRecord& r)
{
    return static_cast<unsigned>(r.address[0]) << 8 | r.address[1];
}

} // namespace

// The character, group, colon and dot rules, then the resolver.
bool IsValidIPv6Address(std::string_view text)
{
    int colons = 0, dots = 0, digits = 0;
    for (char c : text) {
        if (IsHexDigit(c)) {
            if (++digits > 4)
                return false;
            continue;
        }
        if (c == ':')
            ++colons;
        else if (c == '.')
            ++dots;
        else if (c != '%')
            return false;
        digits = 0;
    }
    if (colons < 2 || colons > 7 || dots > 3)
        return false;
    IPv6AddressRecord record;
    return SUCCEEDED(ParseIPv6Address(text, record));
}

// The first of at most 16 answers.
HRESULT ParseIPv6Address(std::string_view text, IPv6AddressRecord& record)
{
    IPv6AddressRecord records[16];
    DWORD count = 0;
    const HRESULT hr = ResolveIPv6AddressText(text, records, 16, count);
    if (SUCCEEDED(hr))
        record = records[0];
    return hr;
}

// The IPv6 answers in the resolver's order.
HRESULT ResolveIPv6AddressText(std::string_view text, IPv6AddressRecord* records, DWORD maxCount,
                               DWORD& count)
{
    count = 0;
    std::vector<IPv6AddressRecord> found;
    if (text == kLocalMachineName) {
        found = LocalIPv6Records();
    } else {
        std::vector<plat::ResolvedAddress> answers;
        if (int code = plat::resolveHost(std::string(text), AF_INET6, answers); code != 0)
            return ResolverResult(code);
        for (const plat::ResolvedAddress& a : answers) {
            if (a.family != AF_INET6)
                continue;
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a.address);
            IPv6AddressRecord r;
            std::memcpy(r.address, &in6.sin6_addr, 16);
            r.scopeId = in6.sin6_scope_id;
            found.push_back(r);
        }
    }
    if (found.empty())
        return E_FAIL;
    if (found.size() > maxCount || !records)
        return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < found.size(); ++i)
        records[i] = found[i];
    count = static_cast<DWORD>(found.size());
    return S_OK;
}

// The first IPv4 answer, neither the any nor the broadcast address.
HRESULT ResolveHostIPv4(std::string_view text, IPv4AddressBytes& address)
{
    std::vector<plat::ResolvedAddress> answers;
    if (plat::resolveHost(std::string(text), AF_INET, answers) != 0)
        return E_FAIL;
    for (const plat::ResolvedAddress& a : answers) {
        if (a.family != AF_INET)
            continue;
        const auto& in = reinterpret_cast<const sockaddr_in&>(a.address);
        std::memcpy(address.data(), &in.sin_addr, 4);
        const std::uint32_t value = in.sin_addr.s_addr;
        return value == 0 || value == 0xFFFFFFFFu ? E_FAIL : S_OK;
    }
    return E_FAIL;
}

// Four decimal numbers with dots.
std::string FormatIPv4Address(const IPv4AddressBytes& address)
{
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]);
}

// The framework's numeric form with a numeric scope.
std::string FormatIPv6Address(const IPv6AddressRecord& record)
{
    const VeltorFramework::SWString text =
        SIPAddress::fromIPv6Bytes(record.address, record.scopeId).toString(true);
    return std::string(text.view().begin(), text.view().end());
}

// The same interface identifier on the first link of this computer that has a link-local address.
bool ToLinkLocalAddress(IPv6AddressRecord& record)
{
    const unsigned w = FirstWord(record);
    if ((w & 0xFFC0) == 0xFE80)
        return true;
    if ((w & 0xE000) != 0x2000 && (w & 0xFFC0) != 0xFC00 && (w & 0xFFC0) != 0xFEC0)
        return false;
    IPv6AddressRecord local[32];
    DWORD count = 0;
    if (FAILED(ResolveIPv6AddressText(kLocalMachineName, local, 32, count)))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        if ((FirstWord(local[i]) & 0xFFC0) != 0xFE80)
            continue;
        if (local[i].scopeId == 0)
            return false;
        static const std::uint8_t prefix[8] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0};
        std::memcpy(record.address, prefix, 8);
        record.scopeId = local[i].scopeId;
        return true;
    }
    return false;
}
