// The text rules the alert settings apply before they talk to an SMTP server: the server must be
// a usable IPv4 address or a name that resolves to one, and every enabled recipient must look like
// an e-mail address.
#pragma once

#include <string>

#include "plat/types.h"

// Dotted text of four groups of at most three digits, each group below 256.
bool IsValidIPv4Text(const std::wstring& text);
// An IPv4 text whose first number is 1 to 223 and fourth 1 to 254.
bool ValidateServerIP(const std::wstring& text);
// The first IPv4 address of a host name or address text; 0, or E_FAIL when nothing is found.
HRESULT ResolveHostAddress(const std::wstring& text, std::wstring& address);
// The server text passes as typed, or its resolved address passes.
bool IsUsableServer(const std::wstring& text);
// Empty, or an address with "@" and "." in their places and no blank.
bool IsValidEmailAddress(const std::wstring& text);
