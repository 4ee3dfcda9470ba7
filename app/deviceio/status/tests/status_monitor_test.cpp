// The status monitor against simulated devices: reads, decodes only on change, pauses, silence,
// destruction and the level changes told to the user interface.
#include "gate_clock.h"
#include "status/SnmpStatusReader.h"
#include "status/StatusMonitor.h"

#include "UIManager.h"
#include "common/FileUtil.h"
#include "deviceio/UsbPrintPort.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "uimanager/HtmlView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using statustest::ScopedGateClock;

namespace {

const std::string kFixtures = QVR_DEVSIM_FIXTURES;

// A network device on its own loopback address: its status-monitor document over HTTP and its status
// object from devsim's responder.
struct NetworkDevice {
    explicit NetworkDevice(const std::string& status = "02 00 00 05 00 00 00 00")
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.rawPort = 0;
        o.snmpResponder = true;
        std::string xml =
            "<device model=\"QVR M5521cdn\"><http><path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" "
            "type=\"text/xml\"/></http><snmp><status>" +
            status + "</status></snmp></device>";
        dev = std::make_unique<devsim::Device>(devsim::parseDescription(xml, kFixtures), o);
        dev->start();
    }
    DeviceData record() const
    {
        DeviceData d;
        d.modelname = L"QVR M5521cdn";
        d.ipaddress = plat::fromUtf8(addr.ip());
        d.status = 2;
        return d;
    }
    void setStatus(const std::string& hex)
    {
        devsim::SnmpValue v;
        v.oid = devsim::snmpoid::kStatus;
        v.type = "hex";
        v.value = hex;
        dev->snmpResponder()->set(v);
    }
    int requests() const { return dev->snmpResponder()->requestCount(); }

    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> dev;
};

// The monitor's text for the key.
std::wstring text(StatusMonitor& m, const std::wstring& key)
{
    std::wstring out;
    EXPECT_EQ(m.getDevStatusDesc(key, out), 0);
    return out;
}

// Lets one period pass and waits until the worker sleeps again after its next read.
void period(ScopedGateClock& clock)
{
    clock->allow(StatusMonitor::kPeriodMs);
    ASSERT_TRUE(clock->waitForSleeper());
}

// Waits (20 real seconds at most) until the key's worker has stored a read whose first byte is `first`.
bool decoded(StatusMonitor& m, const std::wstring& key, std::uint8_t first)
{
    for (int i = 0; i < 1000; ++i) {
        std::uint8_t bytes[8] = {};
        if (m.GetStatusBytes(key, bytes) == 0 && bytes[0] == first)
            return true; // the bytes are stored with their decoded texts
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The file the status reader decodes with for a network device.
fs::path documentOf(const std::string& ip)
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM" / (ip + ".xml");
}

} // namespace

