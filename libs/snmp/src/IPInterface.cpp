#include "snmp/IPInterface.h"

#include "Trace.h"
#include "plat/text.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <thread>
#include <unistd.h>

using snmp::detail::trace;

namespace snmp {

namespace {

constexpr const char* agentPort = "161";
constexpr unsigned short agentPortNumber = 161;
// The receive buffer of a socket that broadcast: a /24's worth of full-size replies with the kernel's
// overhead per datagram (the kernel doubles the value asked for).
constexpr int broadcastReceiveBuffer = 2 * 1024 * 1024;
constexpr const char* probeDatagram = "STATCHECK";
constexpr unsigned short probePort = 3301;

// Milliseconds on the monotonic clock.
long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The numeric text of a socket address.
std::string numericText(const sockaddr* sa, socklen_t len)
{
    char text[NI_MAXHOST];
    if (getnameinfo(sa, len, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return text;
}

// True when the IPv6 address is link-local (fe80::/10).
bool isLinkLocal(const in6_addr& a)
{
    return a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80;
}

// True when both addresses are the same host and port.
bool samePeer(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0 &&
               (x.sin6_scope_id == 0 || y.sin6_scope_id == 0 || x.sin6_scope_id == y.sin6_scope_id);
    }
    return false;
}

// The port of a socket address in host order; 0 for another family.
unsigned short portOf(const sockaddr_storage& a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

// Gives the socket a receive buffer of the size: forced past the system's limit when permitted, else
// up to that limit.
void growReceiveBuffer(int fd, int size)
{
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

} // namespace

// Closes every socket.
IPInterface::~IPInterface()
{
    closeAll();
}

// Closes every socket and forgets them.
void IPInterface::closeAll()
{
    for (const Socket& s : sockets_)
        if (s.fd >= 0)
            ::close(s.fd);
    sockets_.clear();
}

// Fills the link-local table from the IPv6 addresses of the interfaces that are up.
void IPInterface::RetrieveAdapterInformation()
{
    linkLocal_.clear();
    std::vector<plat::InterfaceAddress> list;
    if (!plat::interfaceAddresses(list)) {
        trace("getifaddrs() failed(%d)\n", errno);
        return;
    }
    fillLinkLocal(list);
}

// The link-local table from the IPv6 addresses in the list of the interfaces that are up.
void IPInterface::fillLinkLocal(const std::vector<plat::InterfaceAddress>& list)
{
    linkLocal_.clear();
    for (const plat::InterfaceAddress& i : list) {
        if (linkLocal_.size() >= maxLinkLocal)
            break;
        if (i.address.family != AF_INET6)
            continue;
        trace("Adapter Name : %s\n", i.name.c_str());
        if (!(i.flags & IFF_UP)) {
            trace("status: not up\n");
            continue;
        }
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&i.address.address);
        if (!isLinkLocal(a->sin6_addr) || a->sin6_scope_id == 0)
            continue;
        char text[INET6_ADDRSTRLEN];
        if (!inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text) || std::strlen(text) >= 128)
            continue;
        trace("Storing [%s], scope id[%u]\n", text, a->sin6_scope_id);
        linkLocal_.push_back({text, a->sin6_scope_id});
    }
}

// The IPv4 addresses and the link-local IPv6 addresses of the table, of the interfaces that are up;
// for unicasts one IPv4 entry of no address in place of the IPv4 addresses, when there is one.
std::vector<IPInterface::Usable> IPInterface::usableAddresses(const std::vector<plat::InterfaceAddress>& list) const
{
    std::vector<Usable> usable;
    bool anyIPv4 = false;
    for (const plat::InterfaceAddress& i : list) {
        if (static_cast<int>(usable.size()) >= maxSockets)
            break;
        if (!(i.flags & IFF_UP))
            continue;
        Usable u{i.address.address, i.address.length, (i.flags & IFF_LOOPBACK) != 0, {}};
        // The address's text with its zone is written only when traced: finding the zone's name
        // costs system calls.
        if (detail::tracing())
            trace("Local interface address found: %s (Family: %d)\n",
                  numericText(reinterpret_cast<sockaddr*>(&u.local), u.length).c_str(), i.address.family);
        if (i.address.family == AF_INET6) {
            auto& a6 = reinterpret_cast<sockaddr_in6&>(u.local);
            const std::string& text = i.address.text;
            bool known = false;
            for (const LinkLocal& l : linkLocal_)
                known = known ||
                        (l.scopeId != 0 && l.scopeId == a6.sin6_scope_id &&
                         plat::equalsNoCaseAscii(std::string_view(text).substr(0, l.text.size()), l.text));
            if (!isLinkLocal(a6.sin6_addr) || !known) {
                trace("Unable to find scope id...skipping the address!!!\n");
                continue;
            }
            a6.sin6_port = 0;
        } else if (unicast_) {
            if (anyIPv4)
                continue;
            anyIPv4 = true;
            u = Usable{};
            auto& a4 = reinterpret_cast<sockaddr_in&>(u.local);
            a4.sin_family = AF_INET;
            a4.sin_addr.s_addr = htonl(INADDR_ANY);
            u.length = sizeof a4;
            u.netmask.s_addr = INADDR_NONE;
        } else {
            reinterpret_cast<sockaddr_in&>(u.local).sin_port = 0;
            u.netmask.s_addr = INADDR_NONE; // no mask known: only the address itself
            if (i.netmask.family == AF_INET)
                u.netmask = reinterpret_cast<const sockaddr_in&>(i.netmask.address).sin_addr;
        }
        usable.push_back(u);
    }
    return usable;
}

// A UDP socket bound to the address with an ephemeral port (a failed bind is only
// traced), told of the agent's "port unreachable".
int IPInterface::openSocket(const Usable& u, Socket& s)
{
    const int family = u.local.ss_family;
    // Blocking, so a wait for one socket's reply is its read itself; every other call says
    // MSG_DONTWAIT.
    int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        trace("socket creation falied!!!\n");
        return IP_CREATE_SOCKET_ERROR;
    }
    trace("Created socket...Id: %d, family: %d, socket type: %d, protocol: %d\n", fd, family, SOCK_DGRAM,
          IPPROTO_UDP);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&u.local), u.length) != 0)
        trace("Bind Error Code : %d., res0->ai_addrlen=%u\n", errno, static_cast<unsigned>(u.length));
    // An agent's "port unreachable" reaches the socket, so a host where nothing listens on the
    // agent port answers at once instead of letting every try time out.
    int on = 1;
    if (family == AF_INET)
        setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    else
        setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &on, sizeof on);
    s = Socket{fd,
               family,
               u.loopback,
               family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(u.local).sin6_scope_id : 0u,
               {},
               u.netmask,
               u.local,
               u.length};
    if (family == AF_INET)
        s.address = reinterpret_cast<const sockaddr_in&>(u.local).sin_addr;
    return 0;
}

