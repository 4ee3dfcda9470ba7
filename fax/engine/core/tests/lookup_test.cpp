// The device description of a send, its fax port and the target's identification: device ID pairs,
// IPv6 texts and the link-local rewrite, against snmpd agents on loopback addresses and in network
// namespaces and the simulated device's USB side.
#include "CFaxCore.h"
#include "DeviceIdPairs.h"
#include "EngineSupport.h"
#include "FaxDeviceAddress.h"
#include "FaxDeviceLookup.h"
#include "fax_agents.h"

#include "device/SDMDeviceInfo.h"
#include "device/STCPDeviceInfo.h"
#include "device/SUSBDeviceInfo.h"
#include "dm/SDMLibrary.h"
#include "usb_lab.h"

#include "plat/registry.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/snmpdlab.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <netdb.h>

#include <cstring>
#include <memory>

using VeltorFramework::Common::ISDeviceInfo;
using VeltorFramework::Common::DM::SDMDeviceInfo;
using VeltorFramework::Common::Net::STCPDeviceInfo;
using VeltorFramework::Common::USB::SUSBDeviceInfo;

namespace {

using Agent = faxtest::FaxAgent;

std::wstring Text(const VeltorFramework::SWString& s)
{
    return std::wstring(s.view());
}

// A description the caller owns, deleted through its virtual destructor.
using Settings = std::unique_ptr<ISDeviceInfo>;

} // namespace

// Quotes, blanks, empty pieces and keys, first values, and the two lookups' orders of keys.
TEST(DeviceIdPairs, SplitsTrimsAndKeepsTheFirstValue)
{
    const struct {
        const char* text;
        DeviceIdPairs pairs;
    } cases[] = {
        {"\"MDL: A ;MDL:B;;  ;\"", {{"MDL", "A"}}},
        {"'MFG:Acme;MODE:FAX3'", {{"MFG", "Acme"}, {"MODE", "FAX3"}}},
        {"\"x\"", {{"x", ""}}},
        {"\"'", {{"\"'", ""}}},
        {"  CMD : PCL, PS ; VERBOSE ; :lost;mdl:lower;MDL:X 100",
         {{"CMD", "PCL, PS"}, {"VERBOSE", ""}, {"mdl", "lower"}, {"MDL", "X 100"}}},
        {"\"\"", {{"\"\"", ""}}},
        {"", {}},
        {";;;", {}},
        {"URL:http://a:b/", {{"URL", "http://a:b/"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDeviceIdPairs(c.text), c.pairs) << c.text;
    const DeviceIdPairs both = ParseDeviceIdPairs("MODEL:Long Name;MDL:Short;");
    EXPECT_EQ(DeviceIdValue(both, "MDL", "MODEL"), "Short");
    EXPECT_EQ(DeviceIdValue(both, "MODEL", "MDL"), "Long Name");
    EXPECT_EQ(DeviceIdValue(ParseDeviceIdPairs("MDL:;MODEL:M"), "MDL", "MODEL"), "M")
        << "an empty value is none";
    EXPECT_EQ(DeviceIdValue(ParseDeviceIdPairs("MFG:A"), "MDL", "MODEL"), "");
}

// Which texts are IPv6 addresses, their records and text forms, the IPv4 lookup's refusals and the
// rewrite of addresses that are not global, site-local or unique-local.
TEST(FaxDeviceAddress, IPv6TextsRecordsAndLookups)
{
    // Texts that are no numbers are names: none reaches a name server.
    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name == "many.example")
            for (const char* a : {"2001:db8::1", "2001:db8::2", "2001:db8::3", "10.0.0.9"})
                out.push_back(plat::ResolvedAddress::fromNumeric(a));
        else if (name == "printer.example")
            out.push_back(plat::ResolvedAddress::fromNumeric("192.0.2.7"));
        else
            return EAI_NONAME;
        return 0;
    });
    const struct {
        const char* text;
        bool valid;
    } texts[] = {
        {"2001:db8::1234:5678:9abc:def0", true},
        {"fe80::5%3", true},
        {"::1", true},
        {"::ffff:10.1.2.3", true},
        {"1:2:3:4:5:6:7:8:9", false},
        {"12345::1", false},
        {"192.168.1.20", false},
        {"fe80::5%eth0", false},
        {"1::2::3", false},
        {"::ffff:1.2.3.4.5", false},
        {"", false},
        {"2001:db8::g", false},
    };
    for (const auto& t : texts)
        EXPECT_EQ(IsValidIPv6Address(t.text), t.valid) << t.text;

    IPv6AddressRecord scoped;
    ASSERT_EQ(ParseIPv6Address("fe80::5%3", scoped), S_OK);
    EXPECT_EQ(scoped.scopeId, 3u);
    EXPECT_TRUE(ToLinkLocalAddress(scoped));
    EXPECT_EQ(FormatIPv6Address(scoped), "fe80::5%3") << "a link-local address stays as it is";
    IPv6AddressRecord loopback;
    ASSERT_EQ(ParseIPv6Address("::1", loopback), S_OK);
    EXPECT_FALSE(ToLinkLocalAddress(loopback));
    EXPECT_EQ(FormatIPv6Address(loopback), "::1");

    IPv6AddressRecord records[3];
    DWORD count = 0;
    EXPECT_EQ(ResolveIPv6AddressText("many.example", records, 3, count), S_OK);
    EXPECT_EQ(count, 3u) << "IPv6 answers only";
    EXPECT_EQ(ResolveIPv6AddressText("many.example", records, 2, count), E_OUTOFMEMORY);
    for (const char* none : {"printer.example", "nowhere.example"})
        EXPECT_EQ(ResolveIPv6AddressText(none, records, 3, count), HRESULT_FROM_WIN32(11001)) << none;

    IPv4AddressBytes v4;
    ASSERT_EQ(ResolveHostIPv4("printer.example", v4), S_OK);
    EXPECT_EQ(FormatIPv4Address(v4), "192.0.2.7");
    EXPECT_EQ(ResolveHostIPv4("0.0.0.0", v4), E_FAIL);
    EXPECT_EQ(ResolveHostIPv4("255.255.255.255", v4), E_FAIL);
    EXPECT_EQ(ResolveHostIPv4("nowhere.example", v4), E_FAIL);
    plat::setResolveTestHook({});
}