TEST(StatusMonitorText, HexTextToBytes)
{
    struct Case {
        const wchar_t* text;
        std::uint8_t bytes[8];
    } cases[] = {
        {L"B0B1", {0xB0, 0xB1, 0, 0, 0, 0, 0, 0}},
        {L"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {L"0200000500000000FFFF", {0x02, 0, 0, 0x05, 0, 0, 0, 0}},
        {L"zz1a7", {0x00, 0x10, 0x70, 0, 0, 0, 0, 0}}, // foreign and lower-case digits count as 0
    };
    for (const Case& c : cases) {
        std::uint8_t out[8];
        SnmpStatusReader::HexTextToBytes(c.text, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(c.bytes, c.bytes + 8))
            << plat::toUtf8(c.text);
    }
}

TEST(StatusMonitorKeys, KeyAndUnknownKeys)
{
    DeviceData d;
    d.modelname = L"M";
    d.ipaddress = L"10.0.0.1";
    d.ipv6absoluteaddr = L"fd00::1";
    d.portname = L"USB001";
    std::wstring key;
    EXPECT_TRUE(StatusMonitor::GetDeviceKey(d, key));
    EXPECT_EQ(key, L"M_10.0.0.1");
    d.isipv6 = 1;
    StatusMonitor::GetDeviceKey(d, key);
    EXPECT_EQ(key, L"M_fd00::1");
    d.isusb = 1;
    StatusMonitor::GetDeviceKey(d, key);
    EXPECT_EQ(key, L"M_USB001");

    StatusMonitor m(nullptr);
    std::wstring out = L"untouched";
    std::uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(m.getDevStatusDesc(L"M_USB001", out), StatusMonitor::kFail);
    EXPECT_EQ(m.GetStatusBytes(L"M_USB001", bytes), StatusMonitor::kFail);
    EXPECT_EQ(m.startMonitor(L"M_USB001"), StatusMonitor::kFail);
    EXPECT_EQ(m.stopMonitor(L"M_USB001"), StatusMonitor::kFail);
    EXPECT_EQ(out, L"untouched");
    EXPECT_EQ(bytes[0], 9);
    m.startMonitor(d, key);
    EXPECT_EQ(m.stopMonitor(key), StatusMonitor::kFail); // no thread yet
    EXPECT_EQ(text(m, key), L":");
}

TEST(StatusMonitorNetwork, DecodesChangesOnlyAndReadsShortReplies)
{
    NetworkDevice dev;
    StatusMonitor m(nullptr);
    ScopedGateClock clock; // opened before the monitor joins its worker
    std::wstring key;
    m.startMonitor(dev.record(), key);
    ASSERT_EQ(m.startMonitor(key), 0);
    ASSERT_TRUE(clock->waitForSleeper());
    EXPECT_EQ(text(m, key), L"Warning:Toner low (Black)");

    // Unchanged bytes are not decoded again: a changed document does not show.
    fs::path doc = documentOf(dev.addr.ip());
    ASSERT_TRUE(fs::exists(doc));
    std::ifstream in(doc);
    std::string body((std::istreambuf_iterator<char>(in)), {});
    in.close();
    body.replace(body.find("Toner low (Black)"), 17, "Toner LOW (Black)");
    body.replace(body.find("Add paper to the MP Tray"), 24, "Add PAPER to the MP Tray");
    std::ofstream(doc, std::ios::trunc) << body;
    period(clock);
    EXPECT_EQ(text(m, key), L"Warning:Toner low (Black)");

    // New bytes are: the device's new status decodes through the changed document.
    dev.setStatus("02 00 00 06 00 00 00 00");
    period(clock);
    EXPECT_EQ(text(m, key), L"Warning:Add PAPER to the MP Tray");

    // Four hexadecimal digits give two bytes and six zero bytes.
    dev.setStatus("B0 B1");
    period(clock);
    std::uint8_t bytes[8];
    ASSERT_EQ(m.GetStatusBytes(key, bytes), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8),
              (std::vector<std::uint8_t>{0xB0, 0xB1, 0, 0, 0, 0, 0, 0}));
}

// A worker reads through one SNMP manager throughout: every read leaves from the same socket.
TEST(StatusMonitorNetwork, ReadsOfAWorkerLeaveFromOneSocket)
{
    NetworkDevice dev;
    StatusMonitor m(nullptr);
    ScopedGateClock clock;
    std::wstring key;
    m.startMonitor(dev.record(), key);
    ASSERT_EQ(m.startMonitor(key), 0);
    ASSERT_TRUE(clock->waitForSleeper());
    // The first read's decode asks the device through managers of its own too.
    const int requests = dev.requests();
    const int senders = dev.dev->snmpResponder()->senderPorts();
    for (int i = 0; i < 3; ++i)
        period(clock);
    EXPECT_EQ(dev.requests(), requests + 3);
    EXPECT_EQ(dev.dev->snmpResponder()->senderPorts(), senders);
}

