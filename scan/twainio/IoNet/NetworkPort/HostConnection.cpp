// Resolution through the suite's resolver seam, and the connection.
#include "HostConnection.h"

#include "HostText.h"
#include "IoNetLoggers.h"
#include "SocketOperations.h"
#include "plat/resolve.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>

// An IPv4 result first; then any IPv6 result, whatever its scope.
bool ResolveHostName(const std::string& name, std::string& address)
{
    std::vector<plat::ResolvedAddress> results;
    if (plat::resolveHost(name, AF_INET, results) == 0)
        for (const plat::ResolvedAddress& r : results)
            if (r.family == AF_INET) {
                const auto* b = reinterpret_cast<const unsigned char*>(
                    &reinterpret_cast<const sockaddr_in&>(r.address).sin_addr);
                char dotted[16];
                std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
                address = dotted;
                return true;
            }
    if (plat::resolveHost(name, AF_INET6, results) != 0)
        return false;
    for (const plat::ResolvedAddress& r : results)
        if (r.family == AF_INET6 && IsIPv6Literal(r.text, &address))
            return true;
    return false;
}

// A literal stands for itself; a name is resolved.
bool AddressTextOf(const std::string& host, std::string& address)
{
    if (IsIPv4Literal(host, &address) || IsIPv6Literal(host, &address))
        return true;
    return ResolveHostName(host, address);
}

// A socket of the family of the host's address.
int CreateSocketForHost(const std::string& host)
{
    std::string address;
    if (!AddressTextOf(host, address))
        return SocketOperations::kInvalidSocket;
    if (IsIPv6Literal(address))
        return SocketOperations::createTCP(SocketOperations::SocketFamily::IPv6);
    if (IsIPv4Literal(address))
        return SocketOperations::createTCP(SocketOperations::SocketFamily::IPv4);
    return SocketOperations::kInvalidSocket;
}

// Tries each address of the family in turn, a fresh socket for each after the first, until one
// connection is made within the time-out.
bool ConnectToHost(int& socket, const std::string& host, unsigned short port, unsigned long timeoutMs)
{
    std::string address;
    if (!AddressTextOf(host, address))
        return false;
    plat::ResolveQuery query;
    query.family = IsIPv6Literal(address) ? AF_INET6 : AF_INET;
    query.socketType = SOCK_STREAM;
    query.service = std::to_string(port);
    std::vector<plat::ResolvedAddress> results;
    if (plat::resolveHost(address, query, results) != 0)
        return false;
    bool tried = false;
    for (const plat::ResolvedAddress& r : results) {
        if (r.family != query.family)
            continue;
        if (tried) {
            SocketDestroy(socket);
            socket = SocketOperations::createTCP(static_cast<SocketOperations::SocketFamily>(query.family));
            if (socket == SocketOperations::kInvalidSocket)
                break;
        }
        tried = true;
        if (SocketConnectTimeout(socket, reinterpret_cast<const sockaddr*>(&r.address), r.length,
                                 timeoutMs)) {
            SocketOperationsLogger().Log("socket %d connected to remote address %s (%s), port %lu", socket,
                                         host.c_str(), address.c_str(), static_cast<unsigned long>(port));
            return true;
        }
    }
    SocketOperationsLogger().Log("cannot connect to remote address %s (%s)", host.c_str(), address.c_str());
    return false;
}
