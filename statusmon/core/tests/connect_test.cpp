// Connection and polling against simulated devices: a network printer on 127.0.0.N over SNMP and
// HTTP (job tables scripted in turn), an IPv6 queue of a private cupsd with a held job, USB
// printers through the loopback backend (asleep, woken or not), and the re-poll's document.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "EngineLab.h"
#include "JobLab.h"
#include "UsbLab.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/resolve.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"
#include "statusmon/IPv4NetworkPrinterPort.h"
#include "statusmon/USBPrinterPort.h"

using enginelab::Lab;

using joblab::HostHook;
using joblab::jobTable;

namespace {

constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.236.11.5.1.1.1.26.0";
constexpr const char* kExtDeviceIdOid = "1.3.6.1.4.1.236.11.5.11.53.33.4.1.2.1.1";

// A network device answering the community on the address: status Ready, the fixture document,
// HTTP answers in turn.
std::unique_ptr<devsim::Device> networkDevice(const std::string& ip, const std::string& community = "public",
                                              const std::string& answers = {})
{
    const std::string xml = "<device model=\"QL-100\"><snmp community=\"" + community +
                            "\"><status>00 00 01 00 40 20 10 00</status>"
                            "<value oid=\"" +
                            kDeviceIdOid +
                            "\" type=\"string\" value=\"MFG:Calder;MDL:QL-100;\"/>"
                            "<value oid=\"" +
                            kExtDeviceIdOid +
                            "\" type=\"string\" value=\"EXT:1;\"/></snmp><http>"
                            "<path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" type=\"text/xml\">" +
                            answers + "</path></http></device>";
    devsim::Options o = devsim::Options::at(ip);
    o.rawPort = 0;
    o.snmpResponder = true;
    auto dev = std::make_unique<devsim::Device>(devsim::parseDescription(xml, BRISEL_FIXTURES), o);
    dev->start();
    return dev;
}

// The record of a network printer.
ModelInfo network(const std::string& ip, const std::string& queue = {})
{
    ModelInfo info;
    info.szPrinterName = plat::fromUtf8(queue);
    info.szModelName = L"QL-100";
    info.byPortKind = 0;
    info.szAddress = plat::fromUtf8(ip);
    info.szNation = L"EN";
    info.szPortName = L"IP_" + info.szAddress;
    return info;
}

// The record of a USB printer on USB001, queue "usb1".
ModelInfo usb()
{
    ModelInfo info;
    info.szPrinterName = L"usb1";
    info.szModelName = L"QL-100";
    info.byPortKind = 1;
    info.szNation = L"EN";
    info.szPortName = L"USB001";
    return info;
}

// The <usb> element of a printer with the fixture document, status Ready and an empty job table.
std::string usbPrinter(const std::string& more = {}, const std::string& document = "sm.xml")
{
    return "deviceid=\"MFG:Calder;MDL:QL-100;EXT:1;\">"
           "<vendor code=\"0x02\" reply=\"01 00 01 00 40 20 10 00\"/>"
           "<vendor code=\"0x05\" reply=\"00 00 00 00 00\"/>"
           "<chunked code=\"0x0D\" file=\"" +
           document + "\"/>" + more;
}

// devsim's default network device on the address, its SNMP from the responder.
std::unique_ptr<devsim::Device> defaultDevice(const std::string& ip)
{
    devsim::Options o = devsim::Options::at(ip);
    o.rawPort = 0;
    o.snmpResponder = true;
    auto dev = std::make_unique<devsim::Device>(
        devsim::loadDescription(std::filesystem::path(QVR_DEVSIM_FIXTURES) / "default.xml"), o);
    dev->start();
    return dev;
}

// Waits until the job of the queue is held.
bool waitHeld(const char* queue, int job)
{
    for (int i = 0; i < 100; ++i) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ACTIVE);
        bool held = false;
        for (int k = 0; k < n; ++k)
            held = held || (jobs[k].id == job && jobs[k].state == IPP_JSTATE_HELD);
        cupsFreeJobs(n, jobs);
        if (held)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

// The first poll decodes the document and the job table; the job polls follow the job through
// preparing, printing and its cancellation, whose indication stays until the monitor resets it.
TEST(PortPolling, NetworkPrinterAndItsJob)
{
    HostHook hook;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    qvrtest::LoopbackAddress addr;
    ASSERT_TRUE(cups.add("net4", "socket://" + addr.ip() + ":9100"));
    auto dev = networkDevice(addr.ip());
    // The table is set before each poll: the SNMP library may send a request once per interface.
    dev->snmpResponder()->set(jobTable(7, 8));
    Lab lab;
    SMFactory engine;
    const ModelInfo info = network(addr.ip(), "net4");
    ASSERT_EQ(engine.ConnectPort(info), 1);
    EXPECT_NE(engine.GetIPv4PrinterPort(), nullptr);
    EXPECT_EQ(engine.GetNetworkType(), 4);
    EXPECT_EQ(engine.GetCommunity(), L"public");
    EXPECT_EQ(engine.GetDeviceID(), L"MFG:Calder;MDL:QL-100;");
    EXPECT_EQ(engine.GetStatusText(), L"Ready");
    EXPECT_EQ(engine.GetLocalizedStatus(), L"Ready");
    EXPECT_EQ(engine.GetStatusClass(), 0);
    EXPECT_EQ(std::vector<int>(engine.GetTonerLevels(), engine.GetTonerLevels() + 8),
              (std::vector<int>{0x40, 0x20, 0x10, 0, 0, 0, 0, 0}));
    EXPECT_EQ(engine.GetIsPreparing(), 1);
    EXPECT_EQ(engine.GetIsPrinting(), 0);
    EXPECT_EQ(engine.GetIsSpoolerPending(), 0);
    const std::wstring received = engine.GetReceivedXml();
    EXPECT_TRUE(NarrowFileExists(received));

    dev->snmpResponder()->set(jobTable(7, 1));
    ASSERT_EQ(engine.StartJobMonitoring(info), 1);
    EXPECT_EQ(engine.GetIsPreparing(), 0);
    EXPECT_EQ(engine.GetIsPrinting(), 1);
    EXPECT_EQ(engine.GetIsCompleted(), 0);
    dev->snmpResponder()->set(jobTable(7, 3));
    ASSERT_EQ(engine.StartJobMonitoring(info), 1);
    EXPECT_EQ(engine.GetIsPrinting(), 0);
    EXPECT_EQ(engine.GetIsCompleted(), 1);
    EXPECT_EQ(engine.GetIsCancel(), 1);
    ASSERT_EQ(engine.StartJobMonitoring(info), 1);
    EXPECT_EQ(engine.GetIsCompleted(), 1);
    EXPECT_EQ(engine.GetIsCancel(), 1) << "kept until the job thread resets it";
    EXPECT_EQ(engine.GetRefreshed(), 1);

    // Without a port of the record's kind nothing is polled.
    SMFactory fresh;
    EXPECT_EQ(fresh.StartJobMonitoring(info), 0);
    EXPECT_EQ(fresh.RefreshPortStatus(info), 0);
}

// A community set before is used unchanged: the device answers only that one.
TEST(PortPolling, PresetCommunityAndAnUnresolvableAddress)
{
    HostHook hook;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    qvrtest::LoopbackAddress addr;
    auto dev = networkDevice(addr.ip(), "lab-ro");
    Lab lab;
    SMFactory engine;
    engine.SetCommunity(L"lab-ro");
    ASSERT_EQ(engine.ConnectPort(network(addr.ip())), 1);
    EXPECT_EQ(engine.GetCommunity(), L"lab-ro");
    EXPECT_EQ(engine.GetStatusText(), L"Ready");

    SMFactory nowhere;
    nowhere.SetCommunity(L"lab-ro");
    EXPECT_EQ(nowhere.ConnectPort(network("printer.invalid")), 0);
    EXPECT_EQ(nowhere.GetCommunity(), L"public");
    EXPECT_EQ(nowhere.GetIPv4PrinterPort(), nullptr);
    EXPECT_EQ(nowhere.GetIPv6PrinterPort(), nullptr);
    EXPECT_EQ(nowhere.GetNetworkType(), 0);
}

// An IPv6 queue holding a job fails at once, without asking the device.
TEST(PortPolling, IPv6QueueWithAHeldJob)
{
    HostHook hook;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("net6", "socket://[::1]:9100"));
    cups_option_t* hold = nullptr;
    const int n = cupsAddOption("job-hold-until", "indefinite", 0, &hold);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, "net6", "doc", n, hold);
    cupsFreeOptions(n, hold);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    cupsStartDocument(CUPS_HTTP_DEFAULT, "net6", job, "doc", CUPS_FORMAT_RAW, 1);
    cupsWriteRequestData(CUPS_HTTP_DEFAULT, "x\n", 2);
    cupsFinishDocument(CUPS_HTTP_DEFAULT, "net6");
    ASSERT_TRUE(waitHeld("net6", job)) << cups.log();
    Lab lab;
    SMFactory engine;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.ConnectPort(network("::1", "net6")), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(engine.GetNetworkType(), 6);
    EXPECT_EQ(engine.GetIsDisconnected(), 1);
    EXPECT_EQ(engine.GetIsSpoolerPending(), 0) << "left as it was";
    EXPECT_EQ(engine.GetDeviceID(), L"");
}