TEST(StatusMonitorNetwork, SilentDeviceIsNotAvailableOnceAndPausesNest)
{
    NetworkDevice dev("00 00 00 00 00 00 00 00");
    StatusMonitor m(nullptr);
    ScopedGateClock clock;
    std::wstring key;
    m.startMonitor(dev.record(), key);
    m.startMonitor(key);
    ASSERT_TRUE(clock->waitForSleeper());
    // Eight zero bytes of a first read are decoded: no level bit, the document's own entry.
    EXPECT_EQ(text(m, key), L"Error:Ready");

    // A device that stops answering is not an all-zero status: it reads as no status at all.
    dev.dev->snmpResponder()->dropNext(1000);
    period(clock);
    EXPECT_EQ(text(m, key), L"Error:Network Printer status is not available");
    dev.dev->snmpResponder()->dropNext(0);
    dev.setStatus("01 00 00 01 00 00 00 00");
    period(clock);
    EXPECT_EQ(text(m, key), L"Info:Sleep mode");

    // Two pauses are undone by one start.
    EXPECT_EQ(m.stopMonitor(key), 0);
    EXPECT_EQ(m.stopMonitor(key), 0);
    clock->allow(StatusMonitor::kPeriodMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int paused = dev.requests();
    dev.setStatus("02 00 00 06 00 00 00 00");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(dev.requests(), paused);
    EXPECT_EQ(text(m, key), L"Info:Sleep mode");
    EXPECT_EQ(m.startMonitor(key), 0);
    ASSERT_TRUE(clock->waitForSleeper());
    EXPECT_GT(dev.requests(), paused);
    EXPECT_EQ(text(m, key), L"Warning:Add paper to the MP Tray");
}

TEST(StatusMonitorNetwork, DestructionWaitsForTheSleepingWorker)
{
    ScopedGateClock clock;
    NetworkDevice dev;
    auto m = std::make_unique<StatusMonitor>(nullptr);
    std::wstring key;
    m->startMonitor(dev.record(), key);
    m->startMonitor(key);
    ASSERT_TRUE(clock->waitForSleeper());
    std::atomic<bool> destroyed{false};
    std::thread t([&] {
        m.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(destroyed.load()); // the worker still sleeps
    clock->allow(250);
    t.join();
    EXPECT_TRUE(destroyed.load());
    const int after = dev.requests();
    clock->open();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(dev.requests(), after);
}

namespace {

// A main page that records the script calls it gets.
struct RecordingView : IHtmlView {
    ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result) override
    {
        (void)result;
        std::wstring arg = params && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR
                               ? params->rgvarg[0].bstrVal.str()
                               : L"?";
        calls.push_back(method + L"(" + arg + L")");
        return ScriptCall::Done;
    }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    std::vector<std::wstring> calls;
};

} // namespace

TEST(StatusMonitorNetwork, LevelChangesAreToldOncePerDevice)
{
    NetworkDevice a, b;
    UIManager ui;
    ASSERT_EQ(ui.EnterUIMode(2), 0);
    RecordingView view;
    ui.RegisterHtmlView(&view);
    StatusMonitor m(&ui);
    statustest::ScopedRoundClock clock(StatusMonitor::kPeriodMs); // a period per worker and round
    std::wstring ka, kb;
    m.startMonitor(a.record(), ka);
    m.startMonitor(b.record(), kb);
    m.startMonitor(ka);
    ASSERT_TRUE(clock->waitIdle(1));
    m.startMonitor(kb);
    ASSERT_TRUE(decoded(m, kb, 0x02));
    text(m, ka);
    text(m, ka);
    text(m, kb); // the other device's first level is its own change
    text(m, ka);
    EXPECT_EQ(view.calls,
              (std::vector<std::wstring>{L"refreshDeviceStatus(warning)", L"refreshDeviceStatus(warning)"}));
    a.setStatus("01 00 00 01 00 00 00 00");
    clock->nextRound(); // one period of each worker
    ASSERT_TRUE(decoded(m, ka, 0x01));
    text(m, ka);
    text(m, ka);
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[2], L"refreshDeviceStatus(ready)");
}

TEST(StatusMonitorUsb, PortNameFindsTheNumberedPort)
{
    qvrtest::LoopbackAddress addr;
    devsim::Description d = devsim::parseDescription(
        "<device model=\"QVR M5521cdn\"><usb vendor=\"0x1A2B\" product=\"0x3C4D\">"
        "<vendor code=\"0x02\" reply=\"02 00 00 05 00 00 00 00\"/><chunked code=\"0x0D\" file=\"sm.xml\"/>"
        "</usb></device>",
        kFixtures);
    devsim::Options o = devsim::Options::at(addr.ip());
    o.httpPort = 0;
    o.rawPort = 0;
    o.usbSocket = qvrtest::currentHome().tmp() / "status.usb";
    devsim::Device dev(d, o);
    dev.start();
    ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    for (const wchar_t* name : {L"usb001", L"USB1", L"USB002"}) {
        std::unique_ptr<UsbPrintPort::InterfaceDetail> detail;
        EXPECT_EQ(UsbPrintPort::FindInterfacePath(name, detail), UsbPrintPort::kNoMoreItems)
            << plat::toUtf8(name);
    }
    std::unique_ptr<UsbPrintPort::InterfaceDetail> detail;
    ASSERT_EQ(UsbPrintPort::FindInterfacePath(L"USB001", detail), UsbPrintPort::kOk);
    EXPECT_EQ(detail->port.vendorId, 0x1A2B);

    DeviceData rec;
    rec.isusb = 1;
    rec.portname = L"USB1";
    DeviceStatusBytes status{};
    EXPECT_FALSE(StatusMonitor::ReadStatus(rec, L"", status));
    rec.portname = L"USB001";
    ASSERT_TRUE(StatusMonitor::ReadStatus(rec, L"", status));
    EXPECT_EQ(status[0], 0x02);
    EXPECT_EQ(status[3], 0x05);
    dev.setUsbStatus(devsim::fromHex("04 20 00 00 00 00 00 00"));
    ASSERT_TRUE(StatusMonitor::ReadStatus(rec, L"", status));
    EXPECT_EQ(status[0], 0x04);
    ::unsetenv("QVR_USB_BACKEND");
}
