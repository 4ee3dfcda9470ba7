// WSD ports: the port's queue in a private cupsd, WS-Discovery to devsim's responder unicast on
// 127.0.0.N or multicast in a namespace of the test's own, and the cut of the location.
#include "statusmon/WSDPrinterPort.h"
#include "statusmon/WsDiscovery.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devsim/wsd.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/loopback.h"
#include "qvrtest/netlab.h"

namespace {

constexpr const char* kUuid = "6f1a2b3c-0000-4000-8000-00000000abcd";

// Sends discovery to this address only.
void discoverAt(const std::string& address)
{
    plat::RegKey key;
    key.create(HKEY_LOCAL_MACHINE, WsDiscovery::kSettingKey);
    key.setString(WsDiscovery::kSettingValue, plat::fromUtf8(address));
}

} // namespace

TEST(WsdLocation, CutToItsHost)
{
    struct Case {
        const wchar_t* location;
        int ok;
        const wchar_t* host;
    } cases[] = {
        {L"http://10.0.0.5:80/WSD/device", 1, L"10.0.0.5"},
        {L"http://[fe80::5%4]:5357/x", 1, L"fe80::5%4"},
        {L"http://[fd00::5]:80", 1, L"fd00::5"},
        {L"http://printer.lab/WSD/device", 0, L""}, // no port: no colon once the scheme goes
        {L"http://10.0.0.5:80/path:with:colons", 1, L"10.0.0.5"},
        {L"http://[fe80::5]/x", 0, L""},
        {L"https://10.0.0.5:443/x", 0, L""},
    };
    for (const Case& c : cases) {
        std::wstring host;
        EXPECT_EQ(WSDPrinterPort::CutLocation(c.location, host), c.ok) << plat::toUtf8(c.location);
        EXPECT_EQ(host, c.host) << plat::toUtf8(c.location);
    }
    std::wstring host;
    EXPECT_EQ(WSDPrinterPort::CutLocation(L"http://" + std::wstring(130, L'h') + L":80/", host), 0);
}

// The port's queue gives its identifiers; discovery goes to the responder on its address, Resolve
// first, Probe when Resolve is not answered; another monitor's port and names without "WSD" ask
// nothing.
TEST(WsdPort, AddressThroughTheSpoolerAndDiscovery)
{
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("wsd", std::string("wsd://") + kUuid));
    ASSERT_TRUE(lab.add("tcp", "socket://WSDHOST:9100"));
    qvrtest::LoopbackAddress at;
    devsim::WsdResponder::Options o;
    o.endpoint = std::string("urn:uuid:") + kUuid;
    o.xaddrs = {"https://" + at.ip() + ":443/wsd", "http://" + at.ip() + ":80/WSD/device",
                "http://10.0.0.1:80/x"};
    o.ip = at.ip();
    devsim::WsdResponder responder(o);
    responder.start();
    discoverAt(at.ip());

    const std::wstring port = L"WSD-" + plat::fromUtf8(kUuid);
    WSDPrinterPort wsd;
    std::wstring address;
    ASSERT_EQ(wsd.GetWsdIP(port, address), 1);
    EXPECT_EQ(address, plat::fromUtf8(at.ip()));
    EXPECT_EQ(responder.kinds(), std::vector<std::string>{"Resolve"});
    EXPECT_EQ(wsd.GetWsdIP(plat::toUpperAscii(port), address), 1) << "the uuid in any case";

    EXPECT_EQ(wsd.GetWsdIP(L"IP_WSDHOST", address), 0) << "a port of another monitor";
    EXPECT_EQ(wsd.GetWsdIP(L"USB001", address), 0);
    EXPECT_EQ(wsd.IsWSDPort(L"WSD-missing"), 0);
    EXPECT_EQ(responder.requestCount(), 2);
}

