// IPX datagrams on the SNMP socket 0x900F.
#pragma once

#include "snmp/CommInterface.h"

namespace snmp {

class IPXInterface : public CommInterface {
public:
    static constexpr unsigned short snmpSocket = 0x900F;
    static constexpr unsigned short probeSocket = 3301;

    IPXInterface() = default;
    IPXInterface(const IPXInterface&) = delete;
    IPXInterface& operator=(const IPXInterface&) = delete;
    ~IPXInterface() override;

    int initialize() override;
    int broadcast(const char* data, int length) override;
    int send(Target& target, const char* data, int length) override;
    int receive(char* buffer, int* length, char* sender) override;
    int receiveWithin(char* buffer, int* length, char* sender, int milliseconds) override;
    int isAvailable() override;
    int getProtocol() const override { return 3; }
    EnumDetectionStatType getDetectionStatus() const override { return SNMP_DETECT_IPX_BROADCAST_SENT; }

private:
    // Opens a non-blocking IPX datagram socket bound to the socket number; 0 or an error code.
    static int openSocket(unsigned short socketNumber, int& fd);
    // Waits for the socket to become writable, retry count + 1 times; 1 writable, 0 expired, -1 failed.
    int waitWritable();
    int sendTo(const char* data, int length, unsigned network, const unsigned char* node,
               unsigned short sock);

    int fd_ = -1;
};

} // namespace snmp
