// The fax programs' look-ups of a device named by host name or address text: its IPv4 address, or
// its IPv6 addresses. Each text is taken in the ANSI code page; every look-up goes through the
// platform's resolver. Whether a text is an address is told by reading it, never by a look-up.
#pragma once

#include <plat/resolve.h>
#include <plat/types.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace faxaddr {

// One IPv6 address: its 16 bytes and its scope id.
#pragma pack(push, 1)
struct IPv6AddressRecord {
    std::uint8_t address[16];
    std::uint32_t scopeId;
};
#pragma pack(pop)
static_assert(sizeof(IPv6AddressRecord) == 20);

// The text's first IPv4 address, in network byte order: E_FAIL when it has none, or when that
// address is 0.0.0.0 or 255.255.255.255.
HRESULT ResolveIPv4Address(std::wstring_view text, std::uint32_t* address);
// The text's IPv6 addresses in the resolver's order: the resolver's error as an HRESULT, E_FAIL
// when it has none, E_OUTOFMEMORY when there are more than `capacity`; `count` gets the number
// written.
HRESULT ResolveIPv6Addresses(std::wstring_view text, IPv6AddressRecord* records, std::uint32_t capacity,
                             std::uint32_t* count);
// The first of at most 16 IPv6 addresses (more fail with E_OUTOFMEMORY).
HRESULT ResolveFirstIPv6Address(std::wstring_view text, IPv6AddressRecord* record);

// The text read as a numeric IPv4 or IPv6 address (an IPv6 one with its zone), with no look-up: its
// family is AF_UNSPEC when the text is no address (a host name, or an address being typed).
plat::ResolvedAddress ReadNumericAddress(std::wstring_view text);
// Whether the addresses found for a device text (of any family) name a device as ResolveIPv4Address,
// else ResolveFirstIPv6Address, takes them: a first IPv4 address other than 0.0.0.0 and
// 255.255.255.255, or else 1 to 16 IPv6 addresses.
bool NamesDevice(const std::vector<plat::ResolvedAddress>& found);

// Only digits and "." with runs of at most 3 digits and exactly 3 dots, and it reads as an IPv4
// address other than 0.0.0.0 and 255.255.255.255. Nothing is looked up.
bool IsValidIPv4Address(std::wstring_view text);
// Only hex digits, ":", "." and "%" with runs of at most 4 hex digits, 2 to 7 colons and at most 3
// dots, and it reads as an IPv6 address. Nothing is looked up.
bool IsValidIPv6Address(std::wstring_view text);

} // namespace faxaddr
