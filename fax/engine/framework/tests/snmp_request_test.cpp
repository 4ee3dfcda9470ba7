// Host requests, the device-information query and the single-device look-up against snmpd and the
// simulated device's responder on loopback addresses, the query's rules over answers built here,
// and the network notify report.
#include "discovery/SNetDeviceInfoFiller.h"
#include "discovery/SNetDiscovery.h"
#include "discovery/SSNMP.h"
#include "fax/SFaxReports.h"
#include "snmp_support.h"

#include "plat/resolve.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK;
using namespace VeltorFramework::SNMPSDK2;
using namespace VeltorFramework::DiscoverySDK;
using Common::Net::SNetDeviceInfo;
using fwtest::id;
using fwtest::text;
using fwtest::wide;

namespace {

// Keeps a copy of every host it is given; stops after `stopAfter` when that is not 0.
class Hosts final : public ISSNMPFunctor {
public:
    bool operator()(SSNMPHost& host) override
    {
        hosts.push_back(host);
        return stopAfter && hosts.size() >= stopAfter;
    }
    std::vector<SSNMPHost> hosts;
    std::size_t stopAfter = 0;
};

std::string hexOf(const std::string& bytes)
{
    static const char d[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
        out += ' ';
    }
    return out;
}

// A device ID as devices send it: two length bytes, then the text.
std::string lengthPrefixed(const std::string& id)
{
    std::string out(2, '\0');
    out[0] = static_cast<char>((id.size() + 2) >> 8);
    out[1] = static_cast<char>((id.size() + 2) & 0xFF);
    return out + id;
}

long elapsedMs(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

} // namespace

TEST(SnmpRequest, UnicastGetAndGetNext)
{
    fwtest::Snmpd snmpd(fwtest::snmpOf({{"1.3.6.1.2.1.1.5.0", "string", "qvr-7"},
                                        {"1.3.6.1.4.1.236.11.5.1.9.0", "hex", "FF FF FF FF"},
                                        {"1.3.6.1.4.1.236.11.5.1.10.0", "integer", "-5"},
                                        {"1.3.6.1.4.1.236.11.5.1.11.0", "counter", "9"}}));
    const std::wstring ip = wide(snmpd.address.ip());
    SSNMP snmp(L"public");

    Hosts one;
    auto t0 = std::chrono::steady_clock::now();
    std::vector<SSNMPOidDesc> name{{L"1.3.6.1.2.1.1.5.0", SSNMPOidDesc::String},
                                   {L"1.3.6.1.4.1.236.11.5.1.9.0", SSNMPOidDesc::String}};
    ASSERT_TRUE(snmp.requestAsync(false, ip.c_str(), name, one, 3000));
    EXPECT_LT(elapsedMs(t0), 1500) << "an answered request does not wait out its time-out";
    ASSERT_EQ(one.hosts.size(), 1u);
    EXPECT_EQ(one.count, 1u);
    const SSNMPHost& h = one.hosts[0];
    EXPECT_EQ(std::wstring(h.address().c_str()), ip);
    EXPECT_TRUE(h.localAddress().empty());
    SSNMPOidValue v;
    ASSERT_TRUE(h.getValue(L"1.3.6.1.2.1.1.5.0", v));
    EXPECT_EQ(v.getType(), SSNMPOidDesc::String);
    EXPECT_NE(std::wstring(v.getStrVal().c_str()).find(L"qvr-7"), std::wstring::npos);
    EXPECT_FALSE(h.getValue(L"1.3.6.1.4.1.236.11.5.1.9.0", v)) << "all 0xFF is no text";

    Hosts bytes;
    ASSERT_TRUE(snmp.requestAsync(false, ip.c_str(), {{L"1.3.6.1.4.1.236.11.5.1.9.0", SSNMPOidDesc::Bytes}}, bytes,
                                  1000));
    ASSERT_TRUE(bytes.hosts[0].getValue(L"1.3.6.1.4.1.236.11.5.1.9.0", v));
    EXPECT_EQ(v.getByteVal().size(), 4u);
    EXPECT_EQ(v.getByteVal()[3], 0xFF);

    fwtest::FrameworkLog log({"VF_SNMP_SDK"});
    Hosts next;
    ASSERT_TRUE(snmp.requestAsync(false, ip.c_str(), 1,
                                  {{L"1.3.6.1.4.1.236.11.5.1.10", SSNMPOidDesc::String},
                                   {L"1.3.6.1.4.1.236.11.5.1.11", SSNMPOidDesc::String}},
                                  next, 1000));
    ASSERT_TRUE(next.hosts[0].getValue(L"1.3.6.1.4.1.236.11.5.1.10.0", v)) << "kept under the answered name";
    EXPECT_EQ(v.getType(), SSNMPOidDesc::Integer);
    EXPECT_EQ(v.getIntVal(), -5);
    ASSERT_TRUE(next.hosts[0].getValue(L"1.3.6.1.4.1.236.11.5.1.11.0", v));
    EXPECT_EQ(v.getType(), SSNMPOidDesc::Bytes);
    EXPECT_TRUE(log.contains("unsupported value type 'TypeCounter32' for oid '1.3.6.1.4.1.236.11.5.1.11.0'"));

    Hosts none;
    EXPECT_FALSE(snmp.requestAsync(false, ip.c_str(), 2, name, none, 1000));
    EXPECT_FALSE(snmp.requestAsync(false, ip.c_str(), {{L"1.3.x", SSNMPOidDesc::String}}, none, 1000));
    EXPECT_TRUE(log.contains("SSNMP::requestAsync: invalid oid 1.3.x"));
    EXPECT_FALSE(snmp.requestAsync(false, L"no such host name", name, none, 1000));
    EXPECT_TRUE(log.contains("SSNMP::requestAsync: can't convert 'no such host name' to IP"));
    EXPECT_FALSE(snmp.requestAsync(false, ip.c_str(), {{L"1.3.6.1.4.1.236.77.0", SSNMPOidDesc::String}}, none, 1000));
    EXPECT_TRUE(log.contains("error status 3 at index 1")) << "noSuchName ends a device's request";
    EXPECT_TRUE(none.hosts.empty());

    SSNMP local(L"public");
    local.setInterfaceMode(1);
    local.setLocalAddress(L"abc");
    Hosts fallback;
    EXPECT_TRUE(local.requestAsync(true, ip.c_str(), name, fallback, 1000));
    EXPECT_TRUE(log.contains("SSNMP::requestAsync: can't parse address abc, using default interface"));
}

TEST(SnmpRequest, SilentTargetsAndRetriesAnsweredLate)
{
    fwtest::Responder responder(fwtest::snmpOf({{"1.3.6.1.2.1.1.5.0", "string", "late"}}));
    const std::wstring ip = wide(responder.address.ip());
    SSNMP snmp(L"public");
    std::vector<SSNMPOidDesc> name{{L"1.3.6.1.2.1.1.5.0", SSNMPOidDesc::String}};

    // Each try's answer comes after the next try went out: the first answer ends the request, at
    // 500 ms of its 1000 (tries at 0, 333 and 666 ms).
    responder.agent.delayAnswers(500);
    Hosts late;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(snmp.requestAsync(false, ip.c_str(), name, late, 1000));
    EXPECT_EQ(late.hosts.size(), 1u) << "a retry's answer reaches the functor no more";
    EXPECT_LT(elapsedMs(t0), 950);

    responder.agent.delayAnswers(0);
    responder.agent.dropNext(100);
    Hosts silent;
    t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(snmp.requestAsync(false, ip.c_str(), name, silent, 300));
    EXPECT_GE(elapsedMs(t0), 280);
    EXPECT_TRUE(silent.hosts.empty());
    // The agent reads the three tries once it has answered the first request's second.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (responder.agent.requestCount() < 2 + 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(responder.agent.requestCount(), 2 + 3) << "two tries before the late answer, three unanswered";
}

TEST(FaxNotifyReport, NetworkTableRecordsAndAddressTexts)
{
    struct Case {
        std::string hex;
        std::vector<std::wstring> addresses;
        std::vector<std::uint16_t> jobs;
    };
    const Case cases[] = {
        {"C0 A8 01 0A 00 00 00 05 07", {L"192.168.1.10"}, {5}},
        {"C0 A8 01 0A 00 00 00 05 07 0A 00 00 01", {L"192.168.1.10"}, {5}},
        {"00 20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 00 01 01 02 03 04 05 06 01 00 8A",
         {L"2001:db8::1"},
         {256}},
        {"00 00 00 00 00 00 00 00 00 00 00 00 FF FF C0 A8 01 0A 00 00 00 00 00 00 00 07 00 0A 00 00 02 00 00 00 09 "
         "87",
         {L"::ffff:192.168.1.10", L"10.0.0.2"},
         {7, 9}},
        {"00 00 01 00 00 00 00 00 00", {}, {}},
    };
    for (const Case& c : cases) {
        std::string bytes = devsim::fromHex(c.hex);
        std::vector<FaxSDK::SFaxNotifyEntry> entries;
        FaxSDK::decodeNetNotifyTable(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), entries);
        ASSERT_EQ(entries.size(), c.addresses.size()) << c.hex;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(std::wstring(entries[i].address.c_str()), c.addresses[i]);
            EXPECT_EQ(entries[i].jobId, c.jobs[i]);
        }
    }
    std::string first = devsim::fromHex("C0 A8 01 0A 00 00 00 05 07");
    std::vector<FaxSDK::SFaxNotifyEntry> e;
    FaxSDK::decodeNetNotifyTable(reinterpret_cast<const std::uint8_t*>(first.data()), first.size(), e);
    EXPECT_TRUE(e[0].completed);
    EXPECT_EQ(e[0].result, FaxSDK::LINE_ERROR);
    EXPECT_EQ(e[0].origin[0], 0xC0);

    const std::pair<const char*, const wchar_t*> texts[] = {
        {"2001:db8:0:0:0:0:0:1", L"2001:db8::1"},
        {"::ffff:192.168.1.10", L"::ffff:192.168.1.10"},
        {"1:0:0:1:0:0:0:1", L"1:0:0:1::1"},
        {"1:0:0:1:1:0:0:1", L"1::1:1:0:0:1"},
        {"::1", L"::1"},
    };
    for (auto [in, want] : texts) {
        std::uint8_t b[16];
        ASSERT_EQ(inet_pton(AF_INET6, in, b), 1);
        EXPECT_EQ(std::wstring(FaxSDK::formatIPv6(b).c_str()), want) << in;
    }
    // Addresses of zero runs of every length and place, and mapped and compatible tails.
    std::mt19937 pick(5);
    for (int n = 0; n < 3000; ++n) {
        std::uint8_t b[16];
        for (int w = 0; w < 8; ++w) {
            std::uint16_t v = pick() % 3 ? 0 : pick() % 2 ? 0xFFFF : static_cast<std::uint16_t>(pick() >> 8);
            b[2 * w] = static_cast<std::uint8_t>(v >> 8);
            b[2 * w + 1] = static_cast<std::uint8_t>(v);
        }
        char system[INET6_ADDRSTRLEN];
        ASSERT_NE(inet_ntop(AF_INET6, b, system, sizeof system), nullptr);
        std::wstring ours(FaxSDK::formatIPv6(b).c_str());
        ASSERT_EQ(std::string(ours.begin(), ours.end()), system);
    }
    const std::uint8_t four[4] = {10, 0, 255, 7};
    EXPECT_EQ(std::wstring(FaxSDK::formatIPv4(four).c_str()), L"10.0.255.7");
}