// Opens and binds one non-blocking UDP socket per IPv4 address and link-local IPv6 address of the
// interfaces that are up, from one reading of the interface list.
int IPInterface::initialize()
{
    trace("IPInterface::initialize() ->\n");
    if (initialised_)
        return 0;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        trace("GetHostName Failed\n");
        return IP_CREATE_SOCKET_ERROR;
    }
    trace("Name of local host: %s\n", host);
    std::vector<plat::InterfaceAddress> list;
    if (!plat::interfaceAddresses(list)) {
        trace("getifaddrs() failed(%d)\n", errno);
        linkLocal_.clear();
        return IP_INIT_ERROR;
    }
    fillLinkLocal(list);

    opener_ = std::this_thread::get_id();
    addressesChecked_ = true;
    for (const Usable& u : usableAddresses(list)) {
        Socket s{};
        if (int rc = openSocket(u, s)) {
            closeAll();
            return rc;
        }
        sockets_.push_back(s);
    }
    initialised_ = true;
    trace("<- IPInterface::initialize()\n");
    return 0;
}

// Whether the usable addresses of the list are those the sockets are bound to, in the same order,
// with the same netmasks and loopback flags.
bool IPInterface::sameAddresses(const std::vector<plat::InterfaceAddress>& list) const
{
    const std::vector<Usable> usable = usableAddresses(list);
    if (usable.size() != sockets_.size())
        return false;
    for (std::size_t k = 0; k < usable.size(); ++k) {
        const Usable& u = usable[k];
        const Socket& s = sockets_[k];
        if (u.length != s.localLength || std::memcmp(&u.local, &s.local, u.length) != 0 ||
            u.loopback != s.loopback || (s.family == AF_INET && u.netmask.s_addr != s.netmask.s_addr))
            return false;
    }
    return true;
}

// Closes every socket and opens them as a new interface would.
int IPInterface::reopen()
{
    closeAll();
    initialised_ = false;
    havePeer_ = false;
    broadcastSent_ = false;
    return initialize();
}

