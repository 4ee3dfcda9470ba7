// Addresses, the resolver, sockets against loopback peers and namespaces, and local interfaces.
#include "net/SLocalInterface.h"
#include "net/SResolver.h"
#include "net/SSocket.h"

#include "plat/resolve.h"

#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "qvrtest/loopback.h"
#include "qvrtest/netlab.h"

#include "peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace VeltorFramework;
using namespace VeltorFramework::NetSDK;

namespace {

std::wstring text(const SWString& s)
{
    return s.c_str();
}

SIPAddress parse(const wchar_t* t)
{
    SIPAddress a;
    EXPECT_TRUE(SIPAddress::FromString(t, a)) << std::string(t, t + std::wcslen(t));
    return a;
}

} // namespace

TEST(NetAddress, TextForms)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"192.168.0.1", L"192.168.0.1"},
        {L"10.0.0.7 trailing", L"10.0.0.7"},
        {L"2001:db8:0:0:1:0:0:1", L"2001:db8::1:0:0:1"},
        {L"0:0:0:0:0:0:0:0", L"::"},
        {L"::1", L"::1"},
        {L"::ffff:192.0.2.1", L"::ffff:192.0.2.1"},
        {L"::192.0.2.1", L"::192.0.2.1"},
        {L"2001:DB8:0000:0:0:0:0:ABCD", L"2001:db8::abcd"},
        {L"2001:db8:0:1:1:1:1:1", L"2001:db8:0:1:1:1:1:1"},
        {L"fe80::1%3", L"fe80::1%3"},
        {L"[fe80::1%4]", L"fe80::1%4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(parse(c.in).toString(true)), c.out);
    EXPECT_EQ(parse(L"[fe80::1%4]").getScopeId(), 4u);
    EXPECT_EQ(text(parse(L"fe80::1%3").toString(false)), L"fe80::1");

    SIPAddress none;
    for (const wchar_t* bad : {L"192.168.0", L"256.1.1.1", L"1.2.3.4.5", L"[::1]", L"fe80::1%x", L"1:2:3:4:5:6:7:8:9",
                               L"::1::2", L"", L"host.example"})
        EXPECT_FALSE(SIPAddress::FromString(bad, none)) << std::string(bad, bad + std::wcslen(bad));

    EXPECT_EQ(text(SEndpoint(parse(L"::1"), 161).toString()), L"[::1]:161");
    EXPECT_EQ(text(SEndpoint(parse(L"::1"), 0).toString()), L"[::1]");
    EXPECT_EQ(text(SEndpoint(parse(L"fe80::2%5"), 80).toString()), L"[fe80::2%5]:80");
    EXPECT_EQ(text(SEndpoint(parse(L"127.0.0.9"), 9100).toString()), L"127.0.0.9:9100");
    EXPECT_EQ(text(SEndpoint().toString()), L"0.0.0.0");

    EXPECT_TRUE(parse(L"127.1.2.3").isLoopback());
    EXPECT_TRUE(parse(L"::1").isLoopback());
    EXPECT_TRUE(parse(L"169.254.9.9").isLinkLocal());
    EXPECT_TRUE(parse(L"febf::1").isLinkLocal());
    EXPECT_FALSE(parse(L"fec0::1").isLinkLocal());
    EXPECT_FALSE(parse(L"::1").isV4Compatible());
    EXPECT_TRUE(parse(L"::").isAny());
    std::uint32_t v4 = 0;
    ASSERT_TRUE(parse(L"::ffff:1.2.3.4").toIPv4(v4));
    EXPECT_EQ(v4, 0x01020304u);
    EXPECT_FALSE(parse(L"2001:db8::1").toIPv4(v4));
    SIPAddress four = parse(L"1.2.3.4");
    EXPECT_FALSE(four.setScopeId(2));
    EXPECT_TRUE(four < parse(L"::"));
    EXPECT_TRUE(parse(L"fe80::1%1") < parse(L"fe80::1%2"));
    EXPECT_FALSE(parse(L"fe80::1%1") == parse(L"fe80::1%2"));
    EXPECT_EQ(text(SIPAddress::fromIPv6Halves(0x20010db800000000ull, 1).toString()), L"2001:db8::1");
    SIPAddress withPrefix = parse(L"::5");
    EXPECT_TRUE(withPrefix.copyPrefix(parse(L"2001:db8:1:2::9")));
    EXPECT_EQ(text(withPrefix.toString()), L"2001:db8:1:2::5");
    EXPECT_FALSE(four.copyPrefix(withPrefix));
    EXPECT_EQ(text(SIPAddress::broadcastIPv4().toString()), L"255.255.255.255");
}