// 9402 for a FAX3 device, 9100 for a FAX2 one, a silent address and a text that is neither kind of
// address; the community given is the one asked with. The description keeps the address as given
// and the community never reaches the trace.
TEST(FaxDevicePort, ByTheDeviceIdsModes)
{
    Agent fax3("MFG:Acme;CMD:PCL;MDL:X 100;MODE:PCL,FAX3;");
    Agent fax2("MFG:Acme;MDL:X 90;MODE:FAX2;", "inner");
    qvrtest::LoopbackAddress silent;
    EXPECT_EQ(GetFaxDevicePort(fax3.ip().c_str(), nullptr), 9402u);
    EXPECT_EQ(GetFaxDevicePort(fax2.ip().c_str(), L"inner"), 9100u);
    EXPECT_EQ(GetFaxDevicePort(plat::fromUtf8(silent.ip()).c_str(), nullptr), 9100u);
    plat::setResolveTestHook(
        [](const std::string&, std::vector<plat::ResolvedAddress>&) { return EAI_NONAME; });
    EXPECT_EQ(GetFaxDevicePort(L"1:2:3:4:5:6:7:8:9", nullptr), 9100u) << "asked as a name over IPv4";
    plat::setResolveTestHook({});

    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, std::wstring(kFaxCoreKey)), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"TraceCommunity", 1), ERROR_SUCCESS);
    plat::TraceCapture trace;
    Agent secret("MFG:Acme;MDL:X 100;MODE:FAX3;", "s3cret-community");
    const std::string address = secret.address.ip();
    Settings settings(CFaxCore::OpenDeviceSettings(address.c_str(), L"s3cret-community"));
    auto* tcp = dynamic_cast<STCPDeviceInfo*>(settings.get());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(Text(tcp->getIpAddress()), plat::fromUtf8(address));
    EXPECT_EQ(tcp->getPort(), 9402u) << "asked with the community given";
    EXPECT_EQ(tcp->getOpenTimeout(), 60000u);
    EXPECT_TRUE(trace.contains("DeviceName=" + address + " Community=(hidden)"));
    EXPECT_FALSE(trace.contains("s3cret"));
    Settings unnamed(CFaxCore::OpenDeviceSettings(address.c_str(), nullptr));
    EXPECT_TRUE(trace.contains("DeviceName=" + address + " Community=(NULL)"));
    EXPECT_EQ(dynamic_cast<STCPDeviceInfo*>(unnamed.get())->getPort(), 9100u) << "\"public\" is refused";
}

