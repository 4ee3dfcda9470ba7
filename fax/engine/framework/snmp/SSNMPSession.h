// One SNMP v1 or v2c conversation over UDP between a local address and a remote endpoint (a device,
// or a broadcast or multicast address). Sessions only send; a reactor serves their sockets.
#pragma once

#include "net/SEndpoint.h"
#include "net/SIPAddress.h"
#include "snmp/SSNMPLibrary.h"
#include "snmp/SSNMPPDU.h"

namespace VeltorFramework::SNMPSDK2 {

class SSNMPSessionSettings {
public:
    virtual ~SSNMPSessionSettings() = default;
    int timeout = 0; // milliseconds a try waits
    int retries = 0; // tries after the first
    SWString community;
};
class SSNMPv1SessionSettings : public SSNMPSessionSettings {};
class SSNMPv2cSessionSettings : public SSNMPSessionSettings {};

class SSNMPSession;

class SSNMPCallback {
public:
    virtual ~SSNMPCallback() = default;
    // One answer (the PDU viewed for the call) or the time-out (an empty PDU); true finishes the
    // request, false keeps it pending for further answers.
    virtual bool onResult(SSNMPRes::E result, SSNMPSession* session, int requestId, const SSNMPPDU& pdu) = 0;
};

class SSNMPSession {
public:
    SSNMPSession() = default;
    ~SSNMPSession() { close(); }
    SSNMPSession(const SSNMPSession&) = delete;
    SSNMPSession& operator=(const SSNMPSession&) = delete;

    SSNMPRes::E open(const SSNMPv1SessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SIPAddress& local, bool broadcast);
    SSNMPRes::E open(const SSNMPv2cSessionSettings& settings, const NetSDK::SEndpoint& remote,
                     const NetSDK::SIPAddress& local, bool broadcast);
    // The address rules of an open; each refusal logs its line.
    static bool openIsConsistent(const NetSDK::SEndpoint& remote, const NetSDK::SIPAddress& local, bool broadcast);
    // Sends a copy of the request; the callback hears of every answer and of the time-out.
    SSNMPRes::E sendAsync(const SSNMPPDU& request, SSNMPCallback* callback);
    // The address the socket is bound to; the unspecified address of the remote's family when closed
    // or unknown.
    NetSDK::SEndpoint localEndpoint() const;
    void close();

    const NetSDK::SEndpoint& remote() const { return remote_; }
    bool isBroadcast() const { return broadcast_; }
    bool isOpen() const { return handle_ != nullptr; }
    // The library's single-session handle (the reactor's key).
    void* handle() const { return handle_; }
    // The peer name the library is given for a remote endpoint ("udp:..." or "udp6:[...]").
    static SAString peerName(const NetSDK::SEndpoint& remote);

private:
    SSNMPRes::E openInternal(long version, const SSNMPSessionSettings& settings, const NetSDK::SEndpoint& remote,
                             const NetSDK::SIPAddress& local, bool broadcast);
    int socketHandle() const;

    void* handle_ = nullptr;
    NetSDK::SEndpoint remote_;
    bool broadcast_ = false;
};

} // namespace VeltorFramework::SNMPSDK2