// The re-poll fetches the document again: a network printer that no longer serves it fails.
TEST(PortPolling, NetworkRepollNeedsTheDocument)
{
    HostHook hook;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    qvrtest::LoopbackAddress addr;
    auto dev =
        networkDevice(addr.ip(), "public", "<answer status=\"200\"/><answer status=\"404\" body=\"gone\"/>");
    Lab lab;
    SMFactory engine;
    const ModelInfo info = network(addr.ip());
    ASSERT_EQ(engine.ConnectPort(info), 1);
    EXPECT_EQ(engine.RefreshPortStatus(info), 0);
    EXPECT_EQ(engine.StartJobMonitoring(info), 1) << "the job poll fetches no document";
}

// A sleeping USB printer is woken before its port is made; the first poll reads the trays by the
// document's sizes and tray order; a re-poll whose document fails goes on with the one read before.
TEST(PortPolling, UsbPrinterWokenTraysAndRepoll)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("usb1", "socket://127.0.0.1:9"));
    UsbLab usbs;
    devsim::Device& dev =
        usbs.add(usbPrinter("<vendor code=\"0x0A\" value=\"0x0005\" reply=\"00 64 00 32 00 FA "
                            "00 00 01 F4 01 F4 00 FA 00 7D 00 10 00 08\"/>"
                            "<vendor code=\"0x0A\" value=\"0x0000\" reply=\"09 00 02 00 03 00 00 "
                            "00\"/>"
                            "<vendor code=\"0x0A\" value=\"0x0001\" reply=\"0B 00 09 00 00 00 00 "
                            "00\"/><sleep wake-ms=\"1200\"/>"),
                 1, "S1", BRISEL_FIXTURES);
    Lab lab;
    SMFactory engine;
    const ModelInfo info = usb();
    ASSERT_EQ(engine.ConnectPort(info), 1);
    ASSERT_NE(engine.GetUSBPrinterPort(), nullptr);
    EXPECT_EQ(engine.GetPwrnapMode(), 0);
    EXPECT_EQ(engine.GetStatusText(), L"Ready");
    EXPECT_EQ(engine.GetStatusClass(), 1);
    EXPECT_EQ(engine.GetDeviceID(), L"MFG:Calder;MDL:QL-100;EXT:1;");
    bool woken = false;
    for (const devsim::UsbRecord& r : dev.records().usb())
        woken = woken ||
                (r.kind == devsim::UsbRecord::Kind::Vendor && static_cast<std::uint8_t>(r.data[0]) == 0x99);
    EXPECT_TRUE(woken);

    // Five trays: part 1 puts the second size into the last slot, part 2 fills slots 2 and 3.
    const auto& trays = engine.GetTrays();
    const std::vector<std::pair<std::wstring, std::wstring>> want = {{L"A4", L"Tray 1"},
                                                                     {L"Legal", L"Tray 2"},
                                                                     {L"A5", L"Tray 3"},
                                                                     {L"A4", L"Tray 4"},
                                                                     {L"Letter", L"MP Tray"}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(trays[i].szPaperSize, want[i].first) << i;
        EXPECT_EQ(trays[i].szTrayName, want[i].second) << i;
    }
    EXPECT_EQ(std::make_pair(trays[0].nCapacity, trays[0].nLevel), std::make_pair(100, 50));

    // A document the device no longer gives: the USB re-poll decodes the one read before.
    dev.setUsbVendorReply(0x0D, 0x0000, std::string("\x00\x00\x7F\xFF\xFF\xFF\x00\x00", 8));
    dev.setUsbStatus(std::string("\x04\x00\x02\x00\x40\x20\x10\x00", 8));
    ASSERT_EQ(engine.RefreshPortStatus(info), 1);
    EXPECT_EQ(engine.GetStatusText(), L"PaperJam");
    EXPECT_EQ(engine.GetStatusClass(), 4);
    ASSERT_EQ(engine.StartJobMonitoring(info), 1);
    EXPECT_EQ(engine.GetIsNoJob(), 1);
}

