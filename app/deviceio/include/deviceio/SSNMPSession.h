// An SNMP version 1 session to one agent over a UDP socket bound to a chosen local address.
#pragma once

#include "deviceio/SEndpoint.h"
#include "deviceio/SIPAddress.h"
#include "deviceio/SSNMPPDU.h"
#include "deviceio/SSNMPv1SessionSettings.h"

#include <optional>

namespace VeltorFramework::SNMPSDK2 {

class SSNMPSession {
public:
    // Results of open and sendSync.
    enum Result : int {
        kOk = 0,
        kBadArgument = 1, // no agent address, a family mismatch, an empty request, ...
        kSocketFailed = 2,
        kBindFailed = 3,    // the local address cannot be bound
        kConnectFailed = 4, // no route from the local address to the agent
        kNotOpen = 5,
        kEncodeFailed = 6, // the request cannot be written (identifier, community)
        kSendFailed = 7,
        kTimeout = 8,  // no answer within the time-out and retries
        kBadReply = 9, // the agent answered with a reply that does not decode
    };

    static constexpr std::uint16_t kSnmpPort = 161;

    SSNMPSession() = default;
    ~SSNMPSession();
    SSNMPSession(const SSNMPSession&) = delete;
    SSNMPSession& operator=(const SSNMPSession&) = delete;

    // Opens a UDP socket bound to the local address (any address for family 0) and connected to the
    // agent (port 0: the SNMP port), so only the agent's datagrams are taken; kOk when open.
    int open(const SSNMPv1SessionSettings& settings, const NetSDK::SEndpoint& agent,
             const NetSDK::SIPAddress& local, bool unused);
    // Sends the get or get-next request and waits for its response (each try waits the time-out,
    // 1 + retries tries); kOk with the response filled, which may carry an error status.
    int sendSync(const SSNMPPDU& request, SSNMPPDU& response);
    // Closes the socket; harmless when closed.
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::optional<SSNMPv1SessionSettings> settings_;
};

} // namespace VeltorFramework::SNMPSDK2