TEST(WsdPort, ProbeAnswersWhenResolveIsNotAndSilenceEndsInTheBound)
{
    qvrtest::LoopbackAddress at;
    devsim::WsdResponder::Options o;
    o.endpoint = std::string("urn:uuid:") + kUuid;
    o.xaddrs = {"http://[fe80::5%1]:5357/WSD"};
    o.ip = at.ip();
    o.answerResolve = false;
    devsim::WsdResponder probing(o);
    probing.start();
    discoverAt(at.ip());
    WSDPrinterPort wsd;
    ASSERT_EQ(wsd.QueryRegistryWsdIP(L"wsd://x", L"urn:uuid:" + plat::fromUtf8(kUuid)), 1);
    EXPECT_EQ(WSDPrinterPort::LastAddress(), L"fe80::5%1");
    EXPECT_EQ(probing.kinds(), (std::vector<std::string>{"Resolve", "Probe"}));
    probing.stop();

    o.answerProbe = false;
    devsim::WsdResponder silent(o);
    silent.start();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wsd.QueryRegistryWsdIP(L"wsd://x", L"urn:uuid:" + plat::fromUtf8(kUuid)), 0);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_GE(ms, 2 * static_cast<long>(WsDiscovery::kWaitMs) - 50);
    EXPECT_EQ(silent.kinds(), (std::vector<std::string>{"Resolve", "Probe"}));
}

// Without the setting discovery is multicast on every interface: here those of a namespace.
TEST(WsdPort, MulticastDiscoveryInANamespace)
{
    qvrtest::NetLab lab;
    QVRTEST_REQUIRE_NETLAB(lab);
    const std::string ns = lab.addNamespace("wsd");
    ASSERT_FALSE(ns.empty()) << lab.error();
    std::string err;
    ASSERT_TRUE(lab.exec(ns, {"ip", "link", "set", "lo", "multicast", "on"}, &err)) << err;
    // IPv6 multicast does not loop on a loopback: a veth pair of the namespace carries it.
    ASSERT_TRUE(lab.exec(ns, {"ip", "link", "add", "va", "type", "veth", "peer", "name", "vb"}, &err)) << err;
    // vb gets no address of its own: once its link-local address had passed duplicate detection
    // (a second or two after it is up, sooner or later than the query depending on the load), the
    // Resolve would go out on it as well and reach the responder a third time.
    ASSERT_TRUE(lab.exec(ns, {"ip", "link", "set", "vb", "addrgenmode", "none"}, &err)) << err;
    ASSERT_TRUE(lab.exec(ns, {"ip", "link", "set", "va", "up"}, &err)) << err;
    ASSERT_TRUE(lab.exec(ns, {"ip", "link", "set", "vb", "up"}, &err)) << err;
    ASSERT_TRUE(lab.exec(ns, {"ip", "-6", "addr", "add", "fe80::1/64", "dev", "va", "nodad"}, &err)) << err;
    // The pair carries multicast once its link is up and its multicast route is there.
    bool ready = false;
    for (int i = 0; i < 200 && !ready; ++i) {
        ready = lab.exec(ns, {"sh", "-c", "ip -6 route show table local | grep -q 'ff00::/8 dev va'"});
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ready) << "no IPv6 multicast route on the pair";
    devsim::WsdResponder::Options o;
    o.endpoint = std::string("urn:uuid:") + kUuid;
    o.xaddrs = {"http://127.0.0.1:5357/WSD"};
    o.multicast = true;
    o.interface6 = "va";
    std::unique_ptr<devsim::WsdResponder> responder;
    ASSERT_TRUE(lab.run(ns, [&] {
        responder = std::make_unique<devsim::WsdResponder>(o);
        responder->start();
    }));
    int found = 0;
    ASSERT_TRUE(lab.run(ns, [&] {
        found = WSDPrinterPort().QueryRegistryWsdIP(L"wsd://x", L"urn:uuid:" + plat::fromUtf8(kUuid));
    }));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(WSDPrinterPort::LastAddress(), L"127.0.0.1");
    // The Resolve went to both groups.
    for (int i = 0; i < 1000 && responder->requestCount() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(responder->kinds(), (std::vector<std::string>{"Resolve", "Resolve"}));
}
