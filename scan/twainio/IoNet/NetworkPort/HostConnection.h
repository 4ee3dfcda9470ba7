// From a host text to a connected socket: the address a name resolves to, a socket of the address's
// family, and the connection to the device's port.
#pragma once

#include <string>

// The first IPv4 address of the name, else its first IPv6 address, as numeric text.
bool ResolveHostName(const std::string& name, std::string& address);
// The address text of a host: a literal in its standard form, else the name's address.
bool AddressTextOf(const std::string& host, std::string& address);
// A TCP socket of the host's address family; the invalid handle when the host has no address.
int CreateSocketForHost(const std::string& host);
// Connects to the first of the host's addresses on the port that takes it, each attempt bounded by
// timeoutMs. The first attempt uses the socket given; each further address gets a fresh socket of the
// family, the failed one destroyed. The socket last made is left in `socket`.
bool ConnectToHost(int& socket, const std::string& host, unsigned short port, unsigned long timeoutMs);