TEST(NetResolver, NumbersWithoutLookUpNamesIPv4First)
{
    std::atomic<int> lookups{0};
    plat::setResolveTestHook([&](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        ++lookups;
        if (name != "printer.test")
            return EAI_NONAME;
        out.push_back(plat::ResolvedAddress::fromNumeric("2001:db8::7"));
        out.push_back(plat::ResolvedAddress::fromNumeric("10.1.2.3"));
        out.push_back(plat::ResolvedAddress::fromNumeric("10.1.2.3"));
        return 0;
    });
    SResolver resolver;
    std::vector<SResolvedEntry> list;
    EXPECT_EQ(resolver.resolve(L"192.0.2.5", list), SUCCESS);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(text(list[0].endpoint.toString()), L"192.0.2.5");
    EXPECT_EQ(resolver.resolve(L"fe80::1%2", list), SUCCESS);
    EXPECT_EQ(lookups.load(), 0);

    EXPECT_EQ(resolver.resolve(L"printer.test", list), SUCCESS);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(text(list[0].endpoint.toString()), L"10.1.2.3");
    EXPECT_EQ(text(list[1].endpoint.toString()), L"[2001:db8::7]");
    SEndpoint first;
    EXPECT_EQ(resolver.resolveFirst(L"printer.test", first), SUCCESS);
    EXPECT_EQ(text(first.toString()), L"10.1.2.3");

    EXPECT_EQ(resolver.resolve(L"missing.test", list), ADDRESS_ERROR);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(resolver.resolve(L"", list), MISUSE);
    EXPECT_EQ(SResolver(SNet::IPv6, true).resolve(L"192.0.2.5", list), ADDRESS_ERROR) << "a v4 number is a name to a v6-only resolver";
    plat::setResolveTestHook({});
}

TEST(NetSocket, RefusedPeerClosedAndPolls)
{
    qvrtest::LoopbackAddress ip;
    std::uint16_t port = qvrtest::freePort(ip.ip());
    SIPAddress addr = parse(std::wstring(ip.ip().begin(), ip.ip().end()).c_str());
    SStreamSocket s;
    EXPECT_EQ(s.canReceive(0), MISUSE);
    EXPECT_EQ(s.connect(SEndpoint(addr, port), 2000), NO_CONNECTION);
    EXPECT_FALSE(s.isOpen());

    fwtest::Peer peer(ip.ip());
    ASSERT_EQ(s.connect(SEndpoint(addr, peer.port()), 2000), SUCCESS);
    peer.end(false);
    char buf[8];
    std::uint32_t got = 99;
    EXPECT_EQ(s.receiveData(buf, sizeof buf, 2000, got), SUCCESS);
    EXPECT_EQ(got, 0u) << "the peer closed";
    SEndpoint local;
    EXPECT_EQ(s.getLocalEndpoint(local), SUCCESS);
    EXPECT_TRUE(local.getAddress().isLoopback());
    s.close();

    fwtest::Peer quiet(ip.ip());
    ASSERT_EQ(s.connect(SEndpoint(addr, quiet.port()), 2000), SUCCESS);
    EXPECT_EQ(s.canReceive(0), TIMEOUT);
    EXPECT_EQ(s.canSend(0), SUCCESS);

    SDatagramSocket udp;
    EXPECT_EQ(udp.bindSocket(SEndpoint(addr, 0), true), SUCCESS);
    EXPECT_TRUE(udp.isOpen());
    SDatagramSocket clash;
    SEndpoint bound;
    ASSERT_EQ(udp.getLocalEndpoint(bound), SUCCESS);
    EXPECT_EQ(clash.bindSocket(bound, false), ADDRESS_ERROR);
    EXPECT_FALSE(clash.isOpen());
}

