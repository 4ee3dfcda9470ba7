#include "statusmon/WsDiscovery.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "UserLog.h"
#include "common/XmlText.h"
#include "plat/guid.h"
#include "plat/localaddresses.h"
#include "plat/registry.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace {

constexpr const char* kMulticast4 = "239.255.255.250";
constexpr const char* kMulticast6 = "ff02::c";
constexpr std::size_t kMaxMessage = 65536;

// A UDP socket of the family, closed with its holder.
struct Socket {
    int fd = -1;
    explicit Socket(int family) : fd(socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
};

// The setting's text; empty when it is not set.
std::string discoveryAddress()
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, WsDiscovery::kSettingKey) != ERROR_SUCCESS)
        return {};
    return plat::toUtf8(key.getString(WsDiscovery::kSettingValue).value_or(L""));
}

// Host and port of the setting ("host", "host:port", "[v6]:port", or a bare IPv6 address).
void splitAddress(const std::string& text, std::string& host, std::string& port)
{
    port = std::to_string(WsDiscovery::kPort);
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        host = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':')
            port = text.substr(close + 2);
        return;
    }
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    } else {
        host = text;
    }
}

// The datagram to the setting's address; false when it does not resolve or cannot be sent.
bool sendUnicast(Socket& v4, Socket& v6, const std::string& setting, const std::string& message)
{
    std::string host, port;
    splitAddress(setting, host, port);
    plat::ResolveQuery q;
    q.socketType = SOCK_DGRAM;
    q.service = port;
    std::vector<plat::ResolvedAddress> found;
    if (plat::resolveHost(host, q, found) != 0 || found.empty())
        return false;
    const plat::ResolvedAddress& to = found.front();
    const int fd = to.family == AF_INET6 ? v6.fd : v4.fd;
    return fd >= 0 && sendto(fd, message.data(), message.size(), 0,
                             reinterpret_cast<const sockaddr*>(&to.address), to.length) >= 0;
}

// The datagram to both groups on every multicast interface that is up; true when one went out.
bool sendMulticast(Socket& v4, Socket& v6, const std::string& message)
{
    std::vector<plat::InterfaceAddress> list;
    if (!plat::interfaceAddresses(list))
        return false;
    bool sent = false;
    std::vector<unsigned> done6;
    for (const plat::InterfaceAddress& i : list) {
        if (!(i.flags & IFF_UP) || !(i.flags & IFF_MULTICAST))
            continue;
        if (i.address.family == AF_INET && v4.fd >= 0) {
            const in_addr local = reinterpret_cast<const sockaddr_in&>(i.address.address).sin_addr;
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(WsDiscovery::kPort);
            inet_pton(AF_INET, kMulticast4, &to.sin_addr);
            if (setsockopt(v4.fd, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) == 0 &&
                sendto(v4.fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to) >= 0)
                sent = true;
        } else if (i.address.family == AF_INET6 && v6.fd >= 0) {
            const unsigned index = i.index;
            if (index == 0 || std::find(done6.begin(), done6.end(), index) != done6.end())
                continue;
            done6.push_back(index);
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(WsDiscovery::kPort);
            to.sin6_scope_id = index;
            inet_pton(AF_INET6, kMulticast6, &to.sin6_addr);
            if (setsockopt(v6.fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index) == 0 &&
                sendto(v6.fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to) >= 0)
                sent = true;
        }
    }
    return sent;
}

// Waits up to the bound for a datagram naming the endpoint.
bool awaitMatch(Socket& v4, Socket& v6, const std::string& endpoint, std::vector<std::string>& xaddrs)
{
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::milliseconds(WsDiscovery::kWaitMs);
    std::string buffer(kMaxMessage, '\0');
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p[2] = {{v4.fd, POLLIN, 0}, {v6.fd, POLLIN, 0}};
        const int n = poll(p, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (const pollfd& ready : p) {
            if (ready.fd < 0 || !(ready.revents & POLLIN))
                continue;
            const ssize_t got = recv(ready.fd, buffer.data(), buffer.size(), 0);
            if (got > 0 &&
                WsDiscovery::ParseMatches(buffer.substr(0, static_cast<std::size_t>(got)), endpoint, xaddrs))
                return true;
        }
    }
}

