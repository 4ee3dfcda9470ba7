#include "devicelist/NetworkAddress.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include "plat/resolve.h"

// Only loopback names and numeric texts: nothing here may reach a name server.
TEST(ResolveHostAddress, NamesAndNumbersGiveDottedText)
{
    struct Case {
        const wchar_t* host;
        HRESULT result;
        const wchar_t* address; // what the out text holds afterwards
    } cases[] = {
        {L"localhost", S_OK, L"127.0.0.1"},
        {L"localhost\n", S_OK, L"127.0.0.1"}, // one trailing line feed is dropped
        {L"127.0.0.7", S_OK, L"127.0.0.7"},
        {L"127.1", S_OK, L"127.0.0.1"}, // the short forms dotted text allows
        {L"", E_FAIL, L"unchanged"},
        {L"1.2.3.4.5", E_FAIL, L"unchanged"},
        {L"300.1.1.1", E_FAIL, L"unchanged"},
        {L"\n", E_FAIL, L"unchanged"},
    };
    for (const Case& c : cases) {
        std::wstring out = L"unchanged";
        EXPECT_EQ(ResolveHostAddress(c.host, out), c.result) << c.host;
        EXPECT_EQ(out, c.address) << c.host;
    }
}

// A name is looked up through the platform's resolver, so its test hook answers for it.
TEST(ResolveHostAddress, NamesGoThroughThePlatformResolver)
{
    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name != "printer.lab")
            return EAI_NONAME;
        out = {plat::ResolvedAddress::fromNumeric("fd00::9"), plat::ResolvedAddress::fromNumeric("10.1.2.3")};
        return 0;
    });
    std::wstring out;
    EXPECT_EQ(ResolveHostAddress(L"printer.lab", out), S_OK);
    EXPECT_EQ(out, L"10.1.2.3");
    EXPECT_EQ(ResolveHostAddress(L"other.lab", out), E_FAIL);
    plat::setResolveTestHook({});
}

#include <arpa/inet.h>

#include "plat/text.h"

// Dotted IPv4 text: the C library is the reference for texts without leading zeros.
TEST(IsValidIPv4Text, DottedTextAsTheCLibraryReadsIt)
{
    struct Case {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"1.2.3.4", true},           {L"255.255.255.255", true},
        {L"9.0.0.0", true},           {L"1.2.3", false},
        {L"1.2.3.4.", false},         {L"1.2.3.256", false},
        {L"1234.1.1.1", false},       {L"1..2.3", false},
        {L".1.2.3.4", false},         {L"1.2.3.4.5", false},
        {L"100.100.100.1000", false}, {L"1.2.3.a", false},
        {L"1.2.3.4 ", false},         {L"", false},
        {L"999.1.1.1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidIPv4Text(c.text, true), c.valid) << plat::toUtf8(c.text);
        in_addr a{};
        EXPECT_EQ(inet_pton(AF_INET, plat::toUtf8(c.text).c_str(), &a) == 1, c.valid) << plat::toUtf8(c.text);
    }
    // Leading zeros: refused with the flag (first character only), taken without it.
    EXPECT_FALSE(IsValidIPv4Text(L"01.2.3.4", true));
    EXPECT_TRUE(IsValidIPv4Text(L"01.2.3.4", false));
    EXPECT_TRUE(IsValidIPv4Text(L"1.02.3.4", true));
    EXPECT_FALSE(IsValidIPv4Text(L"1.2.3.4.5.6.7.8", false)); // 16 or more characters
}

// IPv6 text in any case and kind, with the C library as the reference; a zone index may follow.
TEST(IsIPv6Text, AddressesAsTheCLibraryReadsThem)
{
    const wchar_t* texts[] = {L"fe80::1",
                              L"2001:db8::1",
                              L"2001:DB8::1",
                              L"FE80::1",
                              L"::1",
                              L"fd00::5",
                              L"fe80::1:",
                              L"2001::g",
                              L"2001:db8::1::2",
                              L"1.2.3.4",
                              L"",
                              L"::ffff:1.2.3.4",
                              L"2001:0db8:0000:0000:0000:ff00:0042:8329",
                              L"12345::1",
                              L"hello",
                              L":"};
    for (const wchar_t* t : texts) {
        in6_addr a{};
        bool reference = inet_pton(AF_INET6, plat::toUtf8(t).c_str(), &a) == 1;
        EXPECT_EQ(IsIPv6Text(t), reference) << plat::toUtf8(t);
    }
    struct Case {
        const wchar_t* text;
        bool valid;
    } zones[] = {
        {L"fe80::1%4", true}, {L"fe80::1%eth0", true}, {L"fe80::1%", false}, {L"fe80::1%a b", false}};
    for (const Case& c : zones)
        EXPECT_EQ(IsIPv6Text(c.text), c.valid) << plat::toUtf8(c.text);
}