// The local device: a device-manager description when the engine's copy of the library is there
// (the model from MDL, inner blanks kept), else a copy of the USB description; without a device
// the empty forms of both.
TEST(FaxDeviceSettings, TheLocalDeviceByTheLibrarysPresence)
{
    fwtest::UsbLab lab({fwtest::usbDevice(0x00FF, "MFG:Acme;MDL:X 100;MODE:FAX3;", "S-1", "Acme product"),
                        fwtest::usbDevice(0x0100, "MFG:Acme;MDL:Other;MODE:FAX;")});
    ASSERT_TRUE(FaxDeviceManagerInstalled()) << "the stand-in's copy beside the programs";
    Settings dm(CFaxCore::OpenDeviceSettings("", L"public"));
    auto* d = dynamic_cast<SDMDeviceInfo*>(dm.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Text(d->getModelName()), L"X 100");
    EXPECT_EQ(d->getVendorId(), 0x1A2B);
    EXPECT_EQ(d->getProductId(), 0x00FF);
    EXPECT_EQ(d->getDeviceSelect(), 0);
    EXPECT_EQ(d->getAcquireFlags(), 0x50);
    EXPECT_EQ(Text(d->getLibraryName()), L"CdrFaxORVELDEVM64.dll");
    EXPECT_EQ(d->getOpenDelay() + d->getReadDelay() + d->getWriteDelay(), 0u);
    EXPECT_EQ(d->getWholeTimeout(), 60000u);

    VeltorFramework::Common::DM::setDMLibraryFolderForTesting(qvrtest::currentHome().tmp());
    EXPECT_FALSE(FaxDeviceManagerInstalled());
    Settings usb(CFaxCore::OpenDeviceSettings(nullptr, nullptr));
    auto* u = dynamic_cast<SUSBDeviceInfo*>(usb.get());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Text(u->getDevicePath()), lab.path(0));
    EXPECT_EQ(Text(u->getModelName()), L"Acme product");
    EXPECT_EQ(Text(u->getSerialNumber()), L"S-1");
    VeltorFramework::Common::DM::setDMLibraryFolderForTesting({});

    unsetenv("QVR_USB_BACKEND");
    Settings none(CFaxCore::OpenDeviceSettings("", nullptr));
    d = dynamic_cast<SDMDeviceInfo*>(none.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getVendorId() + d->getProductId(), 0);
    EXPECT_TRUE(d->getModelName().empty());
    VeltorFramework::Common::DM::setDMLibraryFolderForTesting(qvrtest::currentHome().tmp());
    Settings bare(CFaxCore::OpenDeviceSettings("", nullptr));
    u = dynamic_cast<SUSBDeviceInfo*>(bare.get());
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->getDevicePath().empty());
    VeltorFramework::Common::DM::setDMLibraryFolderForTesting({});
}

