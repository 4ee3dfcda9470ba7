// Device address look-ups against a real resolver: a host of its own with a hosts file, and one
// whose name server never answers.
#include "faxcommon/AddressLookup.h"

#include "qvrtest/netlab.h"

#include <plat/text.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

using namespace faxaddr;

std::string v4(std::uint32_t a)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string v6(const IPv6AddressRecord& r)
{
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, r.address, text, sizeof text);
    return text;
}

TEST(AddressLookup, NumericTextsAndTheTwoAddressesThatNameNoDevice)
{
    std::uint32_t a = 7;
    EXPECT_EQ(ResolveIPv4Address(L"10.1.2.3", &a), S_OK);
    EXPECT_EQ(v4(a), "10.1.2.3");
    for (const wchar_t* none : {L"0.0.0.0", L"255.255.255.255", L"", L"fd00::1"}) {
        a = 7;
        EXPECT_EQ(ResolveIPv4Address(none, &a), E_FAIL) << plat::toUtf8(none);
        EXPECT_EQ(a, 0u);
    }
    IPv6AddressRecord r{};
    EXPECT_EQ(ResolveFirstIPv6Address(L"fe80::5%1", &r), S_OK);
    EXPECT_EQ(v6(r), "fe80::5");
    EXPECT_EQ(r.scopeId, 1u);
    EXPECT_EQ(ResolveFirstIPv6Address(L"10.1.2.3", &r), E_FAIL);
}

TEST(AddressLookup, NamesThroughAHostsFile)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    std::string hosts = "10.9.0.7 v4only\n10.9.0.8 both\nfd00::8 both\n";
    for (int i = 1; i <= 17; ++i)
        hosts += "fd00::" + std::to_string(100 + i) + " many\n";
    for (int i = 1; i <= 16; ++i)
        hosts += "fd00::" + std::to_string(200 + i) + " sixteen\n";
    qvrtest::NetLab::Host host;
    ASSERT_TRUE(lab.addHost("faxaddr", "pc7", hosts, host)) << lab.error();
    ASSERT_TRUE(lab.runOnHost(host, [] {
        std::uint32_t a = 0;
        EXPECT_EQ(ResolveIPv4Address(L"v4only", &a), S_OK);
        EXPECT_EQ(v4(a), "10.9.0.7");
        IPv6AddressRecord r{};
        EXPECT_EQ(ResolveFirstIPv6Address(L"v4only", &r), E_FAIL);
        IPv6AddressRecord all[20];
        std::uint32_t count = 9;
        EXPECT_EQ(ResolveIPv6Addresses(L"v4only", all, 20, &count), E_FAIL);
        EXPECT_EQ(count, 0u);

        EXPECT_EQ(ResolveFirstIPv6Address(L"both", &r), S_OK);
        EXPECT_EQ(v6(r), "fd00::8");

        // Seventeen are one too many for the first-address look-up, not for a larger array.
        EXPECT_EQ(ResolveFirstIPv6Address(L"many", &r), E_OUTOFMEMORY);
        EXPECT_EQ(ResolveIPv6Addresses(L"many", all, 20, &count), S_OK);
        EXPECT_EQ(count, 17u);
        EXPECT_EQ(v6(all[0]), "fd00::101");
        EXPECT_EQ(v6(all[16]), "fd00::117");
        EXPECT_EQ(ResolveFirstIPv6Address(L"sixteen", &r), S_OK);
        EXPECT_EQ(v6(r), "fd00::201");

        EXPECT_EQ(ResolveIPv4Address(L"nobody", &a), E_FAIL);
        // An unknown name is the resolver's error, not the E_FAIL of a name without IPv6.
        const HRESULT unknown = ResolveFirstIPv6Address(L"nobody", &r);
        EXPECT_TRUE(FAILED(unknown));
        EXPECT_NE(unknown, E_FAIL);
    }));
}

// The texts that are addresses are told by reading them: a host whose name server takes every
// question and never answers is asked nothing, while typing an address or for any text the checks
// refuse; only a look-up of a name asks it.
TEST(AddressLookup, AddressTextsAreToldWithoutAskingTheNameServer)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Host host;
    ASSERT_TRUE(lab.addHost("faxsilent", "pc8", "127.0.0.1 localhost\n", host)) << lab.error();
    std::ofstream(host.resolvConf) << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    ASSERT_TRUE(lab.runOnHost(host, [] {
        // The name server: a socket on its port that never reads.
        const int server = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(server, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        const auto questions = [server] {
            int n = 0;
            char packet[512];
            while (::recv(server, packet, sizeof packet, MSG_DONTWAIT) > 0)
                ++n;
            return n;
        };

        struct Case {
            const wchar_t* text;
            bool v4, v6;
        } cases[] = {
            {L"1", false, false},
            {L"10.", false, false},
            {L"10.1.2.", false, false},
            {L"10.1.2.3", true, false},
            {L"10.1.2.300", false, false},
            {L"0.0.0.0", false, false},
            {L"255.255.255.255", false, false},
            {L"fe80:", false, false},
            {L"a:b:c", false, false},
            {L"fe80::5%1", false, true},
            {L"2001:db8::7", false, true},
            {L"::ffff:10.1.2.3", false, true},
            {L"fax.example", false, false},
            {L"cafe:face:", false, false},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(IsValidIPv4Address(c.text), c.v4) << plat::toUtf8(c.text);
            EXPECT_EQ(IsValidIPv6Address(c.text), c.v6) << plat::toUtf8(c.text);
        }
        EXPECT_EQ(ReadNumericAddress(L"10.1.2.").family, AF_UNSPEC);
        EXPECT_EQ(ReadNumericAddress(L"10.1.2.3").text, "10.1.2.3");
        EXPECT_EQ(ReadNumericAddress(L"fe80::5%1").family, AF_INET6);
        EXPECT_EQ(questions(), 0) << "an address check asked the name server";

        // A name is looked up: the question reaches the silent server, and the look-up fails.
        std::uint32_t a = 7;
        EXPECT_EQ(ResolveIPv4Address(L"fax.example", &a), E_FAIL);
        EXPECT_GT(questions(), 0);
        ::close(server);
    }));
}

// What a look-up found names a device as the IPv4 check, else the IPv6 one, takes it.
TEST(AddressLookup, FoundAddressesNameADeviceAsTheChecksTakeThem)
{
    const auto found = [](std::initializer_list<const char*> texts, int v6Count = 0) {
        std::vector<plat::ResolvedAddress> out;
        for (const char* t : texts)
            out.push_back(plat::ResolvedAddress::fromNumeric(t));
        for (int i = 0; i < v6Count; ++i)
            out.push_back(plat::ResolvedAddress::fromNumeric("fd00::" + std::to_string(i + 1)));
        return out;
    };
    EXPECT_TRUE(NamesDevice(found({"10.0.0.7"})));
    EXPECT_TRUE(NamesDevice(found({"fd00::9", "10.0.0.7"})));
    EXPECT_TRUE(NamesDevice(found({}, 16)));
    EXPECT_FALSE(NamesDevice(found({}, 17))) << "more than 16 IPv6 addresses and no IPv4 one";
    EXPECT_TRUE(NamesDevice(found({"10.0.0.7"}, 17)));
    EXPECT_FALSE(NamesDevice(found({"0.0.0.0", "10.0.0.7"}))) << "the first IPv4 address is the one";
    EXPECT_TRUE(NamesDevice(found({"0.0.0.0", "fd00::9"}))) << "else its IPv6 one";
    EXPECT_FALSE(NamesDevice(found({"255.255.255.255"})));
    EXPECT_FALSE(NamesDevice({}));
}

} // namespace
