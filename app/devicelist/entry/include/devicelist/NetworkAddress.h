// Network address helpers of the device list: IPv4 and IPv6 texts, the IPv4 settings validators
// and host resolution.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

// Whether the text is dotted IPv4 text: four numbers of 1 to 3 digits below 256, 7 to 15
// characters. With `noLeadingZero` a text beginning with "0" is refused.
bool IsValidIPv4Text(const std::wstring& text, bool noLeadingZero);
// Whether the text is an IPv6 address (any letter case), with an optional zone index after "%".
bool IsIPv6Text(const std::wstring& text);
// Whether the text is a link-local IPv6 address: it begins with "fe80" (any letter case).
bool IsLinkLocalIPv6(const std::wstring& text);
// Resolves a host name or dotted IPv4 text to dotted IPv4 text in `address`; S_OK, or E_FAIL with
// `address` unchanged when nothing is found. Names are looked up through plat::resolveHost, whose
// test hook answers for them in tests.
HRESULT ResolveHostAddress(const std::wstring& host, std::wstring& address);
// This computer's IPv4 addresses, one per interface that is up; S_OK or E_FAIL.
HRESULT GetLocalIPv4Addresses(std::vector<std::wstring>& addresses);
// Removes an IPv6 zone index: the text becomes its first non-empty part between "%"; always true.
bool StripZoneIndex(std::wstring& text);
// Splits dotted text into four numbers (empty parts skipped); true when there are four parts.
bool ParseIPv4Octets(const std::wstring& text, int& a, int& b, int& c, int& d);

// The IPv4 setting validators: true, or false with the message for the fault.
bool ValidateIPAddress(const std::wstring& address, std::wstring& message);
bool ValidateWifiIPAddress(const std::wstring& address, std::wstring& message);
bool ValidatePrimaryDNS(const std::wstring& address, std::wstring& message);
bool ValidateSecondaryDNS(const std::wstring& address, std::wstring& message);
bool ValidateGateway(const std::wstring& address, std::wstring& message);

// Whether the number is one byte of a contiguous subnet mask.
bool IsMaskOctet(int number);
// Whether the text is a contiguous subnet mask of 1 to 30 bits; false with a message otherwise.
bool ValidateSubnetMask(const std::wstring& mask, std::wstring& message);
// The network address of an address under a mask, as dotted text.
bool GetNetworkAddress(const std::wstring& address, const std::wstring& mask, std::wstring& result);
// The broadcast address of a network under a mask, as dotted text.
bool GetBroadcastAddress(const std::wstring& mask, const std::wstring& network, std::wstring& result);
// False with a message when the address is its subnet's network or broadcast address.
bool CheckAddressMaskCombination(const std::wstring& address, const std::wstring& mask,
                                 std::wstring& message);
// False with the question to continue when the gateway lies outside the address's subnet.
bool CheckGatewaySegment(const std::wstring& address, const std::wstring& gateway, const std::wstring& mask,
                         std::wstring& message);
// The whole check of a device's IPv4 settings; `askToContinue` is set when only the gateway's
// segment is in question.
bool ValidateIPSettings(const std::wstring& address, const std::wstring& mask, const std::wstring& gateway,
                        std::wstring& message, bool& askToContinue);