TEST(FaxNotifyReport, OverSnmpFromTheDevice)
{
    fwtest::Snmpd snmpd(fwtest::snmpOf(
        {{"1.3.6.1.4.1.236.11.5.11.53.91.6.1.0", "hex", "C0 A8 01 0A 00 00 00 05 07 0A 00 00 02 00 00 00 2A 8A"}}));
    fwtest::FrameworkLog log({"VF_FAX_SDK"});
    SNetDeviceInfo device;
    device.setIpAddress(wide(snmpd.address.ip()).c_str());
    FaxSDK::SFaxNetReportSource source(device);
    EXPECT_EQ(std::wstring(source.community().c_str()), L"public");
    std::vector<FaxSDK::SFaxNotifyEntry> entries;
    ASSERT_EQ(source.getNotifyReport(entries), FaxSDK::SUCCESS);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].jobId, 42);
    EXPECT_FALSE(entries[1].completed);
    EXPECT_EQ(entries[1].result, FaxSDK::LINE_BUSY);
    EXPECT_TRUE(log.contains("[FAX GET NOTIFY REPORT]: execute report functor, buffer size is '18'"));

    fwtest::Snmpd empty(fwtest::snmpOf({{"1.3.6.1.2.1.1.5.0", "string", "x"}}));
    SNetDeviceInfo other;
    other.setIpAddress(wide(empty.address.ip()).c_str());
    FaxSDK::SFaxNetReportSource none(other);
    entries.clear();
    EXPECT_EQ(none.getNotifyReport(entries), FaxSDK::ERROR) << "a device without the object";
    EXPECT_TRUE(entries.empty());
    EXPECT_TRUE(log.contains("[FAX GET NOTIFY REPORT]: ERROR"));
}

