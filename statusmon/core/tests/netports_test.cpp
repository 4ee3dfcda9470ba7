// The network ports against simulated devices: SNMP from snmpd and devsim's responder on 127.0.0.N
// (and [::1]), HTTP from devsim, this computer's addresses through the interfaces' hook or a NetLab
// host of its own.
#include "statusmon/IPv4NetworkPrinterPort.h"
#include "statusmon/IPv6NetworkPrinterPort.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/localaddresses.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"
#include "qvrtest/netlab.h"

namespace {

constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.236.11.5.1.1.1.26.0";
constexpr const char* kJobTable4 = "1.3.6.1.4.1.236.11.5.1.12.14.1.0";
constexpr const char* kJobTable6 = "1.3.6.1.4.1.236.11.5.1.12.14.2.0";

// A device with an identification and a status; HTTP on port 80 of its address.
devsim::Description device(const std::string& extra = {}, const std::string& http = {})
{
    return devsim::parseDescription(R"(<device model="QL-100"><snmp>
        <status>00 00 05 00 00 00 00 07</status>
        <value oid=")" + std::string(kDeviceIdOid) +
                                        R"(" type="string" value="MFG:Calder;MDL:QL-100;"/>)" + extra +
                                        "</snmp><http>" + http + "</http></device>",
                                    ".");
}

// One SNMP value for the responder.
devsim::SnmpValue value(const std::string& oid, const std::string& type, const std::string& text)
{
    devsim::SnmpValue v;
    v.oid = oid;
    v.type = type;
    v.value = text;
    return v;
}

// Options on the address: HTTP on 80, no raw port.
devsim::Options at(const std::string& ip, bool responder)
{
    devsim::Options o = devsim::Options::at(ip);
    o.rawPort = 0;
    o.snmpResponder = responder;
    return o;
}

// This computer's addresses, and one more name answering the given addresses.
struct HostHook {
    HostHook(std::vector<std::string> own, std::string otherName = {}, std::vector<std::string> other = {})
    {
        plat::setLocalAddressesTestHook([own] { return own; });
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        const std::string host = name;
        plat::setResolveTestHook([=](const std::string& n, std::vector<plat::ResolvedAddress>& out) {
            const std::vector<std::string>* list = n == host ? &own : n == otherName ? &other : nullptr;
            if (!list) {
                const plat::ResolvedAddress numeric = plat::ResolvedAddress::fromNumeric(n);
                if (numeric.family == AF_UNSPEC)
                    return EAI_NONAME;
                out.push_back(numeric);
                return 0;
            }
            for (const std::string& a : *list)
                out.push_back(plat::ResolvedAddress::fromNumeric(a));
            return 0;
        });
    }
    ~HostHook()
    {
        plat::setResolveTestHook({});
        plat::setLocalAddressesTestHook({});
    }
};

// A port whose job table text a test sets.
template <typename Port> struct TextPort : Port {
    explicit TextPort(const std::wstring& address = L"127.0.0.1") : Port(L"p", L"q", L"m", address, L"public")
    {
    }
    void convert(const std::wstring& text)
    {
        this->m_szJobTable = text;
        this->ConvertNetJob();
    }
};

// One IPv4 record: the padded address, the id in 10 and the status in 4 characters.
std::wstring record4(const std::string& address, int id, int status)
{
    std::string a = address;
    a.resize(15, '.');
    char rest[32];
    std::snprintf(rest, sizeof rest, "%10d%4d", id, status);
    return plat::fromUtf8(a + rest);
}

// One IPv6 record: the address in 39 characters (blank-padded), the id and the status.
std::wstring record6(const std::string& address, int id, int status)
{
    std::string a = address;
    a.resize(39, ' ');
    char rest[32];
    std::snprintf(rest, sizeof rest, "%10d%4d", id, status);
    return plat::fromUtf8(a + rest);
}

// The (id, status) pairs of a port's table.
template <typename Port> std::vector<std::pair<int, int>> entries(const Port& port)
{
    std::vector<std::pair<int, int>> out;
    for (const JobEntry& e : port.GetJobTableEntries())
        out.emplace_back(e.nJobID, e.byStatus);
    return out;
}

