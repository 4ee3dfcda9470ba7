// The screen-print polling against simulated USB printers: which devices are asked, what their
// answers start, the program's "no active window" end, a device unplugged, and a locked session.
#include "CScrPrt.h"
#include "JobLab.h"

#include "devsim/device.h"
#include "qvrtest/login1stub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using oldwatch::CScrPrt;
using owtest::JobLab;
using owtest::Lab;

namespace {

// A simulated USB printer of the model AB-100 with its serial number; `ext` puts "EXT" in its
// identification.
struct SimUsb {
    SimUsb(const std::string& serial, bool ext)
    {
        devsim::Description d;
        d.model = "AB-100";
        d.usb.serial = serial;
        d.usb.deviceId = std::string("MFG:Veltor;MDL:AB-100 Series;") + (ext ? "CMD:PCL,EXT;" : "CMD:PCL;");
        d.usb.vendor[(0xE0u << 16) | 0x0100] = "PJL SCR FAX";
        d.usb.vendor[(0x23u << 16) | 0x0100] = std::string(8, '\0');
        devsim::Options o;
        o.httpPort = 0;
        o.rawPort = 0;
        o.faxPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / ("usb-" + serial + ".sock");
        socket = o.usbSocket.string();
        device = std::make_unique<devsim::Device>(d, o);
        device->start();
    }
    // The screen-print requests it took.
    std::size_t requests() const
    {
        std::size_t n = 0;
        for (const devsim::UsbRecord& r : device->records().usb())
            if (r.kind == devsim::UsbRecord::Kind::Vendor && !r.data.empty() &&
                static_cast<unsigned char>(r.data[0]) == 0x23)
                ++n;
        return n;
    }
    void answer(char byte7) { device->setUsbVendorReply(0x23, 0x0100, std::string(7, '\0') + byte7); }

    std::string socket;
    std::unique_ptr<devsim::Device> device;
};

// Two printers (only the first can ask), the queue u-usb on the first's port, the model's keys of
// the status panel with the screen-print program beside its option program.
struct PollLab {
    PollLab() : capable("S1", true), plain("S2", false)
    {
        ::setenv("QVR_USB_BACKEND", ("loopback:" + capable.socket + ";" + plain.socket).c_str(), 1);
        Lab::setDword(L"SOFTWARE\\VELTOR\\AB-100", L"x", 1);
        const std::wstring option = plat::fromUtf8((j.lab.folder() / "panel" / "SMOption.exe").string());
        j.program(L"panel/Grablet.exe");
        Lab::setString(L"SOFTWARE\\Vistrel\\Veltor\\AB-100", L"SMOptionPath", option);
    }
    ~PollLab() { ::unsetenv("QVR_USB_BACKEND"); }
    // The devices listed, the queue on the capable one's port, the printer table read.
    bool ready()
    {
        poll.UpdateDeviceList();
        if (!j.ok ||
            !j.cups.add("u-usb", "usb://Veltor/AB-100?serial=S1", owtest::ppdOf(j.lab, "AB-100 Series")))
            return false;
        return oldwatch::gDefPrnMgr.PrinterInfo().FindPrinters();
    }
    std::size_t grablets() const
    {
        std::size_t n = 0;
        for (const auto& s : j.starts())
            n += s.program == "Grablet.exe";
        return n;
    }

    JobLab j;
    SimUsb capable;
    SimUsb plain;
    CScrPrt poll;
};

} // namespace

TEST(ScreenPrint, RequestsOfTheUsbPrinters)
{
    PollLab p;
    ASSERT_TRUE(p.ready()) << p.j.cups.log();
    const std::vector<CScrPrt::Device> devices = p.poll.Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_TRUE(devices[0].screenPrint);
    EXPECT_NE(devices[0].deviceId.find(L"EXT"), std::wstring::npos);
    EXPECT_FALSE(devices[1].screenPrint) << "no EXT";
    // A device that goes and comes again: its record dropped, then added once more.
    p.poll.DeviceRemoved(L"USB002");
    EXPECT_EQ(p.poll.Devices().size(), 1u);
    p.poll.DeviceArrived(L"USB002");
    p.poll.DeviceArrived(L"USB002");
    ASSERT_EQ(p.poll.Devices().size(), 2u);
    EXPECT_EQ(p.poll.Devices()[1].port, 2u);

    // No request: nothing; the device without EXT is never asked.
    p.poll.PollOnce();
    EXPECT_EQ(p.capable.requests(), 1u);
    EXPECT_EQ(p.plain.requests(), 0u);
    EXPECT_EQ(p.grablets(), 0u);

    // The whole screen: the program with the queue's name.
    p.capable.answer(1);
    p.poll.PollOnce();
    ASSERT_EQ(p.j.launches.waitFor(1).size(), 1u);
    EXPECT_EQ(p.j.starts()[0].program, "Grablet.exe");
    EXPECT_EQ(p.j.starts()[0].args, (std::vector<std::string>{"-screen", "-printer=u-usb"}));
    EXPECT_TRUE(p.j.messages.empty());

    // The program finds no active window (its code 23): the manager's message.
    ::setenv("QVR_LAUNCH_EXIT_CODE", "23", 1);
    p.poll.PollOnce();
    ::unsetenv("QVR_LAUNCH_EXIT_CODE");
    EXPECT_EQ(p.j.messages, std::vector<std::string>{"No active window"});

    // A port without a queue of the model: both messages, in order.
    p.j.messages.clear();
    p.poll.ExecScrPrtFunc(L"AB-100", L"USB009", 1);
    EXPECT_EQ(p.j.messages, (std::vector<std::string>{"No driver", "No USB printer"}));

    // Unplugged: the pass goes on without it; the removal drops its record.
    const std::string capableSocket = p.capable.socket;
    p.capable.device.reset();
    ::setenv("QVR_USB_BACKEND", ("loopback:" + p.plain.socket).c_str(), 1);
    const std::size_t before = p.grablets();
    p.poll.PollOnce();
    EXPECT_EQ(p.grablets(), before);
    p.poll.DeviceRemoved(L"USB001");
    ASSERT_EQ(p.poll.Devices().size(), 1u);
    EXPECT_FALSE(p.poll.Devices()[0].screenPrint);
}

// The polling thread asks nothing while the session is locked.
TEST(ScreenPrint, ALockedSessionIsNotPolled)
{
    PollLab p;
    ASSERT_TRUE(p.ready()) << p.j.cups.log();
    qvrtest::Login1Stub login;
    ASSERT_TRUE(login.started()) << login.error();
    login.addSession("c1", static_cast<std::uint32_t>(::getpid()));
    login.setActiveSession("c1");
    login.setLocked("c1", true);
    CScrPrt thread;
    ASSERT_TRUE(thread.StartPolling());
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(p.capable.requests(), 0u);
    login.setLocked("c1", false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (p.capable.requests() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(p.capable.requests(), 1u) << "asked once the session is unlocked";

    // Suspended (the machine sleeps) when the manager ends: the thread still sees the stop flag.
    thread.SuspendPolling();
    oldwatch::CMainFrame::StopFlag() = true;
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!thread.Ended() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(thread.Ended());
    oldwatch::CMainFrame::StopFlag() = false;
}