// Whether the interfaces still have the addresses the sockets are bound to; the link-local table is
// read again.
bool IPInterface::addressesStand()
{
    std::vector<plat::InterfaceAddress> list;
    if (!plat::interfaceAddresses(list))
        return false;
    fillLinkLocal(list);
    return sameAddresses(list);
}

// The sockets stand for the thread that opened them. A unicast interface's IPv4 socket follows
// the system's routes whatever the addresses; its IPv6 sockets are checked against the interfaces
// before its next send to IPv6 (transmit), any other interface's sockets here.
int IPInterface::renew()
{
    if (!initialised_)
        return initialize();
    if (std::this_thread::get_id() != opener_)
        return reopen();
    if (!unicast_ && !addressesStand())
        return reopen();
    addressesChecked_ = !unicast_;
    for (Socket& s : sockets_) {
        if (s.sent == s.answered && s.sent <= 1) {
            s.sent = s.answered = 0;
            continue;
        }
        const Usable u{s.local, s.localLength, s.loopback, s.netmask};
        ::close(s.fd);
        s.fd = -1;
        if (openSocket(u, s) != 0)
            return reopen();
    }
    return 0;
}

// Reads and drops every datagram queued on the socket.
void IPInterface::dropQueued(int fd)
{
    char drop[1];
    while (recv(fd, drop, sizeof drop, MSG_DONTWAIT | MSG_TRUNC) >= 0) {
    }
}

// Turns broadcasting on or off for every socket not already so (a new socket's is off); 0 or -1.
int IPInterface::setBroadcast(bool on)
{
    int v = on ? 1 : 0;
    for (Socket& s : sockets_) {
        if (s.broadcasting == on)
            continue;
        if (setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) != 0)
            return -1;
        s.broadcasting = on;
    }
    return 0;
}

// Sends one datagram to the host's agent port from every writable socket of its family.
int IPInterface::transmit(const char* host, const char* data, int length)
{
    trace("IPInterface::transmit() ->\n");
    if (!initialised_)
        return IP_INIT_ERROR;
    if (!host || !data || length <= 0)
        return IP_TX_INVALID_REQUEST;
    if (setBroadcast(false) != 0)
        return IP_TX_SOCKOPT_ERROR;
    sockaddr_storage dest{};
    socklen_t destLen = 0;
    int family = AF_UNSPEC;
    // A dotted IPv4 address, as most agents are asked, needs no look-up.
    if (auto& v4 = reinterpret_cast<sockaddr_in&>(dest); inet_pton(AF_INET, host, &v4.sin_addr) == 1) {
        v4.sin_family = family = AF_INET;
        v4.sin_port = htons(agentPortNumber);
        destLen = sizeof v4;
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* res = nullptr;
        int grc = getaddrinfo(host, agentPort, &hints, &res);
        if (grc != 0) {
            if (grc == EAI_NONAME || grc == EAI_NODATA)
                trace("getaddrinfo(%s, %s,...) failed (WSANO_DATA)\n", host, agentPort);
            else
                trace("getaddrinfo(%s, %s,...) failed, rc = %d\n", host, agentPort, grc);
            return IP_TX_INVALID_REQUEST;
        }
        std::memcpy(&dest, res->ai_addr, res->ai_addrlen);
        destLen = res->ai_addrlen;
        family = res->ai_family;
        freeaddrinfo(res);
    }

    std::vector<pollfd> fds;
    auto ofFamily = [&] {
        fds.clear();
        for (const Socket& s : sockets_)
            if (s.family == family)
                fds.push_back({s.fd, POLLOUT, 0});
    };
    ofFamily();
    // A renewed unicast interface sends to IPv6, or finds no socket of the family, only after
    // checking its sockets against the interfaces.
    if (!addressesChecked_ && (family == AF_INET6 || fds.empty())) {
        addressesChecked_ = true;
        if (!addressesStand()) {
            if (int rc = reopen())
                return rc;
            ofFamily();
        }
    }
    if (fds.empty()) {
        trace("No matching interface found!!!\n");
        return IP_TX_INVALID_REQUEST;
    }
    // A look without waiting first. Errors of earlier datagrams are not this request's (the next
    // send would report them), nor are datagrams that came after an earlier reply; sockets the
    // look finds writable need no wait.
    for (pollfd& p : fds)
        p.events = POLLOUT | POLLIN;
    bool writable = false;
    if (poll(fds.data(), fds.size(), 0) > 0)
        for (pollfd& p : fds) {
            if (p.revents & POLLERR)
                refusedByPeer(p.fd);
            if (p.revents & POLLIN)
                dropQueued(p.fd);
            p.revents &= POLLOUT;
            writable = writable || p.revents != 0;
        }
    for (pollfd& p : fds)
        p.events = POLLOUT;
    bool lastFailed = false;
    for (int attempt = 0; attempt <= retry_; ++attempt) {
        int n = 1;
        if (attempt > 0 || !writable) {
            for (pollfd& p : fds)
                p.revents = 0;
            n = poll(fds.data(), fds.size(), timeout_ * 1000);
        }
        if (n < 0) {
            trace("select() returned error!!!\n");
            lastFailed = true;
            continue;
        }
        if (n == 0) {
            trace("select() timed out\n");
            lastFailed = false;
            continue;
        }
        int sent = 0;
        for (const pollfd& p : fds) {
            if (!(p.revents & POLLOUT))
                continue;
            trace("sending on family [%d], sockid [%d]...\n", family, p.fd);
            ssize_t r = sendto(p.fd, data, static_cast<std::size_t>(length), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&dest), destLen);
            if (r >= 0) {
                trace("sendto() succeeded. returned: %d\n", static_cast<int>(r));
                ++sent;
                for (Socket& s : sockets_)
                    if (s.fd == p.fd)
                        ++s.sent;
            } else {
                trace("sendto() returned error: %d\n", errno);
            }
        }
        if (sent == 0)
            return IP_TX_SEND_ERROR;
        peer_ = dest;
        havePeer_ = true;
        broadcastSent_ = false;
        return 0;
    }
    return lastFailed ? IP_TX_SEND_ERROR : IP_TX_TIMEOUT;
}

