// The network port: one TCP connection to the host and port the data source names, carrying its
// bytes unchanged.
#pragma once

#include "SocketOperations.h"
#include "twainio/DevicePort.h"

class CNetworkPort final : public DevicePort {
public:
    CNetworkPort() = default;
    // Closes the connection.
    ~CNetworkPort() override;
    // The longest wait for a device to take the connection: the I/O manager's default read time-out.
    static constexpr unsigned long kConnectTimeoutMs = 5000;

    // Closes any connection, then connects to the configuration's host and port, waiting at most
    // kConnectTimeoutMs for each of its addresses.
    bool open(IOConfig* config) override;
    // One send of the bytes, waiting at most the time-out for room.
    bool write(const void* data, unsigned long size, unsigned long* written,
               unsigned long timeoutMs) override;
    // Waits at most the time-out for data and takes what one receive gives.
    bool read(void* buffer, unsigned long size, unsigned long* got, unsigned long timeoutMs) override;
    // Not supported.
    bool executeEP0(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned) override;
    // Destroys the socket.
    bool close() override;

private:
    int m_socket = SocketOperations::kInvalidSocket;
};
