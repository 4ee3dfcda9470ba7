// The address operations of the device lookup: IPv6 texts and records, the IPv4 host lookup, their
// text forms and the rewrite of a global, site-local or unique-local IPv6 address to the link-local
// one of the same interface identifier. Every lookup goes through the platform's resolver.
#pragma once

#include "plat/types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// 16 address bytes and the scope id (interface index).
struct IPv6AddressRecord {
    std::uint8_t address[16] = {};
    std::uint32_t scopeId = 0;
};

// Four IPv4 address bytes in network order.
using IPv4AddressBytes = std::array<std::uint8_t, 4>;

// The text that lists this computer's own IPv6 addresses to ResolveIPv6AddressText.
inline constexpr std::string_view kLocalMachineName = "..localmachine";

// Hexadecimal digits, ':', '.' and '%' only; no group of more than 4 digits; 2 to 7 colons, at most
// 3 dots; and the text resolves as IPv6.
bool IsValidIPv6Address(std::string_view text);
// The first IPv6 answer of the text (room for 16).
HRESULT ParseIPv6Address(std::string_view text, IPv6AddressRecord& record);
// The IPv6 answers of the text in order: E_FAIL for none, E_OUTOFMEMORY for more than maxCount, the
// resolver's failure as an HRESULT. kLocalMachineName answers this computer's IPv6 addresses.
HRESULT ResolveIPv6AddressText(std::string_view text, IPv6AddressRecord* records, DWORD maxCount,
                               DWORD& count);
// The first IPv4 answer of a name or dotted text; E_FAIL for none, 0.0.0.0 or 255.255.255.255.
HRESULT ResolveHostIPv4(std::string_view text, IPv4AddressBytes& address);
// Dotted decimal.
std::string FormatIPv4Address(const IPv4AddressBytes& address);
// The numeric text, "%" and the scope id behind it when that is not 0.
std::string FormatIPv6Address(const IPv6AddressRecord& record);
// A link-local address: unchanged, true. A global, site-local or unique-local one: the prefix of the
// first local link-local address and its scope id, true; unchanged and false when there is none or
// its scope id is 0. Any other: unchanged, false.
bool ToLinkLocalAddress(IPv6AddressRecord& record);
