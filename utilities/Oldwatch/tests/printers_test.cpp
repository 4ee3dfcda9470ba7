// The printer information on port tables and a private scheduler, and the default printer.
#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CMessageDlg.h"
#include "COldwatchApp.h"
#include "ManagerLab.h"
#include "PrinterInfoManager.h"

#include "controls/DialogHook.h"
#include "plat/resolve.h"
#include "qvrtest/cupslab.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>
#include <thread>

using oldwatch::COldwatchApp;
using oldwatch::gDefPrnMgr;
using oldwatch::PrinterInfoManager;
using owtest::Lab;
using owtest::ppdOf;
using owtest::usbPort;

namespace {

// The application object of a family whose data file names these values.
struct Family {
    explicit Family(Lab& lab, const std::string& vendor = "SmMode=0\n[Network]\nNetwork1=TCPMON.DLL\n")
    {
        lab.write("Oldwatch.dat",
                  "[Vendor]\nMFG=Veltor\nPath=SOFTWARE\\Veltor\nClassName=VeltorMgrTest\n" + vendor);
        app.SetExecutable(lab.executable());
        EXPECT_TRUE(app.ReadDataFile(plat::fromUtf8((lab.folder() / "Oldwatch.dat").string())));
    }
    COldwatchApp app;
};

Spooler::Printer printer(const wchar_t* name, const wchar_t* port, const wchar_t* driver)
{
    Spooler::Printer p;
    p.name = name;
    p.portName = port;
    p.driverName = driver;
    return p;
}

Spooler::Port port(const wchar_t* name, const wchar_t* monitor, const wchar_t* description = nullptr,
                   DWORD type = 3)
{
    return {name, monitor, description ? description : monitor, type};
}

} // namespace

TEST(PrinterInfo, PortKindsOnPortTables)
{
    Lab lab;
    Family family(lab);
    PrinterInfoManager info;
    info.SetTables(
        {printer(L"a", L"USB001", L"AB-100 Series"), printer(L"b", L"USB002", L"AB-100 Series"),
         printer(L"c", L"USB003", L"AB-100 Series"), printer(L"d", L"LPT1:", L"AB-100 Series"),
         printer(L"e", L"IP_10.0.0.5", L"AB-100 Series PCL 6"), printer(L"f", L"USB004", L"x")},
        {port(L"USB001", Spooler::kUsbMonitor), port(L"USB002", Spooler::kUsbMonitor, L"\\\\server\\USB002"),
         port(L"USB003", Spooler::kUsbMonitor, nullptr, 3 | 4), port(L"LPT1:", Spooler::kLocalMonitor),
         port(L"IP_10.0.0.5", Spooler::kTcpMonitor), port(L"USB004", L"")});
    EXPECT_TRUE(info.IsUSBPort2(0));
    EXPECT_FALSE(info.IsUSBPort2(1)) << "behind a print server";
    EXPECT_FALSE(info.IsUSBPort2(2)) << "redirected";
    EXPECT_FALSE(info.IsUSBPort2(3));
    EXPECT_FALSE(info.IsUSBPort2(5)) << "no monitor";
    EXPECT_FALSE(info.IsUSBPort2(9));
    EXPECT_TRUE(info.IsUSB(L"USB001"));
    EXPECT_FALSE(info.IsUSB(L"usb001"));
    for (const auto& [name, parallel] : std::vector<std::pair<std::wstring, bool>>{
             {L"LPT1:", true}, {L"LPT4:x", true}, {L"LPT5:", false}, {L"lpt1:", false}, {L"LPT1", false}})
        EXPECT_EQ(PrinterInfoManager::IsLPT(name), parallel) << name;
    std::wstring monitor;
    EXPECT_TRUE(info.GetMonitorNameByPort(L"IP_10.0.0.5", monitor));
    EXPECT_EQ(monitor, Spooler::kTcpMonitor);
    EXPECT_FALSE(info.GetMonitorNameByPort(L"USB004", monitor));
    EXPECT_FALSE(info.GetMonitorNameByPort(L"nowhere", monitor));
    EXPECT_TRUE(info.IsSupportedNetworkPortByMgr(L"IP_10.0.0.5"));
    EXPECT_FALSE(info.IsSupportedNetworkPortByMgr(L"USB001"));

    // Keys: by printer, port or driver; only supported ports answer.
    std::wstring text;
    info.SetPrinterKey(L"a");
    EXPECT_TRUE(info.GetPortName(text));
    EXPECT_EQ(text, L"USB001");
    info.SetPrinterKey(L"b");
    EXPECT_FALSE(info.GetPortName(text)) << "a print server's port is not supported";
    info.SetPortKey(L"LPT1:");
    EXPECT_TRUE(info.GetDriverName(text));
    EXPECT_EQ(text, L"AB-100 Series");
    info.SetDriverKey(L"AB-100 Series");
    EXPECT_TRUE(info.GetPortName(text));
    EXPECT_EQ(text, L"USB001");
    info.SetPrinterKey(std::wstring(300, L'p'));
    EXPECT_FALSE(info.GetDriverName(text));

    // A universal driver is listed only under its own name.
    info.SetTables(
        {printer(L"series", L"USB001", L"Universal AB Series"), printer(L"own", L"USB001", L"Universal AB")},
        {port(L"USB001", Spooler::kUsbMonitor)});
    std::vector<std::wstring> names;
    info.GetPrinterNames(L"Universal AB", names, 50);
    EXPECT_EQ(names, std::vector<std::wstring>{L"own"});
}

