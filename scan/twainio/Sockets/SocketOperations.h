// The network port's socket operations: create, destroy, send and receive with a time-out, each
// failure a verification report on the "SocketOperations" logger.
#pragma once

#include <sys/socket.h>

namespace SocketOperations {

enum class SocketFamily { IPv4 = AF_INET, IPv6 = AF_INET6 };

constexpr int kInvalidSocket = -1;

// A TCP stream socket of the family; kInvalidSocket when none can be made.
int createTCP(SocketFamily family);

} // namespace SocketOperations

// Connects the socket to the address, waiting at most timeoutMs for the peer; the socket stays
// blocking for what follows. False (with a log line) when the peer refuses, the wait runs out or the
// socket fails.
bool SocketConnectTimeout(int socket, const sockaddr* address, socklen_t length, unsigned long timeoutMs);
// Closes the socket; true also for the invalid handle (with an informational report).
bool SocketDestroy(int socket);
// One send of the bytes, waiting at most timeoutMs (0: without limit) for room; *sent gets the count
// the system took, which may be less than size.
bool SocketSend(int socket, const void* data, unsigned long size, unsigned long* sent,
                unsigned long timeoutMs);
// Waits at most timeoutMs for data, then one receive of at most size bytes into *got; a time-out of
// 0 is refused, and a peer that closed the connection is a failure.
bool SocketReceiveTimeout(int socket, void* buffer, unsigned long size, unsigned long* got,
                          unsigned long timeoutMs);
