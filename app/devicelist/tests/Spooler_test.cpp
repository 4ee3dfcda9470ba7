#include "qvrtest/cupslab.h"

#include "SourcesFixture.h"
#include "devicelist/MergeDuplicatePrinters.h"
#include "devicelist/SpoolerWrapper.h"
#include "devicelist/WSDPrinterPort.h"
#include <cups/cups.h>

#include <gtest/gtest.h>

namespace {

// The entry of the printer with the name, or null.
const PrinterInfo* named(const std::vector<PrinterInfo>& list, const wchar_t* name)
{
    for (const PrinterInfo& p : list)
        if (p.printername == name)
            return &p;
    return nullptr;
}

// A resolver that knows one DNS-SD name.
struct WsdResolverStandIn {
    WsdResolverStandIn()
    {
        WSDPrinterPort::SetResolver([](const std::wstring& uri, std::wstring& location) {
            if (uri.find(L"Named%20Host._ipp._tcp") != std::wstring::npos) {
                location = L"http://localhost:5357/0c";
                return true;
            }
            if (uri.find(L"Calder%20QL-100._ipp._tcp") == std::wstring::npos)
                return false;
            location = L"http://192.168.0.77:5357/0a1b";
            return true;
        });
    }
    ~WsdResolverStandIn() { WSDPrinterPort::SetResolver({}); }
};

} // namespace

TEST(Spooler, PrintersOfTheMakersDriversByPortKind)
{
    sources::UsbDevices usb;
    usb.add(sources::usbElement("S1", "MFG:Calder;MDL:QL-100;", "01 00 00 00 00 00 00 00"));
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd");
    ASSERT_TRUE(lab.started()) << lab.log();
    WsdResolverStandIn resolver;
    ASSERT_TRUE(lab.add("usb1", "usb://Calder/QL-100?serial=S1"));
    ASSERT_TRUE(lab.add("sock10", "socket://192.168.0.10:9100"));
    ASSERT_TRUE(lab.add("sock9", "socket://192.168.0.9"));
    ASSERT_TRUE(lab.add("named", "ipp://localhost:631/ipp/print"));
    ASSERT_TRUE(lab.add("v6", "ipp://[fe80::1%25lo]:631/ipp/print"));
    ASSERT_TRUE(lab.add("wsd", "dnssd://Calder%20QL-100._ipp._tcp.local./?uuid=1"));
    ASSERT_TRUE(lab.add("generic", "socket://192.168.0.11", "generic.ppd"));
    ASSERT_TRUE(lab.add("file", "file:///dev/null"));
    ASSERT_TRUE(lab.setDefault("sock9"));

    SpoolerWrapper spooler;
    std::vector<PrinterInfo> usbList, network;
    spooler.GetSpoolerPrinters(usbList, network);
    EXPECT_FALSE(spooler.EnumerationFailed());
    ASSERT_EQ(usbList.size(), 1u);
    EXPECT_EQ(usbList[0].portname, L"USB001");
    EXPECT_EQ(usbList[0].isusb, 1u);
    EXPECT_EQ(usbList[0].bisfromspooler, 1u);
    EXPECT_EQ(usbList[0].manufacturer, L"Calder");
    EXPECT_EQ(usbList[0].modelname, L"Calder Printer");
    EXPECT_EQ(usbList[0].drivername, L"Calder QL-100 PCL");
    EXPECT_EQ(usbList[0].caps.drv_alert, 1u);

    ASSERT_EQ(network.size(), 5u); // the other maker's driver and the file are left out
    const wchar_t* order[] = {L"named", L"sock10", L"wsd", L"sock9", L"v6"}; // by address text
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(network[i].printername, order[i]) << i;

    const PrinterInfo* host = named(network, L"named");
    EXPECT_EQ(host->ipaddress, L"127.0.0.1");
    EXPECT_EQ(host->hostname, L"localhost");
    EXPECT_EQ(host->displayhostname, 1u);
    const PrinterInfo* plain = named(network, L"sock10");
    EXPECT_EQ(plain->ipaddress, L"192.168.0.10");
    EXPECT_TRUE(plain->hostname.empty());
    EXPECT_EQ(plain->displayhostname, 0u);
    const PrinterInfo* v6 = named(network, L"v6");
    EXPECT_EQ(v6->ipaddress, L"fe80::1%lo");
    EXPECT_EQ(v6->ipv6absoluteaddr, L"fe80::1");
    EXPECT_EQ(v6->isipv6, 1u);
    EXPECT_EQ(named(network, L"wsd")->ipaddress, L"192.168.0.77");

    PrinterInfo def;
    EXPECT_EQ(spooler.GetDefaultPrinterInfo(def), 1);
    EXPECT_EQ(def.printername, L"sock9");
    EXPECT_EQ(def.ipaddress, L"192.168.0.9");
    EXPECT_EQ(spooler.GetVeltorPrinterInfo(L"generic", def), 0);
    EXPECT_EQ(spooler.GetVeltorPrinterInfo(L"", def), 0);

    // One list in spooler order, merged: by key too.
    EXPECT_EQ(spooler.GetInstalledPrinters().size(), 6u);
}

