// Finds SNMP agents on the local networks: one session per usable local address towards the IPv4
// limited broadcast and the IPv6 all-nodes address, one request sent on all of them, each
// answering device reported once per send to the caller's functor, which may stop it.
#pragma once

#include "net/SLocalInterface.h"
#include "snmp/SSNMPReactor.h"

#include "core/SSharedPtr.h"

#include <list>
#include <set>
#include <vector>

namespace VeltorFramework::SNMPSDK2 {

enum SDiscoveryInterfaceMode { DefaultInterface = 0, DiscoveryLocalAddress = 1, AllInterfaces = 2 };

struct SDiscoveryReply {
    NetSDK::SEndpoint deviceEndpoint;    // the sender, or the global IPv6 address derived from it
    NetSDK::SEndpoint linkLocalEndpoint; // the IPv6 link-local sender when one was derived, else unspecified
    NetSDK::SIPAddress localAddress;     // the address of the socket that received the answer
};

class SSNMPDiscovery : private SNoncopyable {
public:
    class SFunctor {
    public:
        virtual ~SFunctor() = default;
        // One answering device; true stops the discovery. The response is valid during the call.
        virtual bool onReply(const SDiscoveryReply& reply, const SSNMPPDU& response) = 0;
    };

    // The reply set's order: by link-local address when both have one, else by device address.
    struct ReplyOrder {
        bool operator()(const SDiscoveryReply& a, const SDiscoveryReply& b) const;
    };

    class SDiscoveryCallback : public SSNMPCallback {
    public:
        bool onResult(SSNMPRes::E result, SSNMPSession* session, int requestId, const SSNMPPDU& pdu) override;

        SFunctor* functor = nullptr;
        bool* stop = nullptr;
        const std::vector<NetSDK::SLocalInterface>* interfaces = nullptr;
        std::set<SDiscoveryReply, ReplyOrder>* replies = nullptr;
    };

    SSNMPDiscovery() = default;
    ~SSNMPDiscovery() { close(); }

    // 0 IPv4, 1 IPv6, 2 both; MISUSE while open.
    SSNMPRes::E setProtocol(int protocol);
    int protocol() const { return protocol_; }
    SSNMPRes::E open(const SSNMPv1SessionSettings& settings, SDiscoveryInterfaceMode mode);
    SSNMPRes::E open(const SSNMPv2cSessionSettings& settings, SDiscoveryInterfaceMode mode);
    SSNMPRes::E sendAsync(const SSNMPPDU& request, SFunctor* functor);
    void addToReactor(SSNMPReactor& reactor);
    void close();
    bool isOpen() const { return open_; }

    // The sessions, in opening order (tests).
    const std::vector<SSharedPtr<SSNMPSession>>& sessions() const { return sessions_; }
    // The reply the callback builds from an answer's sender and the local interfaces (tests).
    static SDiscoveryReply makeReply(const NetSDK::SEndpoint& sender, const NetSDK::SIPAddress& local,
                                     const std::vector<NetSDK::SLocalInterface>& interfaces);

private:
    struct SendRecord {
        bool stop = false;
        std::set<SDiscoveryReply, ReplyOrder> replies;
        std::vector<SDiscoveryCallback> callbacks;
    };

    template <typename Settings>
    SSNMPRes::E openInternal(const Settings& settings, SDiscoveryInterfaceMode mode);
    template <typename Settings>
    SSNMPRes::E addSession(const NetSDK::SIPAddress& remote, const Settings& settings,
                           const NetSDK::SIPAddress& local);
    template <typename Settings>
    SSNMPRes::E addSessions(const NetSDK::SIPAddress& remote, const Settings& settings, NetSDK::SNet::Family family);
    bool readInterfaces(NetSDK::SNet::Family family);

    int protocol_ = 2;
    NetSDK::SIPAddress localAddress_{NetSDK::SNet::IPv4};
    std::vector<NetSDK::SLocalInterface> interfaces_;
    std::list<SendRecord> sends_;
    std::vector<SSharedPtr<SSNMPSession>> sessions_;
    bool open_ = false;
};

// The address a session binds for a local interface record: link-local IPv6 takes the interface's
// index as its scope.
NetSDK::SIPAddress interfaceBindAddress(const NetSDK::SLocalInterface& record);

} // namespace VeltorFramework::SNMPSDK2
