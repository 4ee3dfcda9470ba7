// The namespace lab: a bridge of members, a namespace the host reaches, commands and threads inside.
#include "qvrtest/netlab.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A UDP socket bound to the address and port; -1 on failure.
int boundSocket(const std::string& ip, int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends one datagram from a fresh socket to the address and port.
bool sendTo(const std::string& ip, int port, const std::string& text)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    bool ok = sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
              static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// The text of one datagram received within two seconds; empty when none came.
std::string receiveText(int fd)
{
    pollfd p{fd, POLLIN, 0};
    char buf[256];
    if (poll(&p, 1, 2000) != 1)
        return {};
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

TEST(NetLab, RequiredOnlyUnderCi)
{
    const char* was = std::getenv("CI");
    const std::string saved = was ? was : "";
    setenv("CI", "true", 1);
    EXPECT_TRUE(qvrtest::NetLab::required());
    setenv("CI", "false", 1);
    EXPECT_FALSE(qvrtest::NetLab::required());
    unsetenv("CI");
    EXPECT_FALSE(qvrtest::NetLab::required());
    if (was)
        setenv("CI", saved.c_str(), 1);
}

TEST(NetLab, MembersOfTheBridgeReachEachOtherAndTheHub)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    ASSERT_TRUE(lab.makeBridge(2)) << lab.error();
    ASSERT_EQ(lab.memberCount(), 2u);
    std::string got;
    ASSERT_TRUE(lab.run(lab.member(1), [&] {
        int fd = boundSocket(qvrtest::NetLab::memberIp(1), 4000);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(
            lab.run(lab.member(0), [&] { EXPECT_TRUE(sendTo(qvrtest::NetLab::memberIp(1), 4000, "m0")); }));
        got = receiveText(fd);
        close(fd);
    }));
    EXPECT_EQ(got, "m0");
    std::string err;
    EXPECT_TRUE(lab.exec(lab.hub(), {"ip", "link", "show", "br0"}, &err)) << err;
    EXPECT_FALSE(lab.exec(lab.hub(), {"ip", "link", "show", "eth0"}));
}

namespace {

// An IPv6 datagram between two namespaces of the bridge; false when it did not arrive.
bool ipv6Datagram(qvrtest::NetLab& lab, const std::string& to, const std::string& toNs, const std::string& fromNs)
{
    std::string got;
    bool ran = lab.run(toNs, [&] {
        int fd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(4004);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return;
        lab.run(fromNs, [&] {
            addrinfo hints{};
            hints.ai_family = AF_INET6;
            hints.ai_socktype = SOCK_DGRAM;
            hints.ai_flags = AI_NUMERICHOST;
            addrinfo* ai = nullptr;
            if (getaddrinfo(to.c_str(), "4004", &hints, &ai) != 0)
                return;
            int out = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sendto(out, "v6", 2, 0, ai->ai_addr, ai->ai_addrlen);
            close(out);
            freeaddrinfo(ai);
        });
        got = receiveText(fd);
        close(fd);
    });
    return ran && got == "v6";
}

} // namespace

TEST(NetLab, TheBridgeCarriesIPv6AtOnce)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    ASSERT_TRUE(lab.makeBridge(2, true)) << lab.error();
    EXPECT_EQ(qvrtest::NetLab::memberIp6(1), "2001:db8:1:2::a:c");
    EXPECT_EQ(qvrtest::NetLab::memberLinkLocal(0), "fe80::a:b");
    EXPECT_TRUE(ipv6Datagram(lab, qvrtest::NetLab::memberIp6(1), lab.member(1), lab.member(0)));
    EXPECT_TRUE(ipv6Datagram(lab, qvrtest::NetLab::memberLinkLocal(1) + "%eth0", lab.member(1), lab.member(0)));
    EXPECT_TRUE(ipv6Datagram(lab, qvrtest::NetLab::memberLinkLocal(0) + "%br0", lab.member(0), lab.hub()));
    EXPECT_TRUE(ipv6Datagram(lab, qvrtest::NetLab::hubIp6, lab.hub(), lab.member(1)));
    std::string err;
    EXPECT_TRUE(lab.exec(lab.member(0), {"sh", "-c", "! ip -6 addr show dev eth0 | grep -q tentative"}, &err)) << err;
}

// The host end is in the test's own network, never in the machine's, and the thread comes back to
// the machine's network when the lab ends.
TEST(NetLab, HostReachesTheLinkedNamespaceAndItIsGoneAfterwards)
{
    const int machine = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(machine, 0);
    qvrtest::NetLab::Link link;
    {
        qvrtest::NetLab lab(qvrtest::NetLab::HostSide::OwnNetwork);
        QVRTEST_REQUIRE_NETLAB(lab);
        ASSERT_TRUE(lab.addReachable("peer", link)) << lab.error();
        EXPECT_NE(if_nametoindex(link.hostIf.c_str()), 0u);
        unsigned inMachine = 1;
        std::thread([&] {
            if (setns(machine, CLONE_NEWNET) == 0)
                inMachine = if_nametoindex(link.hostIf.c_str());
        }).join();
        EXPECT_EQ(inMachine, 0u) << link.hostIf << " is in the machine's network";
        plat::Process* listener = lab.start(link.ns, {"sleep", "30"});
        ASSERT_NE(listener, nullptr);
        // A socket made inside the namespace gets what this thread sends from the host's.
        int fd = -1;
        ASSERT_TRUE(lab.run(link.ns, [&] { fd = boundSocket(link.nsIp, 4002); }));
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(sendTo(link.nsIp, 4002, "across"));
        EXPECT_EQ(receiveText(fd), "across");
        close(fd);
        EXPECT_TRUE(listener->running());
    }
    EXPECT_FALSE(qvrtest::runCommand({"ip", "link", "show", link.hostIf}));
    EXPECT_FALSE(qvrtest::runCommand({"ip", "netns", "exec", link.ns, "true"}));
    struct stat was {
    }, now{};
    ASSERT_EQ(fstat(machine, &was), 0);
    ASSERT_EQ(stat("/proc/thread-self/ns/net", &now), 0);
    EXPECT_EQ(was.st_ino, now.st_ino) << "the thread did not come back to the machine's network";
    close(machine);
}

// Another computer: its host name and hosts file hold on its thread and the threads it starts, and
// the machine's own stay as they were.
TEST(NetLab, HostHasItsOwnNameAndHostsFile)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Host host;
    ASSERT_TRUE(lab.addHost("pc", "pc7", "10.9.0.7 pc7\nfd00::7 pc7\n", host)) << lab.error();
    char own[256] = {};
    gethostname(own, sizeof own - 1);
    std::string name, fromThread;
    std::vector<std::string> addresses;
    ASSERT_TRUE(lab.runOnHost(host, [&] {
        char buf[256] = {};
        gethostname(buf, sizeof buf - 1);
        name = buf;
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (getaddrinfo("pc7", nullptr, &hints, &list) == 0) {
            for (addrinfo* ai = list; ai; ai = ai->ai_next) {
                char text[NI_MAXHOST];
                getnameinfo(ai->ai_addr, ai->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
                addresses.push_back(text);
            }
            freeaddrinfo(list);
        }
        std::thread([&] {
            char b[256] = {};
            gethostname(b, sizeof b - 1);
            fromThread = b;
        }).join();
    })) << lab.error();
    EXPECT_EQ(name, "pc7");
    EXPECT_EQ(fromThread, "pc7");
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.9.0.7", "fd00::7"}));
    char after[256] = {};
    gethostname(after, sizeof after - 1);
    EXPECT_STREQ(after, own);
}