// A page reaches the simulated fax unit over the engine's own local descriptions: through its copy
// of the device-manager library, and over USB without it.
TEST(FaxDeviceSettings, APageOverEachLocalDescription)
{
    qvrtest::ScopedFakeClock clock;
    devsim::Description d = fwtest::usbDevice(0x00FF, "MFG:Acme;MDL:X 100;MODE:PCL,FAX3;", "S-1", "X 100");
    d.fax.present = true;
    fwtest::UsbLab lab({d});
    for (bool dm : {true, false}) {
        if (!dm)
            VeltorFramework::Common::DM::setDMLibraryFolderForTesting(qvrtest::currentHome().tmp());
        Settings settings(CFaxCore::OpenDeviceSettings("", nullptr));
        ASSERT_EQ(dynamic_cast<SDMDeviceInfo*>(settings.get()) != nullptr, dm);
        VeltorFramework::Common::SDevice device;
        ASSERT_EQ(device.open(*settings), VeltorFramework::Common::SDeviceRes::SUCCESS) << dm;
        const std::vector<std::string> pages = {fwtest::pageBytes(5000, dm ? 1 : 2)};
        bool sent = false;
        devsim::FaxRecords rec = fwtest::sendFax(device, lab.device(0), pages, sent);
        ASSERT_TRUE(sent) << dm;
        ASSERT_FALSE(rec.pages.empty());
        EXPECT_TRUE(rec.pages.back().data == pages[0]) << dm;
        EXPECT_TRUE(device.close());
    }
    VeltorFramework::Common::DM::setDMLibraryFolderForTesting({});
}