TEST(PrinterInfo, AModelsPrintersByItsDriverNames)
{
    Lab lab;
    const std::vector<Spooler::Printer> printers{printer(L"usb", L"USB001", L"AB-100 Series"),
                                                 printer(L"net", L"IP_10.0.0.5", L"AB-100 Series PCL 6"),
                                                 printer(L"wsd", L"WSD-1", L"AB-100 Series PS"),
                                                 printer(L"univ", L"USB001", L"AB-100 universal PS"),
                                                 printer(L"same", L"USB001", L"AB-100"),
                                                 printer(L"other", L"USB001", L"AB-1000 Series"),
                                                 printer(L"lpt", L"LPT2:", L"AB-100 Series XPS")};
    const std::vector<Spooler::Port> ports{
        port(L"USB001", Spooler::kUsbMonitor), port(L"IP_10.0.0.5", Spooler::kTcpMonitor),
        port(L"WSD-1", Spooler::kWsdMonitor), port(L"LPT2:", Spooler::kLocalMonitor)};
    struct Case {
        const char* vendor;
        std::size_t capacity;
        std::vector<std::wstring> names;
    } cases[] = {
        {"MFG=Veltor\nSmMode=0\n[Network]\nNetwork1=TCPMON.DLL\n", 50, {L"usb", L"net", L"same", L"lpt"}},
        {"MFG=Veltor\nSmMode=1\n", 50, {L"usb", L"net", L"wsd", L"same", L"lpt"}},
        {"MFG=Ossin\nSmMode=1\n", 50, {L"usb", L"same", L"lpt"}},
        {"MFG=Veltor\nSmMode=1\n", 2, {L"usb", L"net"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendor);
        lab.write("Oldwatch.dat", std::string("[Vendor]\nPath=P\nClassName=C\n") + c.vendor);
        COldwatchApp app;
        app.SetExecutable(lab.executable());
        ASSERT_TRUE(app.ReadDataFile(plat::fromUtf8((lab.folder() / "Oldwatch.dat").string())));
        PrinterInfoManager info;
        info.SetTables(printers, ports);
        std::vector<std::wstring> names;
        info.GetPrinterNames(L"AB-100", names, c.capacity);
        EXPECT_EQ(names, c.names);
    }
}

TEST(PrinterInfo, AddressesAndTheForegroundRule)
{
    Lab lab;
    plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
        if (name == "both.example") {
            out = {plat::ResolvedAddress::fromNumeric("2001:db8::5"),
                   plat::ResolvedAddress::fromNumeric("10.0.0.5")};
            return 0;
        }
        if (name == "six.example") {
            out = {plat::ResolvedAddress::fromNumeric("2001:db8::6")};
            return 0;
        }
        return EAI_NONAME;
    });
    EXPECT_EQ(PrinterInfoManager::Is_IPv4_IPv6(L"both.example"), 2);
    EXPECT_EQ(PrinterInfoManager::Is_IPv4_IPv6(L"six.example"), 23);
    EXPECT_EQ(PrinterInfoManager::Is_IPv4_IPv6(L"::1"), 23);
    EXPECT_EQ(PrinterInfoManager::Is_IPv4_IPv6(L"10.1.2.3"), 2);
    EXPECT_EQ(PrinterInfoManager::Is_IPv4_IPv6(L"unknown.example"), 0);
    plat::setResolveTestHook({});

    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("byaddress", "socket://10.0.0.5:9100"));
    ASSERT_TRUE(cups.add("byname", "ipp://printer.example/ipp/print"));
    ASSERT_TRUE(cups.add("local", "usb://Veltor/AB-100?serial=S9"));
    usbPort(L"S9", 3);
    PrinterInfoManager info;
    std::wstring address;
    ASSERT_TRUE(info.GetIPAddress(L"byaddress", address)) << "the table holds the TCP/IP ports";
    EXPECT_EQ(address, L"10.0.0.5");
    EXPECT_TRUE(info.GetIPAddressFromReg(address, L"IP_10.0.0.5"));
    ASSERT_TRUE(info.GetIPAddress(L"byname", address));
    EXPECT_EQ(address, L"printer.example");
    EXPECT_FALSE(info.GetIPAddressFromReg(address, L"IP_printer.example")) << "a name is no address";
    EXPECT_FALSE(info.GetIPAddress(L"local", address));
    EXPECT_FALSE(info.GetIPAddress(L"missing", address));

    // Without a window in front (no display here) the manager's message says so.
    lab.write("MgrMLang/Mgr_en.trs",
              "\xFF\xFE" + plat::toUtf16LeBytes(L"[Msg]\r\nFATAL_ERR_TITLE=Screen Print\r\n"
                                                L"OK_BUTTON=OK\r\n"));
    std::vector<std::wstring> shown;
    DialogHook<oldwatch::CMessageDlg>::Set([&](oldwatch::CMessageDlg& d) {
        shown = {d.Caption(), d.Message(), d.Button()};
        return 1;
    });
    EXPECT_FALSE(info.IsForegroundWindow());
    DialogHook<oldwatch::CMessageDlg>::Set({});
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Screen Print", L"", L"OK"}));
}