TEST(NetSocket, AGatheredSendKeepsItsPartsInOrder)
{
    // A small send buffer takes the parts in pieces that end inside a part; the rest follows in order.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int small = 4096;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::string expected;
    std::vector<std::string> pieces;
    for (std::size_t size : {16u, 0u, 1024u, 70000u, 3u, 0u, 250000u, 16u}) {
        pieces.emplace_back(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            pieces.back()[i] = static_cast<char>((i * 7 + pieces.size()) & 0xFF);
        expected += pieces.back();
    }
    std::vector<iovec> parts;
    for (std::string& p : pieces)
        parts.push_back({p.data(), p.size()});
    std::string received;
    std::thread reader([&] {
        char buf[3000];
        for (ssize_t n; (n = ::read(pair[1], buf, sizeof buf)) > 0;)
            received.append(buf, static_cast<std::size_t>(n));
    });
    SStreamSocket s;
    s.attach(pair[0]);
    std::uint32_t sent = 0;
    EXPECT_EQ(s.sendGather(parts.data(), static_cast<int>(parts.size()), 5000, sent), SUCCESS);
    EXPECT_EQ(sent, expected.size());
    s.close();
    reader.join();
    ::close(pair[1]);
    EXPECT_TRUE(received == expected);

    std::uint32_t none = 9;
    iovec many[SSocket::kMaxParts + 1] = {};
    EXPECT_EQ(s.sendGather(many, 1, 0, none), MISUSE) << "closed";
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    s.attach(pair[0]);
    EXPECT_EQ(s.sendGather(many, SSocket::kMaxParts + 1, 0, none), MISUSE);
    EXPECT_EQ(none, 0u);
    s.close();
    ::close(pair[1]);
}

TEST(NetSocket, SilentHostTimesOutAndCloses)
{
    qvrtest::NetLab lab(qvrtest::NetLab::HostSide::OwnNetwork);
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Link link;
    ASSERT_TRUE(lab.addReachable("silent", link)) << lab.error();
    std::string error;
    ASSERT_TRUE(lab.exec(link.ns, {"nft", "add table inet f; add chain inet f in { type filter hook input priority 0; }; "
                                          "add rule inet f in tcp dport 9100 drop"},
                         &error))
        << error;
    SStreamSocket s;
    std::wstring ip(link.nsIp.begin(), link.nsIp.end());
    EXPECT_EQ(s.connect(SEndpoint(parse(ip.c_str()), 9100), 300), TIMEOUT);
    EXPECT_FALSE(s.isOpen());
}

TEST(NetInterfaces, UpAndDown)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    std::string ns = lab.addNamespace("ifs");
    ASSERT_FALSE(ns.empty()) << lab.error();
    std::string error;
    for (const std::vector<std::string>& cmd :
         {std::vector<std::string>{"ip", "link", "add", "up0", "type", "veth", "peer", "name", "up1"},
          {"ip", "link", "add", "down0", "type", "veth", "peer", "name", "down1"},
          {"ip", "link", "set", "up1", "up"},
          {"ip", "addr", "add", "192.0.2.5/24", "dev", "up0"},
          {"ip", "addr", "add", "198.51.100.5/25", "dev", "down0"},
          {"ip", "-6", "addr", "add", "2001:db8::5/64", "dev", "up0", "nodad"},
          {"ip", "link", "set", "up0", "up"}})
        ASSERT_TRUE(lab.exec(ns, cmd, &error)) << error;
    // A veth's carrier comes up a moment after the link is set up; until then it is not running.
    auto running = [&] {
        bool yes = false;
        lab.run(ns, [&] {
            int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            ifreq req{};
            std::strncpy(req.ifr_name, "up0", IFNAMSIZ - 1);
            yes = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &req) == 0 && (req.ifr_flags & IFF_RUNNING);
            if (fd >= 0)
                ::close(fd);
        });
        return yes;
    };
    for (int i = 0; i < 200 && !running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(running()) << "up0 has no carrier after 5 s";
    std::vector<SLocalInterface> list;
    SNetRes result = UNKNOWN;
    ASSERT_TRUE(lab.run(ns, [&] { result = GetLocalInterfaces(list); }));
    ASSERT_EQ(result, SUCCESS);
    std::vector<std::wstring> seen;
    for (const auto& i : list)
        seen.push_back(text(i.address.toString()) + L"/" + text(i.netmask.toString()));
    auto has = [&](const wchar_t* t) { return std::find(seen.begin(), seen.end(), t) != seen.end(); };
    EXPECT_TRUE(has(L"192.0.2.5/255.255.255.0"));
    EXPECT_TRUE(has(L"127.0.0.1/255.0.0.0"));
    EXPECT_FALSE(has(L"198.51.100.5/255.255.255.128")) << "down0 is down";
    EXPECT_TRUE(has(L"2001:db8::5/::"));
    auto v6 = std::find_if(list.begin(), list.end(), [](const SLocalInterface& i) { return i.address.family() == SNet::IPv6 && !i.address.isLoopback() && !i.address.isLinkLocal(); });
    ASSERT_NE(v6, list.end());
    EXPECT_NE(v6->interfaceIndex, 0u);
    std::vector<SLocalInterface> only4;
    ASSERT_TRUE(lab.run(ns, [&] { GetLocalInterfaces(SNet::IPv4, only4); }));
    EXPECT_TRUE(std::all_of(only4.begin(), only4.end(), [](const SLocalInterface& i) { return i.address.family() == SNet::IPv4; }));
}
