// The browser's address texts: an address as the list shows it, a host's first address as text, and
// the icon of a device in the list.
#pragma once

#include <faxcommon/AddressLookup.h>

#include <plat/types.h>

#include <QIcon>

#include <cstdint>
#include <string>

namespace devfinder {

// Dotted text of an IPv4 address in network byte order.
std::wstring FormatIPv4Address(std::uint32_t address);
// Numeric text of an IPv6 address record (with its scope); empty when it cannot be written.
std::wstring FormatIPv6Address(const faxaddr::IPv6AddressRecord& record);
// The first IPv4 or IPv6 address of a host name or address text; out emptied on failure.
HRESULT ResolveHostIPv4Text(const std::wstring& host, std::wstring& out);
HRESULT ResolveHostIPv6Text(const std::wstring& host, std::wstring& out);
// The icon of a fax device in the device list: the theme's network printer.
QIcon DeviceListIcon();

} // namespace devfinder