// A printer that stays asleep gets no port; eight trays in the document give six rows.
TEST(PortPolling, UsbPrinterThatSleepsOnAndEightTrays)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("usb1", "socket://127.0.0.1:9"));
    {
        UsbLab usbs;
        usbs.add(usbPrinter("<sleep wake-ms=\"60000\"/>"), 1, "S1", BRISEL_FIXTURES);
        Lab lab;
        SMFactory engine;
        EXPECT_EQ(engine.ConnectPort(usb()), 0);
        EXPECT_EQ(engine.GetUSBPrinterPort(), nullptr);
    }
    std::string doc;
    {
        std::ifstream in(std::filesystem::path(BRISEL_FIXTURES) / "sm.xml");
        doc.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string trays = "<TrayName>";
    for (int i = 1; i <= 8; ++i)
        trays += "<T" + std::to_string(i) + " NAME=\"Tray " + std::to_string(i) + "\"/>";
    doc.replace(doc.find("<TrayName>"), doc.find("</TrayName>") - doc.find("<TrayName>"), trays);
    const std::filesystem::path eight = qvrtest::currentHome().tmp() / "eight.xml";
    std::ofstream(eight) << doc;
    UsbLab usbs;
    usbs.add(usbPrinter("<vendor code=\"0x0A\" value=\"0x0000\" reply=\"09 00 02 00 03 00 00 00\"/>"
                        "<vendor code=\"0x0A\" value=\"0x0001\" reply=\"0B 00 09 00 00 00 00 00\"/>",
                        eight.string()),
             1, "S2");
    Lab lab;
    SMFactory engine;
    ASSERT_EQ(engine.ConnectPort(usb()), 1);
    EXPECT_EQ(engine.GetTrayCount(), 8);
    const auto& rows = engine.GetTrays();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].szTrayName, L"Tray " + std::to_wstring(i + 1)) << i;
    EXPECT_EQ(rows[0].szPaperSize, L"A4");
    EXPECT_EQ(rows[1].szPaperSize, L"Legal");
    EXPECT_EQ(rows[5].szPaperSize, L"A5") << "the sixth row, slot n - 3 of part 2";
}

