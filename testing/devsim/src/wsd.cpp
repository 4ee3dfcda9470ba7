// devsim's WS-Discovery responder.
#include "devsim/wsd.h"

#include "plat/xml.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace devsim {
namespace {

// The first descendant element of the local name, or null.
const xmlNode* find(const xmlNode* n, const char* name)
{
    for (; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && plat::xml::str(n->name) == name)
            return n;
        if (const xmlNode* d = find(n->children, name))
            return d;
    }
    return nullptr;
}

// Text with blanks at either end removed.
std::string trim(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A UDP socket bound to the address and port, SO_REUSEADDR for the shared multicast port.
int bound(int family, const std::string& ip, std::uint16_t port)
{
    int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage a{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        auto& a6 = reinterpret_cast<sockaddr_in6&>(a);
        a6.sin6_family = AF_INET6;
        a6.sin6_port = htons(port);
        if (!ip.empty())
            inet_pton(AF_INET6, ip.c_str(), &a6.sin6_addr);
        length = sizeof a6;
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(a);
        a4.sin_family = AF_INET;
        a4.sin_port = htons(port);
        if (!ip.empty())
            inet_pton(AF_INET, ip.c_str(), &a4.sin_addr);
        length = sizeof a4;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

WsdResponder::WsdResponder(Options options) : o_(std::move(options)) {}

// Stops answering.
WsdResponder::~WsdResponder()
{
    stop();
}

// Binds, joins the groups when multicast, and starts the answering thread.
void WsdResponder::start()
{
    if (thread_.joinable())
        return;
    auto fail = [this](const std::string& what) {
        const int e = errno;
        stop();
        throw std::runtime_error("WS-Discovery responder: " + what + ": " + std::strerror(e));
    };
    if (o_.multicast) {
        const unsigned if4 = if_nametoindex(o_.interface4.c_str());
        const unsigned if6 = if_nametoindex(o_.interface6.c_str());
        int v4 = bound(AF_INET, "", o_.port);
        if (v4 < 0)
            fail("cannot bind 0.0.0.0");
        fds_.push_back(v4);
        ip_mreqn m4{};
        inet_pton(AF_INET, "239.255.255.250", &m4.imr_multiaddr);
        m4.imr_ifindex = static_cast<int>(if4);
        if (setsockopt(v4, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m4, sizeof m4) != 0)
            fail("cannot join 239.255.255.250");
        int v6 = bound(AF_INET6, "", o_.port);
        if (v6 < 0)
            fail("cannot bind [::]");
        fds_.push_back(v6);
        ipv6_mreq m6{};
        inet_pton(AF_INET6, "ff02::c", &m6.ipv6mr_multiaddr);
        m6.ipv6mr_interface = if6;
        if (setsockopt(v6, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &m6, sizeof m6) != 0)
            fail("cannot join ff02::c");
    } else {
        const int fd = bound(o_.ip.find(':') != std::string::npos ? AF_INET6 : AF_INET, o_.ip, o_.port);
        if (fd < 0)
            fail("cannot bind " + o_.ip);
        fds_.push_back(fd);
    }
    if (pipe2(wake_, O_CLOEXEC) != 0)
        fail("no pipe");
    thread_ = std::thread([this] { run(); });
}

// Stops the thread and closes the sockets.
void WsdResponder::stop()
{
    if (thread_.joinable()) {
        char c = 1;
        if (write(wake_[1], &c, 1) != 1) {
        }
        thread_.join();
    }
    for (int fd : fds_)
        close(fd);
    fds_.clear();
    for (int& fd : wake_) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

// The kinds of the messages received so far.
std::vector<std::string> WsdResponder::kinds() const
{
    std::lock_guard<std::mutex> l(lock_);
    return kinds_;
}

// Answers each datagram to its sender until stopped.
void WsdResponder::run()
{
    std::string buf(65536, '\0');
    for (;;) {
        std::vector<pollfd> p{{wake_[0], POLLIN, 0}};
        for (int fd : fds_)
            p.push_back({fd, POLLIN, 0});
        if (poll(p.data(), p.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents)
            return;
        for (std::size_t i = 1; i < p.size(); ++i) {
            if (!(p[i].revents & POLLIN))
                continue;
            sockaddr_storage from{};
            socklen_t fl = sizeof from;
            const ssize_t n =
                recvfrom(p[i].fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n <= 0)
                continue;
            // Counted once its kind is recorded and before it is answered: whoever sees the count,
            // or the answer, finds the kind in kinds().
            const std::string reply = answer(buf.substr(0, static_cast<std::size_t>(n)));
            ++requests_;
            if (!reply.empty())
                sendto(p[i].fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    }
}

// A ResolveMatches for a Resolve of the endpoint, a ProbeMatches for a Probe; empty otherwise.
std::string WsdResponder::answer(const std::string& request)
{
    plat::xml::ParseResult parsed = plat::xml::parseMemory(request);
    std::string kind = "other";
    const xmlNode* root = parsed ? xmlDocGetRootElement(parsed.doc.get()) : nullptr;
    const xmlNode* resolve = find(root, "Resolve");
    const xmlNode* probe = find(root, "Probe");
    if (resolve)
        kind = "Resolve";
    else if (probe)
        kind = "Probe";
    {
        std::lock_guard<std::mutex> l(lock_);
        kinds_.push_back(kind);
    }
    const std::string relates = trim(plat::xml::textOf(find(root, "MessageID")));
    if (resolve && (!o_.answerResolve || trim(plat::xml::textOf(find(resolve, "Address"))) != o_.endpoint))
        return {};
    if (probe && !o_.answerProbe)
        return {};
    if (!resolve && !probe)
        return {};
    std::string xaddrs;
    for (const std::string& x : o_.xaddrs)
        xaddrs += (xaddrs.empty() ? "" : " ") + x;
    const std::string what = resolve ? "Resolve" : "Probe";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header>"
           "<a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>"
           "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/" +
           what +
           "Matches</a:Action><a:MessageID>urn:uuid:0d1e2f3a-0000-4000-8000-000000000001</a:MessageID>"
           "<a:RelatesTo>" +
           relates + "</a:RelatesTo></s:Header><s:Body><d:" + what + "Matches><d:" + what +
           "Match><a:EndpointReference><a:Address>" + o_.endpoint +
           "</a:Address></a:EndpointReference><d:Types>wsdp:Device</d:Types><d:XAddrs>" + xaddrs +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:" + what + "Match></d:" + what +
           "Matches></s:Body></s:Envelope>";
}

} // namespace devsim
