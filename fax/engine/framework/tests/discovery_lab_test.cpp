// Discovery, broadcast and multicast requests and the network device discovery on a private bridge
// of network namespaces: snmpd agents (on udp and udp6) or devsim's responders in the members, the
// manager in the hub.
#include "discovery/SNetDiscovery.h"
#include "discovery/SSNMP.h"
#include "snmp/SSNMPDiscovery.h"
#include "snmp/SSNMPReactor.h"
#include "snmp_support.h"

#include "qvrtest/snmpdlab.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <atomic>
#include <set>

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK2;
using Common::Net::SNetDeviceInfo;
using DiscoverySDK::ISNetSearchFunctor;
using DiscoverySDK::SNetDiscovery;
using NetSDK::SEndpoint;
using NetSDK::SIPAddress;
using qvrtest::NetLab;
using fwtest::wide;

namespace {

// The lines that make an agent a fax device: a Printer MIB object, its device ID and serial.
std::string faxAgent(std::size_t i, const std::string& mode = "PCL,FAX3")
{
    std::string id = "MFG:Veltor;CMD:PCL;MDL:QVR F" + std::to_string(100 + i) + ";MODE:" + mode + ";";
    return "override 1.3.6.1.2.1.43.5.1.1.17.1 octet_str \"SER-" + std::to_string(i) +
           "\"\noverride 1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1 octet_str \"" + id + "\"\nsyslocation room " +
           std::to_string(i) + "\n";
}

SSNMPv1SessionSettings settings(int timeoutMs = 150)
{
    SSNMPv1SessionSettings s;
    s.timeout = timeoutMs;
    s.retries = 2;
    s.community = L"public";
    return s;
}

SSNMPPDU printerMibGetNext()
{
    SSNMPPDU p(SSNMPPDU::GETNEXT);
    p.getVarBindList().push_back(fwtest::id("1.3.6.1.2.1.43"), SSNMPValue::Null());
    return p;
}

// Keeps every reply; stops at the n-th when that is not 0.
class Replies final : public SSNMPDiscovery::SFunctor {
public:
    bool onReply(const SDiscoveryReply& reply, const SSNMPPDU&) override
    {
        replies.push_back(reply);
        return stopAt && replies.size() >= stopAt;
    }
    std::vector<SDiscoveryReply> replies;
    std::size_t stopAt = 0;
    std::vector<std::wstring> devices() const
    {
        std::vector<std::wstring> out;
        for (const SDiscoveryReply& r : replies)
            out.push_back(r.deviceEndpoint.getAddress().toString().c_str());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Runs the reactor over the discovery's sessions until nothing is pending.
void serve(SSNMPDiscovery& d)
{
    SSNMPReactor r;
    d.addToReactor(r);
    for (int i = 0; i < 20 && r.run(250); ++i) {
    }
}

class Devices final : public ISNetSearchFunctor {
public:
    bool operator()(SNetDeviceInfo& info) override
    {
        found.push_back(info);
        return stopAt && found.size() >= stopAt;
    }
    std::vector<SNetDeviceInfo> found;
    std::size_t stopAt = 0;
    std::vector<std::wstring> addresses() const
    {
        std::vector<std::wstring> out;
        for (const SNetDeviceInfo& i : found)
            out.push_back(i.getIpAddress().c_str());
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::wstring memberIp(std::size_t i)
{
    return wide(NetLab::memberIp(i));
}

class SnmpdBridge : public ::testing::Test {
protected:
    // Agents 0 and 1 are fax devices, agent 2 has no Printer MIB; one more member has no agent.
    void SetUp() override
    {
        QVRTEST_REQUIRE_NETLAB(lab_.net());
        ASSERT_TRUE(lab_.start({faxAgent(0), faxAgent(1), "sysdescr a router\n"}, 1, true)) << lab_.error();
        ASSERT_TRUE(lab_.agentsAnswer()) << lab_.error();
    }
    bool inHub(const std::function<void()>& fn) { return lab_.inManager(fn); }
    std::string brIndex()
    {
        std::string index;
        inHub([&] { index = std::to_string(if_nametoindex("br0")); });
        return index;
    }

    qvrtest::SnmpdLab lab_;
};

} // namespace

TEST_F(SnmpdBridge, SessionsOfEachProtocolAndOneReportPerDeviceAndSend)
{
    const std::string br = brIndex();
    ASSERT_TRUE(inHub([&] {
        struct Case {
            int protocol;
            SDiscoveryInterfaceMode mode;
            std::vector<std::pair<std::wstring, std::wstring>> sessions; // remote, local
        };
        const std::wstring ll = wide(std::string(NetLab::hubLinkLocal) + "%" + br);
        const Case cases[] = {
            {0, AllInterfaces, {{L"255.255.255.255", L"0.0.0.0"}, {L"255.255.255.255", L"10.77.0.1"}}},
            {1, AllInterfaces, {{L"ff02::1", L"::"}, {L"ff02::1", ll}}},
            {1, DiscoveryLocalAddress, {{L"255.255.255.255", L"0.0.0.0"}}},
            {2, DefaultInterface, {{L"255.255.255.255", L"0.0.0.0"}, {L"ff02::1", L"::"}}},
        };
        for (const Case& c : cases) {
            SSNMPDiscovery d;
            ASSERT_EQ(d.setProtocol(c.protocol), SSNMPRes::SUCCESS);
            ASSERT_EQ(d.open(settings(), c.mode), SSNMPRes::SUCCESS);
            EXPECT_EQ(d.setProtocol(0), SSNMPRes::MISUSE);
            EXPECT_EQ(d.protocol(), c.protocol);
            std::vector<std::pair<std::wstring, std::wstring>> got;
            for (const auto& s : d.sessions()) {
                got.push_back({s->remote().getAddress().toString().c_str(),
                               s->localEndpoint().getAddress().toString().c_str()});
                EXPECT_EQ(s->isBroadcast(), s->remote().family() == NetSDK::SNet::IPv4);
            }
            EXPECT_EQ(got, c.sessions) << "protocol " << c.protocol << " mode " << c.mode;
        }

        // Both IPv4 sessions hear each agent, and each retry brings its answers again: one report
        // per device and send, for each family.
        fwtest::FrameworkLog log({"VF_SNMP_SDK2"});
        SSNMPDiscovery d;
        ASSERT_EQ(d.open(settings(), AllInterfaces), SSNMPRes::SUCCESS);
        Replies first, second;
        ASSERT_EQ(d.sendAsync(printerMibGetNext(), &first), SSNMPRes::SUCCESS);
        ASSERT_EQ(d.sendAsync(printerMibGetNext(), &second), SSNMPRes::SUCCESS);
        serve(d);
        const std::vector<std::wstring> all{memberIp(0), memberIp(1), memberIp(2),
                                            wide(NetLab::memberIp6(0)), wide(NetLab::memberIp6(1)),
                                            wide(NetLab::memberIp6(2))};
        EXPECT_EQ(first.devices(), all);
        EXPECT_EQ(second.devices(), all);
        for (const SDiscoveryReply& r : first.replies) {
            if (r.deviceEndpoint.family() == NetSDK::SNet::IPv6) {
                EXPECT_TRUE(r.linkLocalEndpoint.getAddress().isLinkLocal());
                EXPECT_EQ(std::to_string(r.linkLocalEndpoint.getAddress().getScopeId()), br);
            } else {
                EXPECT_TRUE(r.linkLocalEndpoint.getAddress().isAny());
                EXPECT_EQ(r.linkLocalEndpoint.family(), NetSDK::SNet::IPv4);
            }
        }
        EXPECT_TRUE(log.contains("SSNMPDiscovery::sendAsync: sending PDU to 255.255.255.255 on 10.77.0.1:"));
        EXPECT_TRUE(log.contains("SSNMPDiscovery::SDiscoveryCallback pdu from 10.77.0.11:161 to "));

        Replies stop;
        stop.stopAt = 1;
        ASSERT_EQ(d.sendAsync(printerMibGetNext(), &stop), SSNMPRes::SUCCESS);
        serve(d);
        EXPECT_EQ(stop.replies.size(), 1u);
        EXPECT_EQ(log.count("SSNMPDiscovery::SDiscoveryCallback: stopping discovery"), 1);
        d.close();
        EXPECT_EQ(d.sendAsync(printerMibGetNext(), &stop), SSNMPRes::MISUSE);
    }));
}

TEST_F(SnmpdBridge, FindsTheFaxDevicesOnBothNetworks)
{
    fwtest::FrameworkLog log({"VF_DISCOVERY_SDK"});
    Devices devices;
    bool stopped = true;
    ASSERT_TRUE(inHub([&] {
        SNetDiscovery discovery(28, SNetDiscovery::ProtocolAll);
        stopped = discovery.findDevices(devices, 0x21);
    }));
    EXPECT_FALSE(stopped) << "the discovery ended by itself";
    EXPECT_EQ(devices.addresses(), (std::vector<std::wstring>{memberIp(0), memberIp(1), wide(NetLab::memberIp6(0)),
                                                              wide(NetLab::memberIp6(1))}));
    EXPECT_TRUE(log.contains("DiscoverySDK DiscoveryFunctor: not a printer")) << "the router";
    for (const SNetDeviceInfo& d : devices.found) {
        EXPECT_EQ(std::wstring(d.getVendorName().c_str()), L"Veltor");
        EXPECT_EQ(std::wstring(d.getLocation().c_str()).substr(0, 5), L"room ");
        EXPECT_TRUE(d.getSerialNumber().empty()) << "not asked for";
        // The local address is the receiving socket's: empty for the one from the unspecified address.
        std::wstring local = d.getLocalAddress().c_str();
        if (std::wstring(d.getIpAddress().c_str()).find(L':') != std::wstring::npos) {
            EXPECT_EQ(std::wstring(d.getLinkLocalAddress().c_str()).substr(0, 8), L"fe80::a:");
            EXPECT_TRUE(local.empty() || local == wide(std::string(NetLab::hubLinkLocal) + "%" + brIndex())) << local;
        } else {
            EXPECT_TRUE(d.getLinkLocalAddress().empty());
            EXPECT_TRUE(local.empty() || local == L"10.77.0.1") << local;
        }
    }

    Devices bare, second;
    second.stopAt = 2;
    ASSERT_TRUE(inHub([&] {
        SNetDiscovery v4(31, SNetDiscovery::ProtocolIPv4);
        v4.findDevices(bare, 0);
        SNetDiscovery all(28, SNetDiscovery::ProtocolAll);
        stopped = all.findDevices(second, 0x01);
    }));
    EXPECT_EQ(bare.addresses(), (std::vector<std::wstring>{memberIp(0), memberIp(1)}))
        << "flags 0 report the printers without asking them";
    EXPECT_TRUE(bare.found[0].getDeviceId().empty());
    EXPECT_TRUE(stopped);
    EXPECT_EQ(second.found.size(), 2u) << "no device after the one that stopped the search";
}

TEST_F(SnmpdBridge, LinkLocalAnswersAndLookUps)
{
    // Agent 0 holds the global address of its interface identifier, agent 1 only its link-local one.
    std::string err;
    ASSERT_TRUE(lab_.net().exec(lab_.net().member(0), {"ip", "-6", "addr", "flush", "dev", "eth0"}, &err)) << err;
    for (const char* a : {"fe80::211:22ff:fe33:4455/64", "2001:db8:1:2:211:22ff:fe33:4455/64"})
        ASSERT_TRUE(lab_.net().exec(lab_.net().member(0), {"ip", "-6", "addr", "add", a, "dev", "eth0", "nodad"}, &err))
            << err;
    ASSERT_TRUE(lab_.net().exec(lab_.net().member(1), {"ip", "-6", "addr", "del", NetLab::memberIp6(1) + "/64", "dev",
                                                       "eth0"},
                                &err))
        << err;
    const std::string br = brIndex();
    Replies replies;
    Devices devices;
    SNetDeviceInfo byLinkLocal;
    bool found = false;
    ASSERT_TRUE(inHub([&] {
        SSNMPDiscovery d;
        ASSERT_EQ(d.setProtocol(1), SSNMPRes::SUCCESS);
        ASSERT_EQ(d.open(settings(), AllInterfaces), SSNMPRes::SUCCESS);
        ASSERT_EQ(d.sendAsync(printerMibGetNext(), &replies), SSNMPRes::SUCCESS);
        serve(d);
        SNetDiscovery v6(28, SNetDiscovery::ProtocolIPv6);
        v6.findDevices(devices, 0x01);
        SNetDiscovery lookUp(28, SNetDiscovery::ProtocolAll);
        found = lookUp.findDeviceByIP(wide(NetLab::memberLinkLocal(1) + "%br0").c_str(), byLinkLocal, 0x01);
    }));
    std::map<std::wstring, std::wstring> linkLocalOf;
    for (const SDiscoveryReply& r : replies.replies)
        linkLocalOf[r.deviceEndpoint.getAddress().toString().c_str()] = r.linkLocalEndpoint.getAddress().toString().c_str();
    EXPECT_EQ(linkLocalOf[L"2001:db8:1:2:211:22ff:fe33:4455"], wide("fe80::211:22ff:fe33:4455%" + br));
    // The device without that global address is asked where it answered from, and reported.
    EXPECT_EQ(devices.addresses(),
              (std::vector<std::wstring>{L"2001:db8:1:2:211:22ff:fe33:4455", wide(NetLab::memberIp6(1))}));
    for (const SNetDeviceInfo& d : devices.found)
        EXPECT_FALSE(d.getDeviceId().empty());
    ASSERT_TRUE(found);
    EXPECT_EQ(std::wstring(byLinkLocal.getIpAddress().c_str()), wide(NetLab::memberLinkLocal(1) + "%" + br));
    EXPECT_EQ(std::wstring(byLinkLocal.getLinkLocalAddress().c_str()), wide(NetLab::memberLinkLocal(1) + "%" + br));
    EXPECT_EQ(std::wstring(byLinkLocal.getModelName().c_str()), L"QVR F101");
}

namespace {

class HostList final : public SNMPSDK::ISSNMPFunctor {
public:
    bool operator()(SNMPSDK::SSNMPHost& host) override
    {
        hosts.insert({host.address().c_str(), host.localAddress().c_str()});
        ++calls;
        return stopAt && calls >= stopAt;
    }
    std::set<std::pair<std::wstring, std::wstring>> hosts; // sender, local address
    std::size_t calls = 0;
    std::size_t stopAt = 0;
};

} // namespace

TEST_F(SnmpdBridge, BroadcastAndMulticastRequestsByInterfaceMode)
{
    fwtest::FrameworkLog log({"VF_SNMP_SDK"});
    const std::vector<SNMPSDK::SSNMPOidDesc> name{{L"1.3.6.1.2.1.1.1.0", SNMPSDK::SSNMPOidDesc::String}};
    std::map<unsigned, HostList> byMode;
    HostList multicast, first;
    first.stopAt = 1;
    bool stopped = false;
    ASSERT_TRUE(inHub([&] {
        for (unsigned mode : {0u, 1u, 2u}) {
            SNMPSDK::SSNMP snmp(L"public");
            snmp.setInterfaceMode(mode);
            snmp.setLocalAddress(L"10.77.0.1");
            EXPECT_TRUE(snmp.requestAsync(true, L"255.255.255.255", name, byMode[mode], 450)) << mode;
        }
        SNMPSDK::SSNMP v6(L"public");
        EXPECT_TRUE(v6.requestAsync(true, L"ff02::1", name, multicast, 450));
        SNMPSDK::SSNMP once(L"public");
        stopped = once.requestAsync(true, L"255.255.255.255", name, first, 450);
    }));
    using Hosts = std::set<std::pair<std::wstring, std::wstring>>;
    Hosts viaDefault, viaInterface;
    for (std::size_t i = 0; i < 3; ++i) {
        viaDefault.insert({memberIp(i), L""});
        viaInterface.insert({memberIp(i), L"10.77.0.1"});
    }
    Hosts both = viaDefault;
    both.insert(viaInterface.begin(), viaInterface.end());
    EXPECT_EQ(byMode[0].hosts, both) << "the default interface and every local interface";
    EXPECT_EQ(byMode[1].hosts, viaInterface) << "the given local address";
    EXPECT_EQ(byMode[2].hosts, viaDefault) << "the default interface";
    EXPECT_GE(byMode[2].calls, 3u) << "every answer reaches the functor";
    Hosts v6;
    for (std::size_t i = 0; i < 3; ++i) {
        v6.insert({wide(NetLab::memberLinkLocal(i) + "%" + brIndex()), L""});
        v6.insert({wide(NetLab::memberLinkLocal(i) + "%" + brIndex()), wide(NetLab::hubIp6)});
    }
    EXPECT_EQ(multicast.hosts, v6) << "link-local senders; the interface's session names its global address";
    EXPECT_TRUE(stopped);
    EXPECT_EQ(first.calls, 1u);
    EXPECT_EQ(log.count("SNMP SSessionCallback: abort by user"), 1);
}

TEST(ResponderBridge, FifteenDevicesTenQueriesAtATime)
{
    NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    constexpr std::size_t kDevices = 15;
    ASSERT_TRUE(lab.makeBridge(kDevices + 1)) << lab.error();
    std::vector<std::unique_ptr<devsim::SnmpResponder>> agents;
    for (std::size_t i = 0; i <= kDevices; ++i) {
        std::vector<devsim::SnmpValue> values{{"1.3.6.1.2.1.1.5.0", "string", "agent"}};
        if (i < kDevices) {
            values.push_back({"1.3.6.1.2.1.43.5.1.1.17.1", "string", "S" + std::to_string(i)});
            values.push_back({"1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1", "string", "MFG:Veltor;MDL:QVR F100;MODE:FAX3;"});
        } else {
            values.push_back({"1.3.6.1.2.1.44.1.0", "string", "no printer"});
        }
        ASSERT_TRUE(lab.run(lab.member(i), [&] {
            // Bound to every address of its namespace, so it hears the broadcast.
            agents.push_back(std::make_unique<devsim::SnmpResponder>(fwtest::snmpOf(values), "0.0.0.0"));
            agents.back()->delayAnswers(100);
            agents.back()->start();
        }));
    }
    // Each device's requests when the first device is reported: ten have been asked, five wait.
    class Counting final : public ISNetSearchFunctor {
    public:
        explicit Counting(std::vector<std::unique_ptr<devsim::SnmpResponder>>& a) : agents(a) {}
        bool operator()(SNetDeviceInfo& info) override
        {
            if (found.empty())
                for (std::size_t i = 0; i < kDevices; ++i)
                    askedAtFirst += agents[i]->requestCount() >= 3; // two broadcast sessions, one query
            found.push_back(info.getIpAddress().c_str());
            return false;
        }
        std::vector<std::unique_ptr<devsim::SnmpResponder>>& agents;
        std::vector<std::wstring> found;
        int askedAtFirst = 0;
    } devices(agents);
    int broadcastTries = 0;
    ASSERT_TRUE(lab.run(lab.hub(), [&] {
        SNetDiscovery discovery(28, SNetDiscovery::ProtocolIPv4);
        discovery.setTimeout(1500); // the broadcast's retry comes after the first reports
        discovery.findDevices(devices, 0x01);
        broadcastTries = agents[kDevices]->requestCount();
    }));
    std::sort(devices.found.begin(), devices.found.end());
    std::vector<std::wstring> want;
    for (std::size_t i = 0; i < kDevices; ++i)
        want.push_back(memberIp(i));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(devices.found, want) << "each device once";
    EXPECT_EQ(devices.askedAtFirst, 10);
    EXPECT_EQ(broadcastTries, 3 * 2) << "the agent without a Printer MIB hears the broadcast's tries only";
    for (auto& a : agents)
        a->stop();
}