// Sends to the target's IPv4 address.
int IPInterface::send(Target& target, const char* data, int length)
{
    if (target.getIPAddress().isValid() != 0)
        return IP_TX_INVALID_REQUEST;
    return transmit(target.getIPAddress().getValue(), data, length);
}

// Sends one datagram to 255.255.255.255 and FF02::1 on the agent port from every socket that is not on
// a loopback interface.
int IPInterface::broadcast(const char* data, int length)
{
    trace("IPInterface::broadcast() ->\n");
    if (!initialised_)
        return IP_INIT_ERROR;
    if (!data || length <= 0)
        return IP_BCAST_INVALID_REQUEST;
    if (setBroadcast(true) != 0)
        return IP_BCAST_SOCKOPT_ERROR;
    havePeer_ = false;
    broadcastSent_ = true;
    for (Socket& s : sockets_) {
        growReceiveBuffer(s.fd, broadcastReceiveBuffer);
        // Replies to a broadcast go on coming: renew opens its sockets anew.
        s.sent = s.answered + 2;
    }

    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(161);
    v4.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(161);
    inet_pton(AF_INET6, "FF02::1", &v6.sin6_addr);

    std::vector<pollfd> fds;
    std::vector<const Socket*> owners;
    for (const Socket& s : sockets_) {
        if (s.loopback)
            continue;
        fds.push_back({s.fd, POLLOUT, 0});
        owners.push_back(&s);
    }
    for (int attempt = 0; attempt <= retry_ && !fds.empty(); ++attempt) {
        for (pollfd& p : fds)
            p.revents = 0;
        int n = poll(fds.data(), fds.size(), timeout_ * 1000);
        if (n <= 0) {
            trace(n < 0 ? "select() returned error!!!\n" : "select() timed out\n");
            continue;
        }
        int sent = 0;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLOUT))
                continue;
            ssize_t r;
            if (owners[k]->family == AF_INET) {
                trace("broadcasting on IPv4 [255.255.255.255]...\n");
                r = sendto(fds[k].fd, data, static_cast<std::size_t>(length), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&v4), sizeof v4);
            } else {
                trace("Multicasting on IPv6 [FF02::1]...\n");
                sockaddr_in6 d = v6;
                d.sin6_scope_id = owners[k]->scopeId;
                r = sendto(fds[k].fd, data, static_cast<std::size_t>(length), MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&d), sizeof d);
            }
            if (r < 0)
                trace("sendto() returned error: %d\n", errno);
            else
                ++sent;
        }
        trace("<- IPInterface::broadcast()\n");
        return sent > 0 ? 0 : IP_BCAST_SEND_ERROR;
    }
    trace("<- IPInterface::broadcast()\n");
    return IP_BCAST_TIMEOUT;
}

