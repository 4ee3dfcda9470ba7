// The main frame's life: its icon, its threads and helpers, the power, device and session events
// and the end of the program.
#include "CMainFrame.h"
#include "COldwatchApp.h"
#include "FrameLab.h"
#include "ManagerLab.h"

#include "devsim/device.h"
#include "plat/named.h"
#include "plat/process.h"
#include "platbus/bus.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/login1stub.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using oldwatch::CMainFrame;
using oldwatch::COldwatchApp;
using owtest::FrameRecord;
using owtest::Lab;
using owtest::RecordingWindow;
using owtest::serveUntil;
using owtest::Started;

TEST(MainFrame, IconThreadsAndHelpersOfTheMakersBrand)
{
    Lab lab;
    ASSERT_TRUE(lab.busStarted());
    Started m(lab);
    ASSERT_TRUE(m.started);
    CMainFrame* frame = m.app.MainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m.record->iconResource, 133);
    EXPECT_EQ(m.record->iconSize, 32);
    EXPECT_EQ(m.record->defaultItem, 4u) << "no printers: item 0 + 4";
    EXPECT_EQ(CMainFrame::VersionCode(), 6) << "a system after the sixth major version is the sixth's";
    EXPECT_EQ(m.record->snapshot(),
              (std::vector<std::string>{"tray create", "start printer-change", "start job-start",
                                        "live update", "start screen-print"}));
    EXPECT_EQ(frame->BroadcastMessage(), plat::registerWindowMessage(L"VeltorMgrTest"));
    EXPECT_TRUE(plat::bus::findWindow(L"VeltorMgrTest", L"VeltorMgrTest")) << "the frame is on the bus";

    Lab other;
    Started small(other, "Ossin", 0, "OssinMgrTest");
    ASSERT_TRUE(small.started);
    EXPECT_EQ(small.record->iconResource, 149);
    EXPECT_EQ(small.record->iconSize, 16);
}

TEST(MainFrame, OtherVendorsStartNoLiveUpdateNorPollingAndIgnorePowerEvents)
{
    Lab lab;
    Started m(lab, "Tarkin");
    ASSERT_TRUE(m.started);
    EXPECT_EQ(m.record->snapshot(),
              (std::vector<std::string>{"tray create", "start printer-change", "start job-start"}));
    CMainFrame* frame = m.app.MainFrame();
    EXPECT_EQ(frame->OnPowerBroadcast(oldwatch::PBT_APMSUSPEND), TRUE);
    EXPECT_EQ(frame->OnPowerBroadcast(oldwatch::PBT_APMRESUMESUSPEND), TRUE);
    EXPECT_EQ(m.record->liveUpdates, 0);
}

TEST(MainFrame, TwoFailedTrayAttemptsEndTheProgramAfterOneAndAHalfSeconds)
{
    Lab lab;
    qvrtest::ScopedFakeClock clock;
    lab.write("Oldwatch.dat", owtest::dataFile());
    Lab::setDword(owtest::kProductKey, L"NotifyBalloonShow", 1);
    COldwatchApp app;
    app.SetExecutable(lab.executable());
    auto record = std::make_shared<FrameRecord>();
    record->trayFailures = 2;
    owtest::recordFrame(app, record);
    std::string exe = lab.executable().string(), arg = "/autorun";
    char* argv[] = {exe.data(), arg.data()};
    EXPECT_FALSE(app.InitInstance(COldwatchApp::CommandLineOf(2, argv, lab.executable())));
    EXPECT_EQ(lab.ended, std::vector<int>{0});
    const std::vector<std::uint64_t> sleeps = clock->sleeps();
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.back(), 1500u) << "one wait between the two attempts";
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 1500u), 1);
    EXPECT_EQ(record->snapshot(), (std::vector<std::string>{"tray create", "tray create"}));
}