namespace {

// An agent's objects; answers GET-NEXT PDUs as a device would, or stays silent.
struct Agent {
    std::map<SSNMPOid, SSNMPValue> objects;
    bool silent = false;
    int exchanges = 0;
    SSNMPPDU answer(const SSNMPPDU& request) const
    {
        std::vector<fwtest::Binding> b;
        for (auto it = request.getVarBindList().begin(); it != request.getVarBindList().end(); ++it) {
            auto found = objects.upper_bound(it->first);
            if (found == objects.end())
                b.push_back({it->first, SSNMPValue::EndOfMibView()});
            else
                b.push_back({found->first, found->second});
        }
        return fwtest::response(request.getRequestId(), b);
    }
};

// Runs the query against the agent until it is idle; false when it never became idle.
bool run(SNetDeviceInfoFiller& q, Agent& agent, SNetDeviceInfo& info)
{
    std::vector<SSNMPPDU> pdus;
    q.buildRequests(pdus);
    for (int i = 0; i < 20 && !pdus.empty(); ++i) {
        std::vector<SSNMPPDU> next;
        for (const SSNMPPDU& p : pdus) {
            ++agent.exchanges;
            if (agent.silent) {
                q.fail(p.getRequestId());
                continue;
            }
            std::vector<SSNMPPDU> more;
            q.processResponse(agent.answer(p), more);
            next.insert(next.end(), more.begin(), more.end());
        }
        pdus = next;
    }
    EXPECT_TRUE(q.isIdle());
    return q.getDeviceInfo(info);
}

Agent printerAgent(const std::string& mode)
{
    Agent a;
    a.objects[id("1.3.6.1.2.1.1.1.0")] = text("QVR F100 Printer");
    a.objects[id("1.3.6.1.2.1.1.5.0")] = text("qvr-7");
    a.objects[id("1.3.6.1.2.1.1.6.0")] = text("Room 2");
    a.objects[id("1.3.6.1.2.1.2.1.0")] = SSNMPValue::FromInt32(2);
    a.objects[id("1.3.6.1.2.1.43.5.1.1.17.1")] = text("  ABC\"");
    a.objects[id("1.3.6.1.4.1.236.11.5.1.1.1.4.0")] = SSNMPValue::FromBytes("\xFF\xFF\xFF\xFF", 4, SSNMPValue::TypeOctetString);
    std::string deviceId = lengthPrefixed("MFG:Veltor Inc;CMD:PCL;MDL:QVR F100;MODE:" + mode + ";");
    a.objects[id("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1")] = text(deviceId);
    a.objects[id("1.3.6.1.4.1.236.11.5.1.1.1.27.0")] = text("not the device ID");
    return a;
}

} // namespace

