// The host texts a network device is named by: a numeric IPv4 address (four decimal parts, leading
// zeros read as decimal), a numeric IPv6 address in the text forms of RFC 4291 (with an optional
// "%zone"), or a host name.
#pragma once

#include <string>
#include <string_view>

// Whether the text is an IPv4 literal; *canonical gets its dotted-decimal form.
bool IsIPv4Literal(std::string_view text, std::string* canonical = nullptr);
// Whether the text is an IPv6 literal; *canonical gets its standard text form.
bool IsIPv6Literal(std::string_view text, std::string* canonical = nullptr);
// Neither literal.
bool IsHostName(std::string_view text);
