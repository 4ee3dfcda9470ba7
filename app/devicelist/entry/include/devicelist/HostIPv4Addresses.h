// This computer's own IPv4 addresses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/types.h"

// Empties the list and appends the IPv4 address of every interface that is up, as dotted text, in
// the system's order; S_OK, or E_FAIL when the interfaces cannot be read. The host name is the
// caller's and only named in the trace.
HRESULT GetHostIPv4Addresses(const std::wstring& hostName, std::vector<std::wstring>& addresses);

// Test hook standing in for the interface list: it fills the list and gives the result. An empty
// function removes it.
using HostIPv4AddressesHook = std::function<HRESULT(std::vector<std::wstring>& addresses)>;
void SetHostIPv4AddressesTestHook(HostIPv4AddressesHook hook);
