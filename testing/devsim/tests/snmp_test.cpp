// The SNMP side of the simulated device, against net-snmp's snmpget and snmpwalk.
#include "devsim/device.h"
#include "devsim/snmp_agent.h"

#include "qvrtest/child.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

const char* kDescription = R"(<device model="QVR T100">
  <snmp community="cmty second">
    <firmware>V1_2.34</firmware>
    <location>Salle 2 étage 二</location>
    <uptime>12345</uptime>
    <picture index="3">t100.png</picture>
    <status>04 02 00 00 00 00 00 01</status>
    <jobaccounting>2</jobaccounting>
    <value oid="1.3.6.1.4.1.236.99.1.0" type="gauge" value="7"/>
  </snmp>
</device>)";

devsim::Options quietPorts(const std::string& ip)
{
    devsim::Options o = devsim::Options::at(ip);
    o.httpPort = 0;
    o.rawPort = 0;
    return o;
}

// snmpget/snmpwalk with numeric output and no MIBs.
qvrtest::ChildResult tool(const std::string& name, const std::string& ip, const std::string& community,
                          const std::vector<std::string>& oids)
{
    std::vector<std::string> args{"-v1", "-c", community, "-On", "-t", "1", "-r", "1", ip};
    args.insert(args.end(), oids.begin(), oids.end());
    return qvrtest::runChild(name, args, {{"MIBS", ""}, {"SNMPCONFPATH", "/nonexistent"}}, 20000);
}

} // namespace