TEST(DeviceInfoQuery, FirstExchangeAndWhatItFills)
{
    SNetDeviceInfoFiller q(28, 0x3B, SNetDeviceInfo(), true);
    std::vector<SSNMPPDU> pdus;
    q.buildRequests(pdus);
    ASSERT_EQ(pdus.size(), 1u);
    std::vector<std::wstring> names;
    for (auto it = pdus[0].getVarBindList().begin(); it != pdus[0].getVarBindList().end(); ++it)
        names.push_back(it->first.toString().c_str());
    EXPECT_EQ(names, (std::vector<std::wstring>{
                         L"1.3.6.1.2.1.43", L"1.3.6.1.4.1.236.11.5.1.1.1.26", L"1.3.6.1.4.1.11.2.3.9.1.1.7",
                         L"1.3.6.1.4.1.2699.1.2.1.2.1.1.3", L"1.3.6.1.4.1.236.11.5.1.1.1.4", L"1.3.6.1.2.1.43.5.1.1.17",
                         L"1.3.6.1.4.1.11.2.3.9.4.2.1.1.3.3", L"1.3.6.1.2.1.1.1", L"1.3.6.1.2.1.1.5", L"1.3.6.1.2.1.1.6"}));

    Agent agent = printerAgent("PCL,FAX3");
    SNetDeviceInfo base;
    base.setIpAddress(L"10.0.0.9");
    SNetDeviceInfoFiller all(28, 0xFB, base, true);
    SNetDeviceInfo info;
    ASSERT_TRUE(run(all, agent, info));
    EXPECT_EQ(std::wstring(info.getIpAddress().c_str()), L"10.0.0.9");
    EXPECT_EQ(std::wstring(info.getModelName().c_str()), L"QVR F100") << "only the third device-ID object answered";
    EXPECT_EQ(std::wstring(info.getVendorName().c_str()), L"Veltor");
    EXPECT_EQ(std::wstring(info.getDeviceId().c_str()), L"MFG:Veltor Inc;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    EXPECT_EQ(std::wstring(info.getSerialNumber().c_str()), L"ABC") << "the all-0xFF serial is passed over";
    EXPECT_EQ(std::wstring(info.getDescription().c_str()), L"QVR F100 Printer");
    EXPECT_EQ(std::wstring(info.getHostName().c_str()), L"qvr-7");
    EXPECT_EQ(std::wstring(info.getLocation().c_str()), L"Room 2");
    EXPECT_EQ(info.getInterfaceCount(), 2);
    EXPECT_TRUE(info.getMacAddress().empty());

    agent.silent = true;
    fwtest::FrameworkLog log({"VF_DISCOVERY_SDK"});
    SNetDeviceInfoFiller timedOut(28, 0x3B, base, true);
    EXPECT_FALSE(run(timedOut, agent, info));
    EXPECT_TRUE(log.contains("SNetDeviceInfoFiller::getDeviceInfo: request failed"));

    Agent notPrinter;
    notPrinter.objects[id("1.3.6.1.2.1.44.1.0")] = text("x");
    SNetDeviceInfoFiller check(28, 0x3B, base, true);
    EXPECT_FALSE(run(check, notPrinter, info));
    EXPECT_EQ(notPrinter.exchanges, 1) << "the query ends after the first exchange";
    EXPECT_TRUE(log.contains("SNetDeviceInfoFiller::getDeviceInfo: not a printer"));
}

TEST(DeviceInfoQuery, FiltersModesAndTexts)
{
    struct Case {
        const char* mode;
        unsigned filter;
        unsigned flags;
        bool reported;
    };
    const Case cases[] = {
        {"PCL,FAX3", 28, 0x01, true},  {"PCL,SCN", 28, 0x01, false}, {"PCL,SCN", 31, 0x01, true},
        {"PCL,SCN", 2, 0x21, true},    {"PCL,FAX", 4, 0x21, true},   {"PCL,FAX2", 4, 0x21, false},
        {"", 28, 0x01, false},         {"PCL", 31, 0x03, true},      {"PCL", 0, 0x00, true},
    };
    for (const Case& c : cases) {
        Agent agent = printerAgent(c.mode);
        SNetDeviceInfoFiller q(c.filter, c.flags, SNetDeviceInfo(), false);
        SNetDeviceInfo info;
        EXPECT_EQ(run(q, agent, info), c.reported) << c.mode << " filter " << c.filter << " flags " << c.flags;
    }
    Agent agent = printerAgent("PCL");
    agent.objects[id("1.3.6.1.2.1.1.1.0")] = text("a router");
    SNetDeviceInfoFiller q(31, 0x03, SNetDeviceInfo(), false);
    SNetDeviceInfo info;
    EXPECT_FALSE(run(q, agent, info)) << "any device, but its description names no printer";

    struct Text {
        std::string bytes;
        const wchar_t* text;
    };
    const Text texts[] = {
        {"  ABC\"", L"ABC"}, {"\xFF\xFF\xFF\xFF", L""}, {"A", L"A"},           {lengthPrefixed("MDL:X;"), L"MDL:X;"},
        {"\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},       {"\x80\x80\xC3(", L""}, {"", L""},
    };
    for (const Text& t : texts)
        EXPECT_EQ(std::wstring(SNetDeviceInfoFiller::valueText(text(t.bytes)).c_str()), t.text) << hexOf(t.bytes);
    EXPECT_EQ(SNetDeviceInfoFiller::valueText(SSNMPValue::FromInt32(7)).length(), 0u);

    struct Id {
        const wchar_t* text;
        bool parses;
        const wchar_t* model;
        const wchar_t* vendor;
    };
    const Id ids[] = {
        {L"MFG:FF FF FF FF;MDL:X200;", true, L"X200", L""},
        {L"MFG:FF FF FF FF;MDL:QVR F100;", true, L"QVR F100", L"Veltor"},
        {L"MFG:Tarkin Systems;MDL:T1;", true, L"T1", L"Tarkin"},
        {L"MFG:MFP;MDL:MRW-30;", true, L"MRW-30", L"Merrow"},
        {L"MFG:;MDL:Tarkline 5;", true, L"Tarkline 5", L"Tarkin"},
        {L"CMD:PCL;", false, nullptr, nullptr},
        {L"", false, nullptr, nullptr},
    };
    for (const Id& i : ids) {
        SWString model, vendor;
        ASSERT_EQ(SNetDeviceInfoFiller::parseDeviceId(SWString(i.text), model, vendor), i.parses) << i.text;
        if (i.parses) {
            EXPECT_EQ(std::wstring(model.c_str()), i.model);
            EXPECT_EQ(std::wstring(vendor.c_str()), i.vendor) << i.text;
        }
    }
}

TEST(DeviceLookUp, ByAddressAndByHostName)
{
    std::string deviceId = lengthPrefixed("MFG:Veltor;CMD:PCL;MDL:QVR F100;MODE:PCL,FAX3;");
    fwtest::Snmpd snmpd(fwtest::snmpOf({{"1.3.6.1.2.1.43.5.1.1.17.1", "string", "SER-9"},
                                        {"1.3.6.1.4.1.236.11.5.1.1.1.26.0", "hex", hexOf(deviceId)},
                                        {"1.3.6.1.2.1.1.5.0", "string", "qvr-7"}}));
    const std::string ip = snmpd.address.ip();
    SNetDiscovery discovery(28, SNetDiscovery::ProtocolAll);
    SNetDeviceInfo info;
    info.setLocation(L"kept");
    ASSERT_TRUE(discovery.findDeviceByIP(wide(ip).c_str(), info, 0x3B));
    EXPECT_EQ(std::wstring(info.getIpAddress().c_str()), wide(ip));
    EXPECT_TRUE(info.getLinkLocalAddress().empty());
    EXPECT_EQ(std::wstring(info.getModelName().c_str()), L"QVR F100");
    EXPECT_EQ(std::wstring(info.getSerialNumber().c_str()), L"SER-9");
    EXPECT_EQ(std::wstring(info.getHostName().c_str()), L"qvr-7");

    plat::setResolveTestHook([&](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name != "printer.example")
            return EAI_NONAME;
        out.push_back(plat::ResolvedAddress::fromNumeric(ip));
        return 0;
    });
    SNetDeviceInfo byName;
    EXPECT_TRUE(discovery.findDeviceByIP(L"printer.example", byName, 0x01));
    EXPECT_EQ(std::wstring(byName.getIpAddress().c_str()), wide(ip)) << "the name gives way to the number";
    fwtest::FrameworkLog log({"VF_SNMP_SDK"});
    EXPECT_FALSE(discovery.findDeviceByIP(L"unknown.example", byName, 0x01));
    EXPECT_TRUE(log.contains("SNetDiscovery::findDeviceByIP: can't convert 'unknown.example' to IP address"));
    plat::setResolveTestHook({});

    SNetDiscovery scanners(2, SNetDiscovery::ProtocolAll);
    SNetDeviceInfo refused;
    refused.setLocation(L"kept");
    EXPECT_FALSE(scanners.findDeviceByIP(wide(ip).c_str(), refused, 0x21)) << "filtered out";
    EXPECT_EQ(std::wstring(refused.getLocation().c_str()), L"kept");

    SNetDiscovery v3;
    v3.setSnmpVersion(2);
    fwtest::Snmpd counted(fwtest::snmpOf({{"1.3.6.1.2.1.43.5.1.1.17.1", "string", "S"}}));
    int before = counted.agent.requestCount();
    EXPECT_FALSE(v3.findDeviceByIP(wide(counted.address.ip()).c_str(), info, 0x01));
    EXPECT_EQ(counted.agent.requestCount(), before) << "no traffic";

    qvrtest::LoopbackAddress quiet;
    SNetDiscovery silent;
    silent.setTimeout(300);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(silent.findDeviceByIP(wide(quiet.ip()).c_str(), info, 0x01));
    EXPECT_GE(elapsedMs(t0), 280);
    EXPECT_LT(elapsedMs(t0), 2000);
}