TEST(StripZoneIndex, KeepsTheFirstNonEmptyPart)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"fe80::1%12", L"fe80::1"}, {L"10.0.0.1", L"10.0.0.1"}, {L"%%fe80::2%3", L"fe80::2"}, {L"%", L""}};
    for (const Case& c : cases) {
        std::wstring t = c.in;
        EXPECT_TRUE(StripZoneIndex(t));
        EXPECT_EQ(t, c.out);
    }
}

TEST(ParseIPv4Octets, FourPartsEmptyOnesSkipped)
{
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_TRUE(ParseIPv4Octets(L"10..20.30.40", a, b, c, d));
    EXPECT_EQ(a * 1000000 + b * 10000 + c * 100 + d, 10203040);
    EXPECT_FALSE(ParseIPv4Octets(L"1.2.3", a, b, c, d));
    EXPECT_EQ(d, 0);
}

namespace {

using Validator = bool (*)(const std::wstring&, std::wstring&);

} // namespace

// Each validator's texts: format, first and last number (typed number between ";" and " ;"), loopback.
TEST(AddressValidators, MessagesOfEachFault)
{
    struct Family {
        Validator check;
        bool emptyValid;
        const wchar_t* format;
        const wchar_t* loopbackStart;
        const wchar_t* first;
        const wchar_t* last;
    } families[] = {
        {ValidateIPAddress, false, L"The IP address must consist", L"IP addresses starting with 127",
         L"IP address starting with", L"IP address ending with"},
        {ValidateWifiIPAddress, false, L"The Wifi IP address must consist",
         L"The Wifi IP address starting with 127", L"The Wifi IP address starting with",
         L"The Wifi IP address ending with"},
        {ValidatePrimaryDNS, true, L"The Primary DNS Server must consist",
         L"Primary DNS Server addresses starting with 127", L"Primary DNS Server address starting with",
         L"Primary DNS Server address ending with"},
        {ValidateSecondaryDNS, true, L"The Secondary DNS Server must consist",
         L"Secondary DNS Server addresses starting with 127", L"Secondary DNS Server address starting with",
         L"Secondary DNS Server address ending with"},
        {ValidateGateway, false, L"The Gateway address must consist", L"Gateway addresses starting with 127",
         L"Gateway address starting with", L"Gateway address ending with"},
    };
    const std::wstring tail223 = L" ;are not valid.Please specify a value between 1 and 223.";
    const std::wstring tail254 = L" ;are not valid.Please specify a value between 1 and 254.";
    for (const Family& f : families) {
        std::wstring m = L"kept";
        EXPECT_EQ(f.check(L"", m), f.emptyValid);
        if (f.emptyValid)
            EXPECT_EQ(m, L"kept");
        else
            EXPECT_EQ(m.rfind(f.format, 0), 0u) << plat::toUtf8(m);
        EXPECT_TRUE(f.check(L"10.0.0.1", m));
        EXPECT_FALSE(f.check(L"1.2.3", m));
        EXPECT_EQ(m, std::wstring(f.format) + L" of 4 numbers from 0 to 255,separated by periods.");
        EXPECT_FALSE(f.check(L"0.1.2.3", m));
        EXPECT_EQ(m, std::wstring(f.first) + L"; 0" + tail223);
        EXPECT_FALSE(f.check(L"224.0.0.1", m));
        EXPECT_EQ(m, std::wstring(f.first) + L"; 224" + tail223);
        EXPECT_FALSE(f.check(L"127.0.0.1", m));
        EXPECT_EQ(m,
                  std::wstring(f.loopbackStart) +
                      L" are not valid because they are reserved for loopback addresses.Please specify some "
                      L"other valid value between 1 and 223.");
        EXPECT_FALSE(f.check(L"10.0.0.255", m));
        EXPECT_EQ(m, std::wstring(f.last) + L"; 255" + tail254);
        EXPECT_FALSE(f.check(L"10.0.0.000", m));
        EXPECT_EQ(m, std::wstring(f.last) + L"; 000" + tail254); // the number as typed
    }
}