TEST(DevsimSnmp, DescriptionValuesAreServedBySnmpd)
{
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(kDescription, "."), quietPorts(addr.ip()));
    dev.start();
    ASSERT_NE(dev.snmpAgent(), nullptr);
    auto r = tool("snmpget", addr.ip(), "cmty",
                  {devsim::snmpoid::kFirmware, devsim::snmpoid::kUpTime, devsim::snmpoid::kStatus,
                   devsim::snmpoid::kJobAccounting, "1.3.6.1.4.1.236.99.1.0"});
    EXPECT_NE(r.out.find("STRING: \"V1_2.34\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Timeticks: (12345)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("04 02 00 00 00 00 00 01"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("INTEGER: 2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Gauge32: 7"), std::string::npos) << r.out;

    // The location's UTF-8 bytes as they are.
    auto l = tool("snmpget", addr.ip(), "cmty", {devsim::snmpoid::kLocation});
    EXPECT_NE(l.out.find("Hex-STRING: 53 61 6C 6C 65 20 32 20 C3 A9 74 61 67 65 20 E4"), std::string::npos)
        << l.out;
    EXPECT_NE(l.out.find("BA 8C"), std::string::npos) << l.out; // the line breaks after 16 bytes

    auto w = tool("snmpwalk", addr.ip(), "cmty", {devsim::snmpoid::kPictureColumn});
    EXPECT_NE(w.out.find(".1.3.6.1.4.1.236.11.5.11.64.1.2.1.9.3 = STRING: \"t100.png\""), std::string::npos)
        << w.out;

    // The description's second community is answered too, another one not.
    auto second = tool("snmpget", addr.ip(), "second", {devsim::snmpoid::kFirmware});
    EXPECT_NE(second.out.find("V1_2.34"), std::string::npos) << second.out << second.err;
    auto bad = tool("snmpget", addr.ip(), "public", {devsim::snmpoid::kFirmware});
    EXPECT_EQ(bad.out.find("V1_2.34"), std::string::npos);
    EXPECT_GE(dev.snmpAgent()->requestCount(), 3);
    dev.stop();
    EXPECT_EQ(dev.snmpAgent(), nullptr);
}

// The child side: a device with snmpd started on the main thread, its address told, then waiting.
TEST(DevsimSnmpChild, DISABLED_Holder)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    qvrtest::LoopbackAddress addr;
    devsim::Device dev(devsim::parseDescription(kDescription, "."), quietPorts(addr.ip()));
    dev.start();
    ASSERT_NE(dev.snmpAgent(), nullptr);
    qvrtest::childSay("agent at " + addr.ip() + " ready");
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

// A test killed as on its time-out leaves no snmpd bound on its device's address.
TEST(DevsimSnmp, SnmpdEndsWithAKilledTest)
{
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "setpriv is not installed";
    EXPECT_EQ(qvrtest::leftoverAfterKill("DevsimSnmpChild.DISABLED_Holder"), "");
}

TEST(DevsimSnmp, ResponderServesChangedValuesAndScriptedFaults)
{
    qvrtest::LoopbackAddress addr;
    devsim::Options o = quietPorts(addr.ip());
    o.snmpResponder = true;
    devsim::Device dev(devsim::parseDescription(kDescription, "."), o);
    dev.start();
    devsim::SnmpResponder* snmp = dev.snmpResponder();
    ASSERT_NE(snmp, nullptr);

    snmp->setUpTime(777);
    auto r = tool("snmpget", addr.ip(), "cmty", {devsim::snmpoid::kUpTime, devsim::snmpoid::kFirmware});
    EXPECT_NE(r.out.find("Timeticks: (777)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("STRING: \"V1_2.34\""), std::string::npos) << r.out;

    auto w = tool("snmpwalk", addr.ip(), "second", {"1.3.6.1.4.1.236.11.5.1.1"});
    EXPECT_NE(w.out.find(devsim::snmpoid::kFirmware), std::string::npos) << w.out;
    auto other = tool("snmpget", addr.ip(), "public", {devsim::snmpoid::kFirmware});
    EXPECT_EQ(other.out.find("V1_2.34"), std::string::npos) << other.out;
    EXPECT_NE(w.out.find(devsim::snmpoid::kStatus), std::string::npos) << w.out;

    snmp->failNext(5);
    auto f = tool("snmpget", addr.ip(), "cmty", {devsim::snmpoid::kUpTime});
    EXPECT_NE((f.out + f.err).find("genErr"), std::string::npos) << f.out << f.err;

    auto missing = tool("snmpget", addr.ip(), "cmty", {"1.3.6.1.4.1.236.1.0"});
    EXPECT_NE((missing.out + missing.err).find("noSuchName"), std::string::npos)
        << missing.out << missing.err;
}

TEST(DevsimSnmp, BadValuesAreRefusedWithTheirLine)
{
    const char* bad[] = {
        R"(<device model="m"><snmp><value oid="1.3.x" value="a"/></snmp></device>)",
        R"(<device model="m"><snmp><value oid="1.3.6.1" type="integer" value="4294967296"/></snmp></device>)",
        R"(<device model="m"><snmp><value oid="1.3.6.1" type="float" value="1"/></snmp></device>)",
        R"(<device model="m"><snmp><status>0g</status></snmp></device>)",
        R"(<device model="m"><snmp community="a;b"/></device>)",
        R"(<device model="m"><snmp community=" "/></device>)",
    };
    for (const char* xml : bad)
        EXPECT_THROW(devsim::parseDescription(xml, "."), std::runtime_error) << xml;
}

// A scripted object answers in turn, the last answer repeating; the IPv6 socket answers the same.
TEST(DevsimSnmp, ResponderScriptsAnswersInTurnAndAnswersOnIPv6)
{
    qvrtest::LoopbackAddress addr;
    qvrtest::Ipv6LoopbackLock v6;
    devsim::Options o = quietPorts(addr.ip());
    o.snmpResponder = true;
    o.snmpIpv6 = "::1";
    devsim::Device dev(devsim::parseDescription(kDescription, "."), o);
    dev.start();
    devsim::SnmpResponder* snmp = dev.snmpResponder();
    ASSERT_NE(snmp, nullptr);
    devsim::SnmpValue silent, first, last;
    silent.answer = "silent";
    first.type = last.type = "integer";
    first.value = "1";
    last.value = "2";
    snmp->script("1.3.6.1.4.1.236.99.2.0", {silent, first, last});
    auto a = tool("snmpget", addr.ip(), "cmty", {"1.3.6.1.4.1.236.99.2.0"});
    EXPECT_NE(a.out.find("INTEGER: 1"), std::string::npos)
        << "the first try goes unanswered, the retry gets 1: " << a.out << a.err;
    for (int i = 0; i < 2; ++i) {
        auto b = tool("snmpget", "udp6:[::1]", "cmty", {"1.3.6.1.4.1.236.99.2.0"});
        EXPECT_NE(b.out.find("INTEGER: 2"), std::string::npos) << b.out << b.err;
    }
}

TEST(DevsimSnmp, SnmpdAnswersOnIPv6Too)
{
    qvrtest::LoopbackAddress addr;
    qvrtest::Ipv6LoopbackLock v6;
    devsim::Options o = quietPorts(addr.ip());
    o.snmpIpv6 = "::1";
    devsim::Device dev(devsim::parseDescription(kDescription, "."), o);
    dev.start();
    auto r = tool("snmpget", "udp6:[::1]", "cmty", {devsim::snmpoid::kFirmware});
    EXPECT_NE(r.out.find("STRING: \"V1_2.34\""), std::string::npos) << r.out << r.err;
}
