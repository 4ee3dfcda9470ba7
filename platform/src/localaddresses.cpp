// This computer's own addresses through getifaddrs, or a test's hook in its place.
#include "plat/localaddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::mutex g_hookLock;
LocalAddressesHook g_hook;

// The hook in force, copied out under its lock.
LocalAddressesHook currentHook()
{
    std::lock_guard<std::mutex> l(g_hookLock);
    return g_hook;
}

// Whether the address is 127.0.0.0/8, ::1 or an IPv4 loopback address mapped into IPv6.
bool isLoopback(const ResolvedAddress& r)
{
    if (r.family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(r.address).sin_addr.s_addr) >> 24) == 127;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(r.address).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
}

// Whether the address is kept for the family asked for.
bool wanted(const ResolvedAddress& r, int family)
{
    if (r.family != AF_INET && r.family != AF_INET6)
        return false;
    return (family == AF_UNSPEC || r.family == family) && !isLoopback(r);
}

// A socket address of the family given with its numeric text; AF_UNSPEC for none or another family.
ResolvedAddress fromSocketAddress(const sockaddr* a)
{
    ResolvedAddress r;
    if (!a || (a->sa_family != AF_INET && a->sa_family != AF_INET6))
        return r;
    r.family = a->sa_family;
    r.length = r.family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    std::memcpy(&r.address, a, r.length);
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = r.family == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    if (inet_ntop(r.family, bytes, text, sizeof text) != nullptr)
        r.text = text;
    return r;
}

// Every address of every interface, read from the system now.
bool readInterfaceAddresses(std::vector<InterfaceAddress>& out)
{
    out.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        InterfaceAddress e;
        e.address = fromSocketAddress(i->ifa_addr);
        if (e.address.family == AF_UNSPEC || e.address.text.empty())
            continue;
        e.name = i->ifa_name ? i->ifa_name : "";
        e.index = e.name.empty() ? 0 : if_nametoindex(e.name.c_str());
        e.flags = i->ifa_flags;
        if (i->ifa_netmask && i->ifa_netmask->sa_family == e.address.family)
            e.netmask = fromSocketAddress(i->ifa_netmask);
        if (e.address.family == AF_INET && (i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr)
            e.broadcast = fromSocketAddress(i->ifa_broadaddr);
        out.push_back(std::move(e));
    }
    freeifaddrs(list);
    return true;
}

// The network namespace of the link ("/proc/thread-self/ns/net"): its "net:[inode]" text; empty
// when it cannot be told.
std::string namespaceOf(const char* link)
{
    char text[64];
    const ssize_t n = readlink(link, text, sizeof text);
    return n > 0 && static_cast<std::size_t>(n) < sizeof text ? std::string(text, static_cast<std::size_t>(n))
                                                              : std::string();
}

// The list read last in the process's network namespace (its main thread's), kept while a routing
// socket told of no change to a link or an address since it was read. The socket is opened before
// the read, so a change made while it reads is seen at the next call. Threads in another namespace
// read their own list each time (the socket would keep a namespace alive that is to go).
class ListCache {
public:
    // Whether the list is kept for the calling thread's namespace; when it is, `found` tells
    // whether it could be read and `out` holds it.
    bool get(std::vector<InterfaceAddress>& out, bool& found)
    {
        const std::string mine = namespaceOf("/proc/thread-self/ns/net");
        if (mine.empty())
            return false;
        std::lock_guard<std::mutex> l(lock_);
        if (fd_ >= 0 && pid_ != getpid())
            close(); // a child: the socket is its parent's too
        if (fd_ >= 0 && mine != namespace_) {
            if (namespaceOf("/proc/self/ns/net") == namespace_)
                return false; // a thread in another namespace
            close();          // the process moved to another namespace
        }
        if (fd_ < 0) {
            if (namespaceOf("/proc/self/ns/net") != mine || !open())
                return false;
            namespace_ = mine;
        }
        if (changed() || !valid_)
            valid_ = readInterfaceAddresses(list_);
        found = valid_;
        if (valid_)
            out = list_;
        else
            out.clear();
        return true;
    }

private:
    // A routing socket told of link and address changes.
    bool open()
    {
        fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (fd_ < 0)
            return false;
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close();
            return false;
        }
        pid_ = getpid();
        valid_ = false;
        return true;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        valid_ = false;
        list_.clear();
    }
    // Whether a change was told (or missed: the socket's queue overflowed) since the last call; the
    // messages are read and dropped.
    bool changed()
    {
        bool any = false;
        alignas(nlmsghdr) char buffer[8192];
        for (;;) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0 || (n < 0 && (errno == ENOBUFS || errno == EINTR))) {
                any = any || n > 0 || errno == ENOBUFS;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return any;
            return true;
        }
    }

    std::mutex lock_;
    int fd_ = -1;
    pid_t pid_ = 0;
    std::string namespace_;
    bool valid_ = false;
    std::vector<InterfaceAddress> list_;
};

ListCache& listCache()
{
    static ListCache* cache = new ListCache; // left to the end of the process
    return *cache;
}

} // namespace

bool interfaceAddresses(std::vector<InterfaceAddress>& out)
{
    bool found = false;
    if (listCache().get(out, found))
        return found;
    return readInterfaceAddresses(out);
}

// The interfaces' addresses, or the hook's.
std::vector<ResolvedAddress> localAddresses(int family)
{
    std::vector<ResolvedAddress> out;
    if (LocalAddressesHook hook = currentHook()) {
        for (const std::string& text : hook()) {
            ResolvedAddress r = ResolvedAddress::fromNumeric(text);
            if (wanted(r, family))
                out.push_back(r);
        }
        return out;
    }
    std::vector<InterfaceAddress> all;
    interfaceAddresses(all);
    for (InterfaceAddress& i : all)
        if ((i.flags & IFF_UP) && !(i.flags & IFF_LOOPBACK) && wanted(i.address, family))
            out.push_back(std::move(i.address));
    return out;
}

// The first IPv4 address's text.
std::string firstLocalIPv4()
{
    const std::vector<ResolvedAddress> v4 = localAddresses(AF_INET);
    return v4.empty() ? std::string() : v4.front().text;
}

// Installs or removes the hook.
void setLocalAddressesTestHook(LocalAddressesHook hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}

} // namespace plat