// Binds a socket of the family to any address and a port of the system's choosing.
void bindAny(Socket& s, int family)
{
    if (s.fd < 0)
        return;
    sockaddr_storage any{};
    any.ss_family = static_cast<sa_family_t>(family);
    const socklen_t length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (family == AF_INET6) {
        int only6 = 1;
        setsockopt(s.fd, IPPROTO_IPV6, IPV6_V6ONLY, &only6, sizeof only6);
    }
    if (bind(s.fd, reinterpret_cast<sockaddr*>(&any), length) != 0) {
        close(s.fd);
        s.fd = -1;
    }
}

// A fresh "urn:uuid:" message identifier.
std::string messageId()
{
    return "urn:uuid:" + plat::toLowerAscii(plat::com::formatGuidA(plat::com::newGuid(), false));
}

// Text with the markup characters escaped.
std::string escaped(const std::string& text)
{
    return plat::toUtf8(XmlText::Escape(plat::fromUtf8(text)));
}

// The element's first child of the local name, or null.
const xmlNode* child(const xmlNode* parent, const char* name)
{
    for (const xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && plat::xml::str(c->name) == name)
            return c;
    return nullptr;
}

// The ResolveMatch and ProbeMatch elements below the node, in document order.
void findMatches(const xmlNode* node, std::vector<const xmlNode*>& out)
{
    for (const xmlNode* c = node; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = plat::xml::str(c->name);
        if (name == "ResolveMatch" || name == "ProbeMatch")
            out.push_back(c);
        else
            findMatches(c->children, out);
    }
}

// The text with blanks at either end removed.
std::string trim(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

} // namespace

// A Resolve of the endpoint, to the discovery service.
std::string WsDiscovery::ResolveMessage(const std::string& endpoint, const std::string& id)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><soap:Header>"
           "<wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
           "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Resolve</wsa:Action>"
           "<wsa:MessageID>" +
           id + "</wsa:MessageID></soap:Header><soap:Body><wsd:Resolve><wsa:EndpointReference><wsa:Address>" +
           escaped(endpoint) +
           "</wsa:Address></wsa:EndpointReference></wsd:Resolve></soap:Body></soap:Envelope>";
}

// A Probe for every device, to the discovery service.
std::string WsDiscovery::ProbeMessage(const std::string& id)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:wsd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><soap:Header>"
           "<wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
           "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action>"
           "<wsa:MessageID>" +
           id + "</wsa:MessageID></soap:Header><soap:Body><wsd:Probe/></soap:Body></soap:Envelope>";
}

bool WsDiscovery::ParseMatches(const std::string& message, const std::string& endpoint,
                               std::vector<std::string>& xaddrs)
{
    plat::xml::ParseResult parsed = plat::xml::parseMemory(message);
    if (!parsed || endpoint.empty())
        return false;
    std::vector<const xmlNode*> matches;
    findMatches(xmlDocGetRootElement(parsed.doc.get()), matches);
    const std::string wanted = plat::toLowerAscii(endpoint);
    for (const xmlNode* m : matches) {
        const std::string address = trim(plat::xml::textOf(child(child(m, "EndpointReference"), "Address")));
        if (plat::toLowerAscii(address).find(wanted) == std::string::npos)
            continue;
        xaddrs.clear();
        const std::string list = plat::xml::textOf(child(m, "XAddrs"));
        std::size_t start = 0;
        while ((start = list.find_first_not_of(" \t\r\n", start)) != std::string::npos) {
            const std::size_t end = list.find_first_of(" \t\r\n", start);
            xaddrs.push_back(list.substr(start, end - start));
            start = end;
        }
        return true;
    }
    return false;
}

// Resolve, then Probe, each to the setting's address or the multicast groups, each waited for.
bool WsDiscovery::FindXAddrs(const std::string& endpoint, std::vector<std::string>& xaddrs)
{
    const std::string setting = discoveryAddress();
    Socket v4(AF_INET), v6(AF_INET6);
    bindAny(v4, AF_INET);
    bindAny(v6, AF_INET6);
    for (const bool resolve : {true, false}) {
        const std::string message =
            resolve ? ResolveMessage(endpoint, messageId()) : ProbeMessage(messageId());
        const bool sent =
            setting.empty() ? sendMulticast(v4, v6, message) : sendUnicast(v4, v6, setting, message);
        if (!sent) {
            SMLOG(L"WS-Discovery: nothing could be sent");
            return false;
        }
        if (awaitMatch(v4, v6, endpoint, xaddrs))
            return true;
    }
    return false;
}