// Contiguous masks of 1 to 30 bits pass; the rest give "Invalid subnet mask".
TEST(ValidateSubnetMask, ContiguousMasksOnly)
{
    struct Case {
        const wchar_t* mask;
        const wchar_t* message; // null: valid
    } cases[] = {
        {L"255.255.255.0", nullptr},
        {L"255.255.0.0", nullptr},
        {L"255.0.0.0", nullptr},
        {L"255.255.255.252", nullptr},
        {L"255.255.254.0", nullptr},
        {L"254.0.0.0", nullptr},
        {L"128.0.0.0", nullptr},
        {L"255.255.255.255", L"Invalid subnet mask"},
        {L"255.255.255.254", L"Invalid subnet mask"},
        {L"255.0.255.0", L"Invalid subnet mask"},
        {L"0.0.0.0", L"Invalid subnet mask"},
        {L"255.255.253.0", L"Invalid subnet mask"},
        {L"255.255.0", L"The subnet mask must consist of 4 numbers from 0 to 255,separated by periods."},
    };
    for (const Case& c : cases) {
        std::wstring m = L"kept";
        EXPECT_EQ(ValidateSubnetMask(c.mask, m), c.message == nullptr) << plat::toUtf8(c.mask);
        EXPECT_EQ(m, c.message ? c.message : L"kept") << plat::toUtf8(c.mask);
    }
    for (int n : {0, 128, 192, 224, 240, 248, 252, 254, 255})
        EXPECT_TRUE(IsMaskOctet(n)) << n;
    for (int n : {1, 127, 253, 256, -1})
        EXPECT_FALSE(IsMaskOctet(n)) << n;
}

TEST(AddressMask, NetworkBroadcastAndGateway)
{
    std::wstring r;
    EXPECT_TRUE(GetNetworkAddress(L"192.168.1.10", L"255.255.255.0", r));
    EXPECT_EQ(r, L"192.168.1.0");
    EXPECT_TRUE(GetBroadcastAddress(L"255.255.255.0", L"192.168.1.0", r));
    EXPECT_EQ(r, L"192.168.1.255");
    EXPECT_FALSE(GetNetworkAddress(L"192.168.1", L"255.255.255.0", r));

    const std::wstring combination =
        L"The combination of IP address and subnet mask is invalid.Please enter a "
        L"valid combination of IP address and subnet mask.";
    for (const wchar_t* a : {L"192.168.1.0", L"192.168.1.255", L"192.168.001.0"}) {
        std::wstring m;
        EXPECT_FALSE(CheckAddressMaskCombination(a, L"255.255.255.0", m)) << plat::toUtf8(a);
        EXPECT_EQ(m, combination);
    }
    std::wstring m = L"x";
    EXPECT_TRUE(CheckAddressMaskCombination(L"192.168.1.10", L"255.255.255.0", m));
    EXPECT_TRUE(m.empty());

    const std::wstring question =
        L"The gateway is not on the same network segment that is defined by IP address "
        L"and subnet mask. Do you want to continue?";
    bool ask = true;
    EXPECT_FALSE(ValidateIPSettings(L"192.168.1.10", L"255.255.255.0", L"192.168.2.1", m, ask));
    EXPECT_TRUE(ask);
    EXPECT_EQ(m, question);
    EXPECT_TRUE(ValidateIPSettings(L"192.168.1.10", L"255.255.0.0", L"192.168.2.1", m, ask));
    EXPECT_FALSE(ask);
    EXPECT_TRUE(m.empty());
    // The first fault in order ends the check and asks nothing.
    EXPECT_FALSE(ValidateIPSettings(L"192.168.1.10", L"255.255.255.0", L"", m, ask));
    EXPECT_FALSE(ask);
    EXPECT_EQ(m, L"The Gateway address must consist of 4 numbers from 0 to 255,separated by periods.");
    EXPECT_FALSE(ValidateIPSettings(L"192.168.1.128", L"255.255.255.128", L"192.168.1.129", m, ask));
    EXPECT_EQ(m, combination);
    EXPECT_FALSE(ValidateIPSettings(L"192.168.1.127", L"255.255.255.128", L"192.168.1.1", m, ask));
    EXPECT_EQ(m, combination);
    EXPECT_FALSE(ValidateIPSettings(L"192.168.1.10", L"255.0.255.0", L"192.168.1.1", m, ask));
    EXPECT_EQ(m, L"Invalid subnet mask");
}
