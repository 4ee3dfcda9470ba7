// The raw TCP connection to a network device, made on the caller's stack per exchange.
#pragma once

#include "deviceio/ISDevicePort.h"
#include "deviceio/STCPDeviceInfo.h"

#include <cstdint>
#include <string>

class TCPClient {
public:
    TCPClient();
    // Gives back a port the caller did not close.
    ~TCPClient();
    TCPClient(const TCPClient&) = delete;
    TCPClient& operator=(const TCPClient&) = delete;

    // Replaces the device description with the address text and TCP port.
    void Initialize(const std::wstring& address, uint16_t port);
    // Creates a port from the description and opens it; 1 when open, else 0.
    int Open();
    // Bytes written; 0 on any failure. The time-out grows by 1000 ms while the device sleeps, as
    // the UI manager told at the connection's first write or read.
    uint32_t WriteData(const void* buffer, uint32_t length, uint32_t timeout);
    // Bytes read, at most `length`; 0 on failure. Same time-out rule.
    uint32_t ReadData(void* buffer, uint32_t length, uint32_t timeout);
    // Gives the port back and returns its answer; false when no port is held.
    bool Close();

private:
    // The time-out for one transfer, raised while the device sleeps.
    uint32_t effectiveTimeout(uint32_t timeout);

    VeltorFramework::Common::ISDevicePort* port_ = nullptr;
    // Whether the device sleeps, asked once a connection: -1 not yet asked, else 0 or 1.
    int asleep_ = -1;
    VeltorFramework::Common::Net::STCPDeviceInfo deviceInfo_;
};