// Waits for one datagram on any socket, retry count + 1 times up to the timeout each.
int IPInterface::receive(char* buffer, int* length, char* sender)
{
    trace("IPInterface::receive() ->\n");
    if (!initialised_)
        return IP_INIT_ERROR;
    if (!buffer || !length || *length <= 0)
        return IP_RX_INVALID_REQUEST;
    int result = IP_RX_TIMEOUT;
    for (int attempt = 0; attempt <= retry_; ++attempt) {
        bool waitFailed = false, refused = false;
        result = receiveOnce(buffer, length, sender, timeout_ * 1000, waitFailed, refused);
        // A refused request gets no answer however long the tries wait.
        if (result == 0 || refused || (!waitFailed && result != IP_RX_TIMEOUT))
            return result;
    }
    trace("<- IPInterface::receive()\n");
    return result;
}

// Waits at most the milliseconds for one datagram, without retries.
int IPInterface::receiveWithin(char* buffer, int* length, char* sender, int milliseconds)
{
    if (!initialised_)
        return IP_INIT_ERROR;
    if (!buffer || !length || *length <= 0)
        return IP_RX_INVALID_REQUEST;
    bool waitFailed = false, refused = false;
    return receiveOnce(buffer, length, sender, milliseconds, waitFailed, refused);
}

// One wait of at most the milliseconds for a datagram that passes the sender rule: after a unicast
// only the agent asked, after a broadcast only agent ports. waitFailed tells a failed wait from a
// failed read; refused, a time-out because the agent's host refused the request.
int IPInterface::receiveOnce(char* buffer, int* length, char* sender, int milliseconds, bool& waitFailed,
                             bool& refused)
{
    // After a unicast only the sockets of the agent's family can bring its reply or its refusal:
    // the others are not waited on.
    std::vector<pollfd> fds;
    fds.reserve(sockets_.size());
    Socket* only = nullptr;
    for (Socket& s : sockets_)
        if (!havePeer_ || s.family == peer_.ss_family) {
            fds.push_back({s.fd, POLLIN, 0});
            only = &s;
        }
    // One socket is waited on by its read: the reply is taken as it wakes the reader, with no poll
    // step before it.
    if (fds.size() != 1 || milliseconds <= 0)
        only = nullptr;
    const long long deadline = nowMs() + milliseconds;
    for (bool first = true;; first = false) {
        long long left = first ? milliseconds : deadline - nowMs();
        if (left < 0)
            left = 0;
        Socket* owner = nullptr;
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        ssize_t r = -1;
        if (only != nullptr) {
            if (left == 0) {
                trace("select() timed out\n");
                return IP_RX_TIMEOUT;
            }
            if (!receiveTimeout(*only, left)) {
                trace("select() returned error!!!\n");
                waitFailed = true;
                return IP_RX_ERROR;
            }
            r = recvfrom(only->fd, buffer, static_cast<std::size_t>(*length), MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    if (nowMs() < deadline)
                        continue;
                    trace("select() timed out\n");
                    return IP_RX_TIMEOUT;
                }
                // An error the network sent back for a datagram of this socket, as poll's POLLERR.
                if (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH ||
                    errno == EHOSTDOWN || errno == ENETDOWN || errno == EMSGSIZE || errno == EPROTO) {
                    if (refusedByPeer(only->fd)) {
                        trace("the agent's port is unreachable\n");
                        refused = true;
                        return IP_RX_TIMEOUT;
                    }
                    continue;
                }
                trace("recvfrom() returned error!!!\n");
                return IP_RX_ERROR;
            }
            owner = only;
        } else {
            for (pollfd& p : fds)
                p.revents = 0;
            int n = poll(fds.data(), fds.size(), static_cast<int>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                trace("select() returned error!!!\n");
                waitFailed = true;
                return IP_RX_ERROR;
            }
            if (n == 0) {
                trace("select() timed out\n");
                return IP_RX_TIMEOUT;
            }
            const pollfd* ready = nullptr;
            for (const pollfd& p : fds)
                if (p.revents & (POLLIN | POLLERR)) {
                    ready = &p;
                    break;
                }
            if (!ready)
                continue;
            if (ready->revents & POLLERR) {
                if (refusedByPeer(ready->fd)) {
                    trace("the agent's port is unreachable\n");
                    refused = true;
                    return IP_RX_TIMEOUT;
                }
                if (!(ready->revents & POLLIN))
                    continue;
            }
            for (Socket& s : sockets_)
                if (s.fd == ready->fd)
                    owner = &s;
            r = recvfrom(ready->fd, buffer, static_cast<std::size_t>(*length), MSG_TRUNC | MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (r < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
                    continue;
                trace("recvfrom() returned error!!!\n");
                return IP_RX_ERROR;
            }
        }
        trace("received on socket: %d, family: %d...\n", owner ? owner->fd : -1, owner ? owner->family : 0);
        // The sender's text is made only for the trace and the caller that asks for it.
        const std::string text = sender || detail::tracing()
                                     ? numericText(reinterpret_cast<sockaddr*>(&from), fromLen)
                                     : std::string();
        if (havePeer_ && !samePeer(from, peer_)) {
            trace("dropped %d bytes from %s: not the agent asked\n", static_cast<int>(r), text.c_str());
            continue;
        }
        if (broadcastSent_ && portOf(from) != agentPortNumber) {
            trace("dropped %d bytes from %s: not an agent port\n", static_cast<int>(r), text.c_str());
            continue;
        }
        if (broadcastSent_ && owner && !inBroadcastReach(*owner, from)) {
            trace("dropped %d bytes from %s: outside the broadcast's subnet\n", static_cast<int>(r),
                  text.c_str());
            continue;
        }
        if (owner)
            ++owner->answered;
        if (r > *length) {
            trace("recvfrom() returned error!!! (datagram of %d bytes does not fit)\n", static_cast<int>(r));
            return IP_RX_ERROR;
        }
        *length = static_cast<int>(r);
        if (detail::tracing()) {
            if (text.empty())
                trace("getnameinfo() failed. returned: %d\n", -1);
            else
                trace("received %d bytes from %s\n", static_cast<int>(r), text.c_str());
        }
        if (sender) {
            std::size_t k = std::min(text.size(), static_cast<std::size_t>(senderTextSize - 1));
            std::memcpy(sender, text.data(), k);
            sender[k] = '\0';
        }
        return 0;
    }
}