// Sleep and wake-up come from the login manager; beside the newer suite's live-update server a
// resume starts neither the live update nor the polling.
TEST(MainFrame, SleepAndResume)
{
    Lab lab;
    qvrtest::Login1Stub login;
    ASSERT_TRUE(login.started()) << login.error();
    Started m(lab);
    ASSERT_TRUE(m.started);
    ASSERT_TRUE(login.prepareForSleep(true));
    ASSERT_TRUE(serveUntil([&] { return m.record->snapshot().size() == 6; }));
    EXPECT_EQ(m.record->snapshot().back(), "suspend polling");
    CMainFrame::WakeUpFlag() = false;
    ASSERT_TRUE(login.prepareForSleep(false));
    ASSERT_TRUE(serveUntil([&] { return m.record->snapshot().size() == 8; }));
    EXPECT_TRUE(CMainFrame::WakeUpFlag());
    EXPECT_EQ(m.record->snapshot()[6], "live update");
    EXPECT_EQ(m.record->snapshot()[7], "resume polling");

    // The newer suite's live-update server on the session bus.
    plat::Process server;
    ASSERT_TRUE(server.start(TAVNOTIFY_PROGRAM, {"--clsid", "{A84E2A71-F453-4095-B3B6-58E488AB86EE}"}));
    const QString name = plat::bus::serviceName(CMainFrame::kWexLiveUpdate);
    ASSERT_TRUE(serveUntil([&] {
        return !plat::bus::nameOwner(plat::bus::connection(plat::bus::Bus::Session), name).isEmpty();
    }));
    EXPECT_TRUE(m.app.MainFrame()->IsWexInstalled());
    EXPECT_TRUE(m.app.MainFrame()->WexLiveUpdate());
    m.app.MainFrame()->OnPowerBroadcast(oldwatch::PBT_APMRESUMESUSPEND);
    EXPECT_EQ(m.record->snapshot().size(), 8u) << "no live update, no polling";
    server.kill();
    server.wait(5000);
}

// The exit: the broadcast reaches the other windows, the icon goes, the threads are joined (a
// thread that sends to the frame meanwhile is served), the mutex is free.
TEST(MainFrame, TheExitCommandEndsEverything)
{
    Lab lab;
    Started m(lab);
    ASSERT_TRUE(m.started);
    CMainFrame* frame = m.app.MainFrame();
    RecordingWindow listener(L"OtherProgram");
    ASSERT_TRUE(listener.published);
    m.record->sendToFrame = frame->handle();
    const plat::HWND window = frame->handle();
    ASSERT_TRUE(plat::postMessage(window, plat::WM_COMMAND, oldwatch::kCmdExit, 0));
    ASSERT_TRUE(serveUntil([&] { return frame->Exited(); }));
    EXPECT_EQ(m.quit, 0);
    EXPECT_FALSE(plat::isWindow(window));
    EXPECT_FALSE(m.record->iconShown);
    const std::vector<std::string> calls = m.record->snapshot();
    const std::vector<std::string> end(calls.end() - 4, calls.end());
    EXPECT_EQ(end, (std::vector<std::string>{"tray remove", "joined job-start", "joined screen-print",
                                             "joined printer-change"}));
    ASSERT_EQ(listener.got.size(), 1u);
    EXPECT_EQ(listener.got[0].message, plat::registerWindowMessage(L"VeltorMgrTest"));
    EXPECT_FALSE(m.app.OwnsMutex());
    plat::NamedMutex mutex;
    ASSERT_EQ(mutex.create(L"VeltorMgrTest"), ERROR_SUCCESS);
    EXPECT_FALSE(mutex.alreadyExisted());
    EXPECT_FALSE(plat::bus::findWindow(L"VeltorMgrTest", L"VeltorMgrTest"));
}

TEST(MainFrame, TheSessionsEnd)
{
    Lab lab;
    Started m(lab);
    ASSERT_TRUE(m.started);
    RecordingWindow listener(L"OtherProgram");
    const plat::HWND window = m.app.MainFrame()->handle();
    EXPECT_EQ(plat::sendMessage(window, oldwatch::WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_FALSE(plat::isWindow(window));
    EXPECT_FALSE(m.record->iconShown);
    EXPECT_EQ(listener.got.size(), 1u);
}

// A USB printer plugged in and out while the manager runs reaches the screen-print polling.
TEST(MainFrame, UsbPrintersArrivingAndLeaving)
{
    Lab lab;
    qvrtest::LoopbackAddress address;
    auto options = devsim::Options::at(address.ip());
    options.usbSocket = qvrtest::currentHome().tmp() / "printer.usb";
    devsim::Description description;
    description.usb.serial = "SER-OW";
    setenv("QVR_USB_BACKEND", ("loopback:" + options.usbSocket.string()).c_str(), 1);
    Started m(lab);
    ASSERT_TRUE(m.started);
    auto device = std::make_unique<devsim::Device>(description, options);
    device->start();
    auto arrivals = [&] {
        std::lock_guard<std::mutex> l(m.record->lock);
        return m.record->arrivals.size();
    };
    ASSERT_TRUE(serveUntil([&] { return arrivals() == 1; }));
    device.reset();
    ASSERT_TRUE(serveUntil([&] {
        std::lock_guard<std::mutex> l(m.record->lock);
        return m.record->removals.size() == 1;
    }));
    unsetenv("QVR_USB_BACKEND");
    EXPECT_EQ(m.record->arrivals[0], plat::usbPortNameForSerial("SER-OW"));
    EXPECT_EQ(m.record->removals[0], m.record->arrivals[0]);
}