// A table of 15 entries with these filled at their positions.
std::vector<std::pair<int, int>> table(std::initializer_list<std::pair<int, std::pair<int, int>>> filled)
{
    std::vector<std::pair<int, int>> out(15, {0, 0});
    for (auto& [i, e] : filled)
        out[i] = e;
    return out;
}

} // namespace

TEST(NetworkPort, StatusBytesKeepTheirZerosThroughTheHexForm)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(device(), at(addr.ip(), false));
    dev.start();
    IPv4NetworkPrinterPort port(L"IP_x", L"q", L"QL-100", plat::fromUtf8(addr.ip()), L"public");
    ASSERT_EQ(port.GetStatus(), 1);
    const std::uint8_t want[8] = {0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x07};
    EXPECT_EQ(std::memcmp(port.GetStatusBytes(), want, 8), 0);
    EXPECT_EQ(port.GetDeviceId(), L"MFG:Calder;MDL:QL-100;");
}

// A port asks through one SNMP manager: its polls' gets all leave from the same socket.
TEST(NetworkPort, PollsOfAPortLeaveFromOneSocket)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(device(), at(addr.ip(), true));
    dev.start();
    IPv4NetworkPrinterPort port(L"IP_x", L"q", L"QL-100", plat::fromUtf8(addr.ip()), L"public");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(port.GetStatus(), 1);
    EXPECT_EQ(dev.snmpResponder()->requestCount(), 6);
    EXPECT_EQ(dev.snmpResponder()->senderPorts(), 1);
}

TEST(NetworkPort, SilentAgentCostsEightGetsAndTheWait)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(device(), at(addr.ip(), true));
    dev.start();
    dev.snmpResponder()->dropNext(1000);
    IPv4NetworkPrinterPort port(L"IP_x", L"q", L"QL-100", plat::fromUtf8(addr.ip()), L"public");
    EXPECT_EQ(port.GetStatus(), 0);
    const std::uint8_t want[8] = {0x0C, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(port.GetStatusBytes(), want, 8), 0);
    // Eight gets, each sent from every IPv4 address of this computer: counted from the loopback's own
    // address, as other tests add and remove addresses meanwhile; the last may still be on its way.
    for (int i = 0; i < 250 && dev.snmpResponder()->requestsFrom("127.0.0.1") < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dev.snmpResponder()->requestsFrom("127.0.0.1"), 8);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{10000});
}

TEST(NetworkPort, IdentificationOf511IsKeptAnd512Refused)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(device(), at(addr.ip(), true));
    dev.start();
    IPv4NetworkPrinterPort port(L"IP_x", L"q", L"QL-100", plat::fromUtf8(addr.ip()), L"public");
    devsim::SnmpValue id = value(kDeviceIdOid, "string", "i");
    id.size = 511;
    dev.snmpResponder()->set(id);
    EXPECT_EQ(port.CheckNetworkPort(), NetworkPrinterPort::kSuccess);
    EXPECT_EQ(port.GetDeviceId(), std::wstring(511, L'i'));
    id.value = "j";
    id.size = 512;
    dev.snmpResponder()->set(id);
    EXPECT_EQ(port.CheckNetworkPort(), NetworkPrinterPort::kFailure);
    EXPECT_EQ(port.GetDeviceId(), std::wstring(511, L'i')) << "a refused identification is not stored";
}

