// UDP over IPv4 and link-local IPv6: one socket per usable local address, or for requests to one
// agent one IPv4 socket (the system picks the address it sends from) beside the IPv6 ones.
#pragma once

#include "snmp/CommInterface.h"

#include <plat/localaddresses.h>

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace snmp {

class IPInterface : public CommInterface {
public:
    static constexpr int maxSockets = 49;
    static constexpr int maxLinkLocal = 50;

    IPInterface() = default;
    // With `unicast`, the IPv4 addresses share one socket bound to none of them: the interface
    // sends to one agent at a time and never broadcasts.
    explicit IPInterface(bool unicast) : unicast_(unicast) {}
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
    // Makes an initialised interface ready for its next request, as a new one would be: opened
    // again for a thread other than the one that opened it (threads may be in other network
    // namespaces; a thread that joins another one meanwhile asks through a new manager there) or
    // when the usable local addresses changed; else a socket whose requests did not each get their
    // reply (one may still come) is replaced (what came after a reply is dropped by the next
    // transmit). 0, or initialize's error with the interface left closed.
    int renew();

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
        sockaddr_storage local; // the address bound, port 0
        socklen_t localLength;
        int sent = 0;     // requests sent since the socket was opened or renewed
        int answered = 0; // datagrams taken from it as replies since then
        bool broadcasting = false;
        long long receiveTimeoutMs = 0; // SO_RCVTIMEO set (0: none, the read blocks)
    };
    // A local address a socket is opened for.
    struct Usable {
        sockaddr_storage local;
        socklen_t length;
        bool loopback;
        in_addr netmask; // IPv4
    };
    // The local addresses that get a socket, in the list's order, at most maxSockets.
    std::vector<Usable> usableAddresses(const std::vector<plat::InterfaceAddress>& list) const;
    // Opens the socket of a usable address; 0 or an error code.
    static int openSocket(const Usable& u, Socket& s);
    bool sameAddresses(const std::vector<plat::InterfaceAddress>& list) const;
    bool addressesStand();
    int reopen();
    // Whether a sender after a broadcast lies where the socket's broadcast went: the interface's IPv4
    // subnet, or for IPv6 a link-local address of the same link.
    static bool inBroadcastReach(const Socket& s, const sockaddr_storage& from);
    void fillLinkLocal(const std::vector<plat::InterfaceAddress>& list);
    int setBroadcast(bool on);
    int receiveOnce(char* buffer, int* length, char* sender, int milliseconds, bool& waitFailed, bool& refused);
    // Reads the socket's queued errors; true when one says the agent asked has no port open.
    bool refusedByPeer(int fd) const;
    static bool receiveTimeout(Socket& s, long long milliseconds);
    static void dropQueued(int fd);
    void closeAll();

    std::vector<Socket> sockets_;
    std::vector<LinkLocal> linkLocal_;
    // The agent the last unicast went to; replies from any other sender are dropped.
    sockaddr_storage peer_{};
    bool havePeer_ = false;
    // A broadcast went out last: replies come from the agent port only.
    bool broadcastSent_ = false;
    bool unicast_ = false;
    // False once renewed, until the sockets were checked against the interfaces.
    bool addressesChecked_ = true;
    // The thread that opened the sockets.
    std::thread::id opener_;
};

} // namespace snmp
