// UDP over IPv4 and link-local IPv6: one socket per usable local address.
#pragma once

#include "snmp/CommInterface.h"

#include <plat/localaddresses.h>

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace snmp {

class IPInterface : public CommInterface {
public:
    static constexpr int maxSockets = 49;
    static constexpr int maxLinkLocal = 50;

    IPInterface() = default;
    IPInterface(const IPInterface&) = delete;
    IPInterface& operator=(const IPInterface&) = delete;
    ~IPInterface() override;

    int initialize() override;
    int broadcast(const char* data, int length) override;
    // Sends to the target's IPv4 address.
    int send(Target& target, const char* data, int length) override;
    // Waits for one datagram; after a unicast transmit only one from the address and port it went to,
    // after a broadcast only one from an agent port.
    int receive(char* buffer, int* length, char* sender) override;
    int receiveWithin(char* buffer, int* length, char* sender, int milliseconds) override;
    int isAvailable() override;
    int getProtocol() const override { return 2; }
    EnumDetectionStatType getDetectionStatus() const override { return SNMP_DETECT_IP_BROADCAST_SENT; }

    // Sends one datagram to the agent port of the host address text.
    int transmit(const char* host, const char* data, int length);
    // Fills the table of link-local IPv6 addresses of the interfaces that are up.
    void RetrieveAdapterInformation();

    struct LinkLocal {
        std::string text;
        unsigned scopeId;
    };
    const std::vector<LinkLocal>& linkLocalAddresses() const { return linkLocal_; }
    int socketCount() const { return static_cast<int>(sockets_.size()); }

private:
    struct Socket {
        int fd;
        int family;
        bool loopback;
        unsigned scopeId;
        in_addr address; // IPv4: the interface's address and netmask
        in_addr netmask;
    };
    // Whether a sender after a broadcast lies where the socket's broadcast went: the interface's IPv4
    // subnet, or for IPv6 a link-local address of the same link.
    static bool inBroadcastReach(const Socket& s, const sockaddr_storage& from);
    void fillLinkLocal(const std::vector<plat::InterfaceAddress>& list);
    int setBroadcast(bool on);
    int receiveOnce(char* buffer, int* length, char* sender, int milliseconds, bool& waitFailed);
    // Reads the socket's queued errors; true when one says the agent asked has no port open.
    bool refusedByPeer(int fd) const;
    void closeAll();

    std::vector<Socket> sockets_;
    std::vector<LinkLocal> linkLocal_;
    // The agent the last unicast went to; replies from any other sender are dropped.
    sockaddr_storage peer_{};
    bool havePeer_ = false;
    // A broadcast went out last: replies come from the agent port only.
    bool broadcastSent_ = false;
};

} // namespace snmp