// Gives the socket's reads a time-out of the milliseconds (kept, so an unchanged one costs nothing);
// false when it cannot be set.
bool IPInterface::receiveTimeout(Socket& s, long long milliseconds)
{
    if (s.receiveTimeoutMs == milliseconds)
        return true;
    timeval t{static_cast<time_t>(milliseconds / 1000), static_cast<suseconds_t>(milliseconds % 1000 * 1000)};
    if (setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0)
        return false;
    s.receiveTimeoutMs = milliseconds;
    return true;
}

// Empties the socket's error queue (and its pending error); a refusal of a datagram sent to the
// agent of the last unicast counts.
bool IPInterface::refusedByPeer(int fd) const
{
    bool refused = false;
    for (;;) {
        sockaddr_storage destination{};
        char data[1];
        alignas(cmsghdr) char control[512];
        iovec part{data, sizeof data};
        msghdr m{};
        m.msg_name = &destination;
        m.msg_namelen = sizeof destination;
        m.msg_iov = &part;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        if (recvmsg(fd, &m, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            break;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
            const bool error = (c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR) ||
                               (c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR);
            if (!error)
                continue;
            sock_extended_err e;
            std::memcpy(&e, CMSG_DATA(c), sizeof e);
            if (e.ee_errno == ECONNREFUSED && havePeer_ && samePeer(destination, peer_))
                refused = true;
        }
    }
    int pending = 0;
    socklen_t size = sizeof pending;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size);
    return refused;
}

// IPv4: the sender's address under the interface's netmask is the interface's subnet. IPv6: the
// sender is link-local on the socket's link.
bool IPInterface::inBroadcastReach(const Socket& s, const sockaddr_storage& from)
{
    if (s.family == AF_INET) {
        if (from.ss_family != AF_INET)
            return false;
        const in_addr a = reinterpret_cast<const sockaddr_in&>(from).sin_addr;
        return ((a.s_addr ^ s.address.s_addr) & s.netmask.s_addr) == 0;
    }
    if (from.ss_family != AF_INET6)
        return false;
    const auto& a = reinterpret_cast<const sockaddr_in6&>(from);
    return isLinkLocal(a.sin6_addr) && (a.sin6_scope_id == 0 || a.sin6_scope_id == s.scopeId);
}

// Sends the probe datagram by IPv4 broadcast to port 3301; 1 when it went out.
int IPInterface::isAvailable()
{
    if (int rc = initialize())
        return rc;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return 0;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(probePort);
    a.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    ssize_t r =
        sendto(fd, probeDatagram, std::strlen(probeDatagram), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(fd);
    return r >= 0 ? 1 : 0;
}

} // namespace snmp
