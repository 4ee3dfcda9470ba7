// Network address helpers of the device list.
#pragma once

#include <string>

#include "plat/types.h"

// Resolves a host name or dotted IPv4 text to dotted IPv4 text in `address`; S_OK, or E_FAIL with
// `address` unchanged when nothing is found.
HRESULT ResolveHostAddress(const std::wstring& host, std::wstring& address);