// A printer whose status is the document's cable-off entry fails the connection although its port
// answered; its serial number "NOTSPPRT" is none, another one is given.
TEST(PortPolling, UsbCableOffAndTheSerialNumber)
{
    qvrtest::ScopedFakeClock clock;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("usb1", "socket://127.0.0.1:9"));
    UsbLab usbs;
    devsim::Device& dev =
        usbs.add(usbPrinter("<vendor code=\"0xE0\" value=\"0x0100\" reply=\"41 4D 50 56\"/>"
                            "<vendor code=\"0x49\" value=\"1\" reply=\"4E 4F 54 53 50 50 52 54 00\"/>"),
                 1, "S1", BRISEL_FIXTURES);
    dev.setUsbStatus(std::string("\x00\x0F\x0F\x00\x40\x20\x10\x00", 8));
    Lab lab;
    SMFactory engine;
    EXPECT_EQ(engine.ConnectPort(usb()), 0);
    ASSERT_NE(engine.GetUSBPrinterPort(), nullptr);
    EXPECT_EQ(engine.GetStatusText(), L"");

    std::wstring serial = L"x";
    EXPECT_EQ(engine.GetSerialNumber(serial), 0);
    EXPECT_EQ(serial, L"");
    dev.setUsbVendorReply(0x49, 1, std::string("SN-007\0", 7));
    EXPECT_EQ(engine.GetSerialNumber(serial), 1);
    EXPECT_EQ(serial, L"SN-007");
}