// The document lands in the process's own 0700 folder; an empty body replaces it with an empty file
// but fails, a body cut short fails and leaves the file as it was.
TEST(NetworkPort, StatusDocumentFullEmptyAndCut)
{
    qvrtest::LoopbackAddress a, b;
    devsim::Device full(device({}, R"(<path name="/Glintpad/sm.xml" type="text/xml">
        <answer status="200" body="&lt;StatusMonitorInfo/&gt;"/><answer status="200" body=""/>
        <answer status="404" body="missing"/></path>)"),
                        at(a.ip(), true));
    devsim::Device cut(device({}, R"(<path name="/Glintpad/sm.xml" type="text/xml" serve="cut"
        body="&lt;StatusMonitorInfo&gt;&lt;Status/&gt;&lt;/StatusMonitorInfo&gt;"/>)"),
                       at(b.ip(), true));
    full.start();
    cut.start();
    IPv4NetworkPrinterPort fromFull(L"IP_a", L"q", L"m", plat::fromUtf8(a.ip()), L"public");
    IPv4NetworkPrinterPort fromCut(L"IP_b", L"q", L"m", plat::fromUtf8(b.ip()), L"public");
    auto content = [](const std::wstring& path) {
        std::ifstream in(plat::toUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    ASSERT_EQ(fromFull.GetXmlFile(), 1);
    const std::filesystem::path file = plat::toUtf8(fromFull.GetXmlFilePath());
    EXPECT_EQ(file.filename(), "received.xml");
    struct stat st {};
    ASSERT_EQ(stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(content(fromFull.GetXmlFilePath()), "<StatusMonitorInfo/>");
    std::string agent;
    const devsim::HttpRecord last = full.records().http().back();
    for (const auto& [name, value] : last.headers)
        if (plat::toLowerAscii(name) == "user-agent")
            agent = value;
    EXPECT_EQ(agent, "Glintpad");

    EXPECT_EQ(fromCut.GetXmlFile(), 0);
    EXPECT_EQ(content(fromCut.GetXmlFilePath()), "<StatusMonitorInfo/>") << "a cut body replaces nothing";

    EXPECT_EQ(fromFull.GetXmlFile(), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(fromFull.GetXmlFile(), 0) << "an error page is no document";
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST(NetworkPort, PictureNamesOf127And128AndOneWithAFolder)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(device({}, R"(<path name="/images/p%201.png" type="image/png" body="PNG"/>)"),
                       at(addr.ip(), true));
    dev.start();
    IPv4NetworkPrinterPort port(L"IP_x", L"q", L"m", plat::fromUtf8(addr.ip()), L"public");
    const std::string column = std::string(devsim::snmpoid::kPictureColumn) + ".1";
    dev.snmpResponder()->set(value(column, "string", std::string(127, 'n')));
    EXPECT_EQ(port.GetPrinterImageNameFromDevice(), 1);
    EXPECT_EQ(port.GetReceivedPrinterImageName(), std::wstring(127, L'n'));
    dev.snmpResponder()->set(value(column, "string", std::string(128, 'n')));
    EXPECT_EQ(port.GetPrinterImageNameFromDevice(), 0);

    const std::size_t before = dev.records().http().size();
    for (const wchar_t* bad : {L"../x", L"a/b", L"..", L""})
        EXPECT_EQ(port.GetPrinterImageFile(bad), 0) << plat::toUtf8(bad);
    EXPECT_EQ(dev.records().http().size(), before) << "a refused name asks the device nothing";

    ASSERT_EQ(port.GetPrinterImageFile(L"p 1.png"), 1);
    EXPECT_EQ(std::filesystem::path(plat::toUtf8(port.GetPrinterImagePath())).filename(), "p 1.png");
    EXPECT_EQ(dev.records().http().back().target, "/images/p%201.png");
}

TEST(NetworkJobs, IPv4RecordsMatchedToThisComputer)
{
    HostHook hook({"10.1.2.3", "192.168.7.5"}, "server.lab", {"10.9.9.9"});
    TextPort<IPv4NetworkPrinterPort> port;
    EXPECT_EQ(port.GetHostAddressField(), L"10.1.2.3.......");
    EXPECT_EQ(port.GetHostAddressFields(), (std::vector<std::wstring>{L"10.1.2.3.......", L"192.168.7.5...."}));
    const std::wstring own1 = record4("10.1.2.3", 258, 8), own2 = record4("10.1.2.3", 259, 1);
    const std::wstring second = record4("192.168.7.5", 260, 4);
    const std::wstring other = record4("10.1.2.30", 300, 1), server = record4("10.9.9.9", 400, 5);
    struct Case {
        const char* what;
        std::wstring text;
        std::vector<std::pair<int, int>> want;
    } cases[] = {
        {"two own records in 58 characters", own1 + own2, table({{0, {258, 8}}, {1, {259, 1}}})},
        {"another host between", own1 + other + own2, table({{0, {258, 8}}, {2, {259, 1}}})},
        {"a job sent from the second interface", other + second + own1, table({{1, {260, 4}}, {2, {258, 8}}})},
        {"30 characters: one record", own1 + L"x", table({{0, {258, 8}}})},
        {"not digits give 0", plat::fromUtf8("10.1.2.3.......  abc     xx  "), table({})},
    };
    for (const Case& c : cases) {
        port.convert(c.text);
        EXPECT_EQ(entries(port), c.want) << c.what;
    }

    // 35 records (the most 1023 characters hold): the table keeps the first 15.
    std::wstring many;
    for (int i = 0; i < 35; ++i)
        many += record4("10.1.2.3", 1000 + i, 2);
    port.convert(many);
    EXPECT_EQ(port.GetJobTableEntries()[14].nJobID, 1014);

    // Shared-printer mode: the print server's records match, this computer's do not.
    port.SetSharedPrinterMode(1);
    port.SetSharedPrinterServerName(L"server.lab");
    port.convert(own1 + server + second);
    EXPECT_EQ(entries(port), table({{1, {400, 5}}}));
}

TEST(NetworkJobs, IPv6RecordsCompareAsBinaryAddresses)
{
    HostHook hook({"fd00::1", "fd00::7"}, "server.lab", {"fd00::99"});
    TextPort<IPv6NetworkPrinterPort> port(L"fd00::2");
    EXPECT_EQ(port.GetHostAddressCount(), 2);
    const std::wstring text = record6("fd00:0000:0000:0000:0000:0000:0000:0001", 1, 8) +
                              record6("  fd00::7", 2, 1) + record6("fd00::8", 3, 1) +
                              record6("FD00:0:0:0:0:0:0:7", 4, 2);
    port.convert(text);
    EXPECT_EQ(entries(port), table({{0, {1, 8}}, {1, {2, 1}}, {3, {4, 2}}}));
    std::wstring many;
    for (int i = 0; i < 19; ++i)
        many += record6("fd00::1", 10 + i, 2);
    port.convert(many);
    EXPECT_EQ(port.GetJobTableEntries()[14].nJobID, 24);
    // The server's addresses join this computer's.
    port.SetSharedPrinterMode(1);
    port.SetSharedPrinterServerName(L"server.lab");
    port.convert(record6("fd00::99", 5, 1) + record6("fd00::1", 6, 1));
    EXPECT_EQ(entries(port), table({{0, {5, 1}}, {1, {6, 1}}}));
}

TEST(NetworkJobs, JobTableTextOf1023IsTakenAnd1024Refused)
{
    HostHook hook({"10.1.2.3"});
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(device(), at(addr.ip(), true));
    dev.start();
    IPv4NetworkPrinterPort port(L"IP_x", L"q", L"m", plat::fromUtf8(addr.ip()), L"public");
    std::string text;
    for (int i = 0; i < 35; ++i)
        text += plat::toUtf8(record4("10.1.2.3", 500 + i, 1));
    text.resize(1023, '.');
    dev.snmpResponder()->set(value(kJobTable4, "string", text));
    EXPECT_EQ(port.GetJobTable(), 1);
    EXPECT_EQ(port.GetJobTableEntries()[0].nJobID, 500);
    dev.snmpResponder()->set(value(kJobTable4, "string", text + "."));
    EXPECT_EQ(port.GetJobTable(), 0);
    EXPECT_EQ(port.GetJobTableEntries()[0].nJobID, 500) << "a refused text leaves the table as it was";
}

// The SNMP library sends IPv6 from link-local addresses only, so the device stands on a link-local
// address of a namespace of its own, reached from the lab's hub.
TEST(IPv6Port, StatusAndJobsOverALinkLocalAddress)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    ASSERT_TRUE(lab.makeBridge(1)) << lab.error();
    std::string err;
    ASSERT_TRUE(lab.exec(lab.hub(), {"ip", "-6", "addr", "add", "fe80::1/64", "dev", "br0", "nodad"}, &err))
        << err;
    ASSERT_TRUE(
        lab.exec(lab.member(0), {"ip", "-6", "addr", "add", "fe80::77/64", "dev", "eth0", "nodad"}, &err))
        << err;
    HostHook hook({"fe80::1"});
    std::unique_ptr<devsim::Device> dev;
    ASSERT_TRUE(lab.run(lab.member(0), [&] {
        devsim::Options o = at(qvrtest::NetLab::memberIp(0), true);
        o.snmpIpv6 = "fe80::77%eth0";
        dev = std::make_unique<devsim::Device>(device(), o);
        dev->start();
    }));
    dev->snmpResponder()->set(
        value(kJobTable6, "string", plat::toUtf8(record6("fe80::1", 77, 1) + record6("fd00::5", 78, 1))));
    int status = 0, jobs = 0;
    std::uint8_t byte2 = 0;
    std::vector<std::pair<int, int>> got;
    ASSERT_TRUE(lab.run(lab.hub(), [&] {
        IPv6NetworkPrinterPort port(L"fe80::77%br0", L"q", L"m", L"fe80::77%br0", L"public");
        status = port.GetStatus();
        byte2 = port.GetStatusBytes()[2];
        jobs = port.GetJobTable();
        got = entries(port);
    }));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(byte2, 0x05);
    EXPECT_EQ(jobs, 1);
    EXPECT_EQ(got, table({{0, {77, 1}}}));
}

// This computer's own addresses come from its interfaces, not from its host name, which the
// default hosts file maps to 127.0.1.1: the jobs it sent match, over IPv4 and IPv6.
TEST(NetworkJobs, OwnAddressesOfAHostOfItsOwn)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Host host;
    ASSERT_TRUE(lab.addHost(
        "pc", "pc7", "127.0.0.1 localhost\n127.0.1.1 pc7\n::1 localhost ip6-localhost ip6-loopback\n", host))
        << lab.error();
    std::string err;
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"ip", "link", "add", "d0", "type", "veth", "peer", "name", "d1"},
          std::vector<std::string>{"ip", "link", "set", "d0", "addrgenmode", "none"},
          std::vector<std::string>{"ip", "link", "set", "d1", "addrgenmode", "none"},
          std::vector<std::string>{"ip", "addr", "add", "10.9.0.7/24", "dev", "d0"},
          std::vector<std::string>{"ip", "-6", "addr", "add", "fd00::7/64", "dev", "d0", "nodad"},
          std::vector<std::string>{"ip", "link", "set", "d1", "up"},
          std::vector<std::string>{"ip", "link", "set", "d0", "up"}})
        ASSERT_TRUE(lab.exec(host.ns, step, &err)) << err;
    std::wstring field;
    int v6 = 0;
    std::vector<std::pair<int, int>> jobs4, jobs6;
    ASSERT_TRUE(lab.runOnHost(host, [&] {
        TextPort<IPv4NetworkPrinterPort> port4(L"10.9.0.1");
        field = port4.GetHostAddressField();
        port4.convert(record4("127.0.1.1", 5, 1) + record4("10.9.0.7", 6, 8));
        jobs4 = entries(port4);
        TextPort<IPv6NetworkPrinterPort> port6(L"fd00::1");
        v6 = port6.GetHostAddressCount();
        port6.convert(record6("::1", 7, 1) + record6("fd00::7", 8, 8));
        jobs6 = entries(port6);
    })) << lab.error();
    EXPECT_EQ(field, L"10.9.0.7.......");
    EXPECT_EQ(jobs4, table({{1, {6, 8}}}));
    EXPECT_EQ(v6, 1);
    EXPECT_EQ(jobs6, table({{1, {8, 8}}}));
}