// The local device's model and ids, a network device's model from its device ID (MODEL first),
// the address bytes and the failures that zero them.
TEST(LookUpFaxDevice, LocalAndNetworkTargets)
{
    std::uint8_t address[40];
    wchar_t model[260];
    bool local = false, ipv6 = true;
    auto prefill = [&] { std::memset(address, 0xFF, sizeof address); };
    const std::vector<std::uint8_t> zeros(40, 0);
    auto zeroed = [&] { return std::equal(zeros.begin(), zeros.end(), address); };

    prefill();
    EXPECT_EQ(LookUpFaxDevice("", model, 260, address, 15, local, ipv6), E_INVALIDARG);
    {
        devsim::Description fax =
            fwtest::usbDevice(0x00FF, "MFG:Acme;MDL:X 100;MODE:FAX3;", "", "Acme X 100");
        fax.usb.vendorId = 0x0A1B;
        fwtest::UsbLab lab({fwtest::usbDevice(0x0101, "MFG:Acme;MDL:S;MODE:SCN;"), fax});
        prefill();
        ASSERT_EQ(LookUpFaxDevice(nullptr, model, 260, address, sizeof address, local, ipv6), S_OK);
        EXPECT_TRUE(local);
        EXPECT_FALSE(ipv6);
        EXPECT_EQ(std::wstring(model), L"Acme X 100");
        EXPECT_STREQ(reinterpret_cast<char*>(address), "VID_0A1B&PID_00FF");
        EXPECT_EQ(address[18], 0xFF) << "the rest keeps the caller's filling";
        prefill();
        EXPECT_EQ(LookUpFaxDevice("", model, 5, address, sizeof address, local, ipv6),
                  HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(std::wstring(model), L"Acme");
        EXPECT_TRUE(zeroed());
    }
    prefill();
    EXPECT_EQ(LookUpFaxDevice("", model, 260, address, sizeof address, local, ipv6), E_FAIL)
        << "no USB fax device";
    EXPECT_TRUE(zeroed());

    // MODEL after MODE: the framework reads "MODE" at the key text's first occurrence.
    Agent agent("MFG:Acme;MDL:X 100;MODE:FAX3;MODEL:Acme X 100 Plus;");
    const std::string ip = agent.address.ip();
    prefill();
    ASSERT_EQ(LookUpFaxDevice(ip.c_str(), model, 260, address, sizeof address, local, ipv6), S_OK);
    EXPECT_FALSE(local);
    EXPECT_FALSE(ipv6);
    EXPECT_EQ(std::wstring(model), L"Acme X 100 Plus");
    IPv4AddressBytes v4;
    ASSERT_EQ(ResolveHostIPv4(ip, v4), S_OK);
    EXPECT_EQ(std::memcmp(address, v4.data(), 4), 0);
    EXPECT_EQ(address[4], 0xFF);

    qvrtest::LoopbackAddress silent;
    prefill();
    EXPECT_EQ(LookUpFaxDevice(silent.ip().c_str(), model, 260, address, sizeof address, local, ipv6), E_FAIL);
    EXPECT_TRUE(zeroed());

    // A name that is neither kind of address is not taken for the attached device.
    fwtest::UsbLab lab({fwtest::usbDevice(0x00FF, "MFG:Acme;MDL:X 100;MODE:FAX3;")});
    plat::setResolveTestHook(
        [](const std::string&, std::vector<plat::ResolvedAddress>&) { return EAI_NONAME; });
    prefill();
    EXPECT_EQ(LookUpFaxDevice("printer.example", model, 260, address, sizeof address, local, ipv6),
              HRESULT_FROM_WIN32(11001));
    plat::setResolveTestHook({});
    EXPECT_FALSE(local);
    EXPECT_TRUE(zeroed());
}

namespace {

// snmpd agents on a private bridge with IPv6: member 0 a FAX3 device that also holds the link-local
// address of the global one the test names.
class LinkLocalLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVRTEST_REQUIRE_NETLAB(lab_.net());
        ASSERT_TRUE(lab_.start({DeviceIdConfig()}, 0, true)) << lab_.error();
        ASSERT_TRUE(lab_.agentsAnswer()) << lab_.error();
        std::string err;
        ASSERT_TRUE(lab_.net().exec(
            lab_.net().member(0),
            {"ip", "-6", "addr", "add", "fe80::1234:5678:9abc:def0/64", "dev", "eth0", "nodad"}, &err))
            << err;
    }
    // An agent whose device ID object (the standard one, a plain text) names FAX3.
    static std::string DeviceIdConfig()
    {
        return "override 1.3.6.1.2.1.43.5.1.1.17.1 octet_str \"SER-1\"\n"
               "override 1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1 octet_str \"MFG:Acme;MDL:X 100;MODE:PCL,FAX3;\"\n";
    }

    qvrtest::SnmpdLab lab_;
};

} // namespace

// The global address is asked over the link-local one of the same interface identifier on the
// first link with one (the bridge), while the description keeps the address as given.
TEST_F(LinkLocalLab, AGlobalAddressIsAskedOverItsLinkLocalForm)
{
    std::string bridge;
    DWORD port = 0;
    Settings settings;
    IPv6AddressRecord record;
    bool rewritten = false;
    ASSERT_TRUE(lab_.inManager([&] {
        bridge = std::to_string(if_nametoindex("br0"));
        ASSERT_EQ(ParseIPv6Address("2001:db8::1234:5678:9abc:def0", record), S_OK);
        rewritten = ToLinkLocalAddress(record);
        port = GetFaxDevicePort(L"2001:db8::1234:5678:9abc:def0", nullptr);
        settings.reset(CFaxCore::OpenDeviceSettings("2001:db8::1234:5678:9abc:def0", nullptr));
    }));
    EXPECT_TRUE(rewritten);
    EXPECT_EQ(FormatIPv6Address(record), "fe80::1234:5678:9abc:def0%" + bridge);
    EXPECT_EQ(port, 9402u) << "only the link-local address reaches the device";
    auto* tcp = dynamic_cast<STCPDeviceInfo*>(settings.get());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(Text(tcp->getIpAddress()), L"2001:db8::1234:5678:9abc:def0");
    EXPECT_EQ(tcp->getPort(), 9402u);
}
