// Port resolution: port kinds, TCP/IP ports of a private cupsd (numeric hosts, host names, a zone, the
// community of snmp.conf, a print server on 631), the resolver's choice of IPv4, and the snapshot.
#include "SMFactory.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "plat/resolve.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"

namespace {

// Answers the names with their addresses, in the order given.
struct Names {
    explicit Names(std::map<std::string, std::vector<std::string>> names)
    {
        plat::setResolveTestHook([names](const std::string& n, std::vector<plat::ResolvedAddress>& out) {
            auto it = names.find(n);
            if (it == names.end())
                return EAI_NONAME;
            for (const std::string& a : it->second)
                out.push_back(plat::ResolvedAddress::fromNumeric(a));
            return 0;
        });
    }
    ~Names() { plat::setResolveTestHook({}); }
};

} // namespace

TEST(PortResolution, UsbPortNames)
{
    SMFactory f;
    struct Case {
        const wchar_t* name;
        int usb;
    } cases[] = {{L"USB001", 1},         {L"USB1000", 1}, {L"LPT1:", 0},      {L"FILE:", 0},
                 {L"C:\\USB\\x.prn", 0}, {L"usb001", 0},  {L"IP_10.0.0.5", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(f.IsUSBPort(c.name), c.usb);
    std::wstring out;
    RemoveIPv6ZoneIndex(out, L"fe80::1%12");
    EXPECT_EQ(out, L"fe80::1");
    RemoveIPv6ZoneIndex(out, L"10.0.0.5");
    EXPECT_EQ(out, L"10.0.0.5");
}

TEST(PortResolution, IPv4IsChosenInEitherOrder)
{
    Names names({{"both46", {"10.0.0.5", "fd00::5"}},
                 {"both64", {"fd00::5", "fd00::6", "10.0.0.6"}},
                 {"only6", {"fd00::7", "fd00::8"}}});
    std::wstring a;
    EXPECT_EQ(SMFactory::GetIPAddressFromHostName(L"both46", a), 1);
    EXPECT_EQ(a, L"10.0.0.5");
    EXPECT_EQ(SMFactory::GetIPAddressFromHostName(L"both64", a), 1);
    EXPECT_EQ(a, L"10.0.0.6");
    EXPECT_EQ(SMFactory::GetIPAddressFromHostName(L"only6", a), 1);
    EXPECT_EQ(a, L"fd00::7");
    EXPECT_EQ(SMFactory::GetIPAddressFromHostName(L"none", a), 0);
    EXPECT_EQ(SMFactory::SelectIPAddress(L"both64"), SMFactory::kIPv4);
    EXPECT_EQ(SMFactory::SelectIPAddress(L"only6"), SMFactory::kIPv6);
    EXPECT_EQ(SMFactory::SelectIPAddress(L"none"), 0);
    EXPECT_EQ(SMFactory::SelectIPAddress(L"10.0.0.5"), SMFactory::kIPv4);
    EXPECT_EQ(SMFactory::SelectIPAddress(L"fd00::5"), SMFactory::kIPv6);
    EXPECT_EQ(SMFactory::SelectIPAddress(L"fe80::1%lo"), SMFactory::kIPv6);
}

// The ports of cupsd's queues: a numeric host is the IP address, a name the host name; the community
// is snmp.conf's, "public" without one.
TEST(PortResolution, TcpPortsOfTheSpooler)
{
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("num", "socket://10.0.0.9:9100"));
    ASSERT_TRUE(lab.add("named", "ipp://printer.lab/ipp/print"));
    ASSERT_TRUE(lab.add("v6", "socket://[fe80::1%25lo]:9100"));
    ASSERT_TRUE(lab.add("usb", "usb://Calder/QL-100?serial=S1"));
    Names names({{"printer.lab", {"fd00::5", "10.0.0.5"}}});

    std::wstring community, address;
    int hostName = -1;
    ASSERT_EQ(GetNetworkPortInformation(L"IP_10.0.0.9", L"", community, address, hostName), 1);
    EXPECT_EQ(address, L"10.0.0.9");
    EXPECT_EQ(hostName, 0);
    EXPECT_EQ(community, L"public") << "no snmp.conf";

    std::ofstream(lab.serverRoot() / "snmp.conf") << "# for the tests\nAddress @LOCAL\nCommunity lab-ro\n";
    address.clear();
    ASSERT_EQ(GetNetworkPortInformation(L"IP_printer.lab", L"", community, address, hostName), 1);
    EXPECT_EQ(address, L"printer.lab");
    EXPECT_EQ(hostName, 1);
    EXPECT_EQ(community, L"lab-ro");
    GetCommunityNameFromPortName(community, L"IP_missing");
    EXPECT_EQ(community, L"public");
    address.clear();
    EXPECT_EQ(GetNetworkPortInformation(L"IP_missing", L"", community, address, hostName), 0);
    EXPECT_EQ(GetNetworkPortInformation(L"USB001", L"", community, address, hostName), 0);

    // The resolved address: the host name goes through the resolver, IPv4 first.
    int resolved = 0;
    ASSERT_EQ(SMFactory::GetIPAddressFromReg(L"IP_printer.lab", address, resolved), 1);
    EXPECT_EQ(address, L"10.0.0.5");
    EXPECT_EQ(resolved, 1);
    ASSERT_EQ(SMFactory::GetIPAddressFromReg(L"IP_10.0.0.9", address, resolved), 1);
    EXPECT_EQ(address, L"10.0.0.9");

    // An IPv6 host with its zone; the zone is cut for the SNMP address.
    ASSERT_EQ(GetNetworkPortInformation(L"IP_fe80::1%lo", L"", community, address, hostName), 1);
    std::wstring bare;
    RemoveIPv6ZoneIndex(bare, address);
    EXPECT_EQ(bare, L"fe80::1");

    SMFactory f;
    ASSERT_EQ(f.FindPrinters(), 1);
    EXPECT_EQ(f.Printers().size(), 4u);
    EXPECT_EQ(f.Ports().size(), 3u) << "a USB queue whose device was never attached has no port name";
}

// A print server's spooler is asked on port 631 of its address.
TEST(PortResolution, PrintServerOnItsStandardPort)
{
    qvrtest::CupsLab::Options options;
    options.standardPort = true;
    qvrtest::CupsLab server(options);
    ASSERT_TRUE(server.started()) << server.log();
    ASSERT_TRUE(server.add("shared", "socket://10.0.0.44"));
    cupsSetServer("127.0.0.1:1");
    std::wstring community, address;
    int hostName = 0;
    EXPECT_EQ(GetNetworkPortInformation(L"IP_10.0.0.44", L"", community, address, hostName), 0);
    ASSERT_EQ(GetNetworkPortInformation(L"IP_10.0.0.44",
                                        std::wstring(server.address().begin(), server.address().end()),
                                        community, address, hostName),
              1);
    EXPECT_EQ(address, L"10.0.0.44");
}

TEST(PortResolution, FindPrintersWithoutAScheduler)
{
    qvrtest::ScopedFakeClock clock;
    cupsSetServer("127.0.0.1:1");
    SMFactory f;
    EXPECT_EQ(f.FindPrinters(), 0);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{200});
    cupsSetServer(nullptr);
}
