// A transport that sends and receives SNMP datagrams.
#pragma once

#include "snmp/Target.h"

namespace snmp {

// Status values reported to a broadcast's status callback.
enum EnumDetectionStatType : int {
    SNMP_DETECT_IP_BROADCAST_SENT = -2002,
    SNMP_DETECT_IPX_BROADCAST_SENT = -2003,
    SNMP_DETECT_REPLIES_ENDED = -2005,
    SNMP_DETECT_NO_TRANSPORT = -2006,
};

class CommInterface {
public:
    static constexpr int senderTextSize = 128;

    virtual ~CommInterface() = default;
    // Opens the sockets; does nothing when already done.
    virtual int initialize() = 0;
    // Sends one datagram to every agent reachable by broadcast.
    virtual int broadcast(const char* data, int length) = 0;
    // Sends one datagram to the target's address of this kind.
    virtual int send(Target& target, const char* data, int length) = 0;
    // Waits for one datagram; length holds the buffer size on entry and the datagram's size on return;
    // the sender's address text (at most senderTextSize bytes with its end) goes to sender when given.
    virtual int receive(char* buffer, int* length, char* sender) = 0;
    // Waits at most the milliseconds for one datagram, as receive does but without retries.
    virtual int receiveWithin(char* buffer, int* length, char* sender, int milliseconds) = 0;
    virtual void setRetryCount(int count) { retry_ = count; }
    virtual void setTimeout(int seconds) { timeout_ = seconds; }
    // 1 when a probe datagram went out, else 0 or an error code.
    virtual int isAvailable() = 0;
    // 1 data link, 2 IP, 3 IPX.
    virtual int getProtocol() const = 0;
    virtual EnumDetectionStatType getDetectionStatus() const = 0;

protected:
    int retry_ = 1;
    int timeout_ = 3;
    bool initialised_ = false;
};

} // namespace snmp