// The simulated device as scripts/run starts it, its own document and all: each change of state the
// job polls read while the printer stays connected gives the new state's text at that poll.
TEST(PortPolling, EachChangeOfStateAtTheNextPoll)
{
    HostHook hook;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    qvrtest::LoopbackAddress addr;
    const std::unique_ptr<devsim::Device> device = defaultDevice(addr.ip());
    devsim::Device& dev = *device;
    Lab lab;
    SMFactory engine;
    const ModelInfo info = network(addr.ip());
    ASSERT_EQ(engine.ConnectPort(info), 1);
    EXPECT_EQ(engine.GetLocalizedStatus(), L"Toner low (Yellow)");
    const struct {
        const char* bytes;
        const wchar_t* text;
        int statusClass;
    } polls[] = {{"01 00 00 00 50 37 1E 05", L"Ready", 1},
                 {"04 20 00 00 50 37 1E 05", L"Front cover open", 4},
                 {"02 00 00 05 04 37 1E 05", L"Toner low (Black)", 2},
                 {"01 00 00 00 50 37 1E 05", L"Ready", 1}};
    for (const auto& poll : polls) {
        dev.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", poll.bytes});
        ASSERT_EQ(engine.StartJobMonitoring(info), 1) << poll.bytes;
        EXPECT_EQ(engine.GetLocalizedStatus(), poll.text) << poll.bytes;
        EXPECT_EQ(engine.GetStatusClass(), poll.statusClass) << poll.bytes;
    }
}

// A status the document has no entry for, or an answer shorter than a status, reads "The printer
// status is not available." at the first connection and at every poll, never the last status read.
TEST(PortPolling, AStatusWithoutAnEntryOrTooShortIsNotAvailable)
{
    HostHook hook;
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    qvrtest::LoopbackAddress addr;
    const std::unique_ptr<devsim::Device> device = defaultDevice(addr.ip());
    devsim::Device& dev = *device;
    Lab lab;
    lab.write("Brisel.trs", "[EN]\nThe printer status is not available.=The printer status is not available.\n");
    SMFactory engine;
    ASSERT_EQ(engine.SetLocalizedStringToControl(L"EN"), 1);
    const ModelInfo info = network(addr.ip());
    const std::wstring none = L"The printer status is not available.";
    dev.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", "10 77 66 55 50 37 1E 05"});
    ASSERT_EQ(engine.ConnectPort(info), 1);
    EXPECT_EQ(engine.GetLocalizedStatus(), none) << "at the first connection";
    const struct {
        const char* bytes;
        const wchar_t* text;
    } polls[] = {{"01 00 00 00 50 37 1E 05", L"Ready"},
                 {"10 77 66 55 50 37 1E 05", none.c_str()},
                 {"01 00 00 00 50 37 1E 05", L"Ready"},
                 {"01", none.c_str()},
                 {"04 20 00 00 50 37 1E", none.c_str()},
                 {"04 20 00 00 50 37 1E 05", L"Front cover open"}};
    for (const auto& poll : polls) {
        dev.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", poll.bytes});
        ASSERT_EQ(engine.StartJobMonitoring(info), 1) << poll.bytes;
        EXPECT_EQ(engine.GetLocalizedStatus(), poll.text) << poll.bytes;
    }
    // The re-poll of a connected window decodes with the document again.
    dev.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", "01"});
    ASSERT_EQ(engine.RefreshPortStatus(info), 1);
    EXPECT_EQ(engine.GetLocalizedStatus(), none) << "the re-poll";
}