// The default printer over a private scheduler: the family's drivers by their suffixes (never a
// universal one), the product key's "Default" and its fallbacks.
TEST(DefaultPrinter, TheListAndItsDefault)
{
    Lab lab;
    Family family(lab);
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    usbPort(L"S1", 1);
    ASSERT_TRUE(cups.add("a-usb", "usb://Veltor/AB-100?serial=S1", ppdOf(lab, "AB-100 Series")));
    ASSERT_TRUE(cups.add("b-net", "socket://10.0.0.5", ppdOf(lab, "AB-100 Series PCL 6")));
    ASSERT_TRUE(cups.add("c-ps", "socket://10.0.0.7", ppdOf(lab, "AB-100 Series PS")));
    ASSERT_TRUE(cups.add("d-univ", "socket://10.0.0.8", ppdOf(lab, "Veltor Universal Print Driver")));
    ASSERT_TRUE(cups.add("e-cd", "socket://10.0.0.9", ppdOf(lab, "CD-300 Series")));
    Lab::setDword(owtest::kProductKey + L"\\AB-100", L"NotifyError", 1);
    Lab::setString(owtest::kProductKey + L"\\CD-300X", L"BaseModelName", L"CD-300");
    // The model's data names the network port monitor; its language value's key holds the last model.
    lab.writeOpts(
        "[Language]\nLangRegKey=SOFTWARE\\Veltor\nLangKey=AB-100\n[NetworkPort]\nP1=TCPMON.DLL,,,\n");
    oldwatch::gDataMgr.SetCustomDirectory(owtest::kProductKey, L"AB-100");
    oldwatch::gDataMgr.Initialize();
    oldwatch::CDefPrnNameMgr mgr;
    mgr.SetRegistryKey(owtest::kProductKey);
    mgr.Refresh();
    const std::vector<oldwatch::CDefPrnNameMgr::Entry> entries = mgr.Entries();
    ASSERT_EQ(entries.size(), 4u);

    EXPECT_EQ(entries[0].printer, L"a-usb");
    EXPECT_EQ(entries[0].port, L"USB001");
    EXPECT_EQ(entries[1].driver, L"AB-100 Series PCL 6");
    EXPECT_EQ(entries[1].port, L"IP_10.0.0.5");
    EXPECT_EQ(entries[2].printer, L"c-ps");
    EXPECT_EQ(entries[3].printer, L"e-cd");
    EXPECT_EQ(entries[3].model, L"CD-300X") << "looked up by its base model, listed by its key";
    // "Default" absent: the last printer becomes it and is written.
    EXPECT_EQ(mgr.IsValid(), 1);
    EXPECT_EQ(mgr.GetDefaultPrinterName(), L"e-cd");
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_LOCAL_MACHINE, owtest::kProductKey, L"Default", 255), L"e-cd");

    // A port name as the default, the flag set before: the printer on that port.
    Lab::setString(owtest::kProductKey, L"Default", L"IP_10.0.0.5");
    mgr.Refresh();
    EXPECT_EQ(mgr.GetDefaultPrinterName(), L"b-net");
    EXPECT_EQ(oldwatch::ReadRegString(HKEY_LOCAL_MACHINE, owtest::kProductKey, L"Default", 255), L"b-net");
    EXPECT_EQ(mgr.SetDefaultByModelName(L"cd-300x"), 1);
    EXPECT_EQ(mgr.GetDefaultPrinterName(), L"e-cd");
    EXPECT_EQ(mgr.IsDefaultModel(L"cd-300X"), 1);
    EXPECT_EQ(mgr.SetDefaultByModelName(L"XY-1"), 0);
    mgr.SelectByIndex(mgr.GetSizeOfPrinter());
    EXPECT_EQ(mgr.GetDefaultPrinterName(), L"e-cd") << "no such index";
    EXPECT_EQ(mgr.SetDefaultByPrinterName(L"A-USB"), 0);
    EXPECT_EQ(mgr.SetDefaultByPrinterName(L"a-usb"), 1);
    EXPECT_EQ(mgr.HasPrinterName(L"c-ps"), 1);
    EXPECT_EQ(mgr.GetDefaultPortName(), L"USB001");

    // The family driver written empty, the last printed model unsupported: every printer goes.
    lab.write("Oldwatch.dat",
              "[Vendor]\nMFG=Veltor\nPath=SOFTWARE\\Veltor\nClassName=C\n[Dravon]\nDriverName=\n");
    ASSERT_TRUE(family.app.ReadDataFile(plat::fromUtf8((lab.folder() / "Oldwatch.dat").string())));
    lab.write("ModelList/UnsupportedModelList.txt", "XY-1\r\n  AB-OLD  \r\n");
    Lab::setString(L"SOFTWARE\\Veltor\\AB-100", L"LastPrintModel", L"AB-OLD");
    mgr.LoadUnsupportedModelList();
    mgr.Refresh();
    EXPECT_EQ(mgr.LastPrintModel(), L"AB-OLD");
    EXPECT_EQ(mgr.GetSizeOfPrinter(), 0u);
    EXPECT_EQ(mgr.IsValid(), 0);
    EXPECT_EQ(mgr.GetDefaultPrinterName(), L"");
    EXPECT_TRUE(lab.ended.empty());

    oldwatch::CDefPrnNameMgr noKey;
    noKey.SetRegistryKey(L"SOFTWARE\\Nobody");
    testing::internal::CaptureStderr();
    noKey.Refresh();
    EXPECT_EQ(lab.ended, std::vector<int>{0}) << "the product key is missing";
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Oldwatch: the registry key \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody\" is missing"),
              std::string::npos);
}

// A second thread refreshes while this one reads the default under the one lock.
TEST(DefaultPrinter, ARefreshOnAnotherThread)
{
    Lab lab;
    Family family(lab);
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("a-net", "socket://10.0.0.5", ppdOf(lab, "AB-100 Series PCL 6")));
    Lab::setDword(owtest::kProductKey + L"\\AB-100", L"NotifyError", 1);
    gDefPrnMgr.SetRegistryKey(owtest::kProductKey);
    gDefPrnMgr.Refresh();
    std::atomic<bool> done{false};
    std::thread refresher([&] {
        for (int i = 0; i < 3; ++i)
            gDefPrnMgr.Refresh();
        done = true;
    });
    int reads = 0;
    while (!done) {
        const std::wstring name = gDefPrnMgr.GetDefaultPrinterName();
        EXPECT_TRUE(name.empty() || name == L"a-net");
        ++reads;
    }
    refresher.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(gDefPrnMgr.GetDefaultPrinterName(), L"a-net");
}
