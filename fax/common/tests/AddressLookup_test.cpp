// Device address look-ups against a real resolver: a host of its own with a hosts file.
#include "faxcommon/AddressLookup.h"

#include "qvrtest/netlab.h"

#include <plat/text.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>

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

} // namespace