TEST(Spooler, DnssdQueuesShowTheServiceNameOrTheResolvedHostAndLongAlertNumbersRead)
{
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd");
    ASSERT_TRUE(lab.started()) << lab.log();
    WsdResolverStandIn resolver;
    ASSERT_TRUE(lab.add("office", "dnssd://Office%20Laser._ipp._tcp.local./?uuid=2"));
    ASSERT_TRUE(lab.add("hosted", "dnssd://Named%20Host._ipp._tcp.local./?uuid=3"));
    ASSERT_TRUE(lab.add("long", "socket://192.168.0.12", "longalert.ppd"));
    ASSERT_TRUE(lab.add("zeros", "socket://192.168.0.13", "zeroalert.ppd"));
    SpoolerWrapper spooler;
    std::vector<PrinterInfo> usb, network;
    spooler.GetSpoolerPrinters(usb, network);
    ASSERT_EQ(network.size(), 4u);
    const PrinterInfo* office = named(network, L"office");
    ASSERT_NE(office, nullptr);
    EXPECT_EQ(office->hostname, L"Office Laser");
    EXPECT_TRUE(office->ipaddress.empty());
    const PrinterInfo* hosted = named(network, L"hosted");
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->hostname, L"localhost");
    EXPECT_EQ(hosted->ipaddress, L"127.0.0.1");
    EXPECT_EQ(hosted->displayhostname, 1u);
    EXPECT_EQ(named(network, L"long")->caps.drv_alert, 1u);
    EXPECT_EQ(named(network, L"zeros")->caps.drv_alert, 0u);
}

TEST(Spooler, UnreachableSpoolerIsAFailureNotAnEmptyList)
{
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd");
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("sock9", "socket://192.168.0.9"));
    SpoolerWrapper spooler;
    EXPECT_EQ(spooler.GetInstalledPrinters().size(), 1u);
    EXPECT_FALSE(spooler.EnumerationFailed());
    cupsSetServer("127.0.0.1:1"); // nothing listens there
    std::vector<PrinterInfo> usb, network;
    spooler.GetSpoolerPrinters(usb, network);
    EXPECT_TRUE(spooler.EnumerationFailed());
    EXPECT_TRUE(network.empty());
}

TEST(MergeDuplicates, KeyOrderAndWhichEntryWins)
{
    auto usbEntry = [](const wchar_t* port, const wchar_t* name, std::uint8_t mark = 0) {
        PrinterInfo p;
        p.isusb = 1;
        p.portname = port;
        p.printername = name;
        p.selectedmark = mark;
        return p;
    };
    auto netEntry = [](const wchar_t* ip, const wchar_t* name, std::uint32_t spooler, std::uint8_t mark = 0) {
        PrinterInfo p;
        p.ipaddress = ip;
        p.printername = name;
        p.bisfromspooler = spooler;
        p.selectedmark = mark;
        return p;
    };
    struct Case {
        std::vector<PrinterInfo> in;
        std::vector<std::wstring> names;
    } cases[] = {
        {{usbEntry(L"USB010", L"a"), usbEntry(L"USB002", L"b")}, {L"b", L"a"}},
        {{usbEntry(L"USB001", L"first"), usbEntry(L"USB001", L"later")}, {L"later"}},
        {{usbEntry(L"USB001", L"marked", 1), usbEntry(L"USB001", L"later")}, {L"marked"}},
        {{netEntry(L"192.168.0.9", L"a", 1), netEntry(L"192.168.0.10", L"b", 1)}, {L"b", L"a"}},
        {{netEntry(L"10.0.0.1", L"spool", 1), netEntry(L"10.0.0.1", L"later", 1)}, {L"spool"}},
        {{netEntry(L"10.0.0.1", L"spool", 1), netEntry(L"10.0.0.1", L"marked", 1, 1)}, {L"marked"}},
        {{netEntry(L"10.0.0.1", L"search", 0), netEntry(L"10.0.0.1", L"later", 1)}, {L"later"}},
        // Printers whose address was not found are different devices.
        {{netEntry(L"", L"x", 1), netEntry(L"", L"y", 1)}, {L"x", L"y"}},
    };
    for (const Case& c : cases) {
        std::vector<PrinterInfo> out = MergeDuplicatePrinters::Instance()(c.in);
        std::vector<std::wstring> names;
        for (const PrinterInfo& p : out)
            names.push_back(p.printername);
        EXPECT_EQ(names, c.names);
    }
}

TEST(WsdPort, LocationTextCut)
{
    struct Case {
        const wchar_t* location;
        int result;
        const wchar_t* host;
    } cases[] = {
        {L"http://192.168.0.5:5357/abc", 1, L"192.168.0.5"},
        {L"x http://[fe80::1]:80/p", 1, L"[fe80::1]"},
        {L"https://h:1/", 0, L""},
        {L"http://hostonly", 0, L""},
    };
    for (const Case& c : cases) {
        std::wstring host;
        EXPECT_EQ(WSDPrinterPort::QueryRegistryWsdIP(c.location, host), c.result) << c.location;
        EXPECT_EQ(host, c.host);
    }
}
