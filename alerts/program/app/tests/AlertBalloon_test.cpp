// Calder.Alert from a program folder of its own with the stand-in launcher as the tray
// configurator: a network device's warning through the device-task server's stand-in, then the
// DeviceAlert tick, which starts the tray configurator with "/show_ballon" "/i".
#include "AlertAppTestSupport.h"
#include "TavBusFixture.h"
#include "plat/path.h"

#include <common/FileUtil.h>
#include <common/TavTaskManager.h>
#include <common/TavTaskNotifyCallback.h>
#include <devsim/device.h>
#include <launchprobe/control.h>
#include <plat/library.h>
#include <plat/text.h>
#include <platbus/bus.h>
#include <qvrtest/home.h>
#include <qvrtest/loopback.h>
#include <tavbus/TavProxies.h>
#include <tavrecords/TavRecords.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A task of the record naming the alert program; its number.
ULONG CreateTask(ITavTaskManager* manager, const std::vector<BYTE>& record)
{
    std::vector<BYTE> action(64, 0);
    ULONG size = 64;
    EXPECT_TRUE(TavRecords::FillInvokeAction(action.data(), &size));
    ULONG id = 0;
    EXPECT_EQ(manager->CreateTask(128, static_cast<ULONG>(record.size()), record.data(), size, action.data(), &id),
              S_OK);
    return id;
}

TEST(AlertBalloon, DeviceAlertTickAfterAWarningStartsTheBalloon)
{
    launchprobetest::LaunchLog launches;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The status words, the settings with warnings on, and the device.
    alertapptest::installPage("StatusInfo.xml");
    const fs::path settings =
        plat::toPath(FileUtil::GetAllUsersFolder()) / "AlertSetting" / "alertsettings.xml";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "<alertsettings><printeralert><when><errorcancontinue>1</errorcancontinue>"
                               "</when></printeralert></alertsettings>";
    qvrtest::LoopbackAddress address;
    auto device = alertapptest::networkDevice(address.ip(), "02 00 00 05 10 00 00 00", alertapptest::kDescription);

    // The timer monitor the DeviceAlert task names, registered as an install does.
    static plat::SharedLibrary tickwell(TICKWELL_LIBRARY);
    ASSERT_TRUE(tickwell.loaded()) << tickwell.error();
    ASSERT_EQ(tickwell.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();
    // The program in a folder of its own, beside the stand-in as the tray configurator.
    const fs::path program = qvrtest::currentHome().tmp() / "program" / "Calder.Alert";
    fs::create_directories(program.parent_path());
    fs::copy_file(CALDER_ALERT_PROGRAM, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all);
    launchprobetest::LaunchLog::install(program.parent_path() / "Pennant.exe");
    plat::Process reg;
    ASSERT_TRUE(reg.start(program, {"/RegServer"}));
    ASSERT_EQ(reg.wait(30000), plat::Process::WaitResult::Exited);
    ASSERT_EQ(reg.exitCode(), 0);
    ASSERT_TRUE(f.StartFace());

    plat::com::ComPtr<ITavTaskManager> manager;
    ASSERT_EQ(CreateTavTaskManager(manager), S_OK);
    std::vector<BYTE> snmp(4096, 0);
    ULONG size = 4096;
    ASSERT_TRUE(TavRecords::FillSNMPAgentMonitor(snmp.data(), &size, address.ip(), "public", 0x06));
    snmp.resize(size);
    std::vector<BYTE> timer(4096, 0);
    size = 4096;
    ASSERT_TRUE(TavRecords::FillCustomMonitor(timer.data(), &size, 0xFF0003, 60000));
    timer.resize(size);
    const ULONG status = CreateTask(manager.get(), snmp);
    const ULONG tick = CreateTask(manager.get(), timer);
    ASSERT_NE(status, 0u);
    ASSERT_NE(tick, 0u);

    EXPECT_EQ(f.Control("FireData", {static_cast<uint>(status), 0u,
                                     QByteArray("\x02\x00\x00\x05\x10\x00\x00\x00", 8)}),
              S_OK);
    EXPECT_EQ(f.Control("Fire", {static_cast<uint>(tick), 0u}), S_OK);
    std::vector<launchprobetest::Start> starts;
    for (int i = 0; i < 6 && starts.empty(); ++i)
        starts = launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(fs::path(starts[0].program).filename(), "Pennant.exe");
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"/show_ballon", "/i"}));

    // Told to quit through the face; then its class goes.
    RegisterTavProxies();
    plat::com::ComPtr<ITavTaskNotifyCallback> alert;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlert, nullptr, CLSCTX_LOCAL_SERVER, alert), S_OK);
    EXPECT_EQ(alert->OnStatusNotify(0, 0xFF0006, nullptr), S_OK);
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    for (int i = 0; i < 600 && !plat::bus::nameOwner(session, plat::bus::serviceName(CLSID_QVRAlert)).isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(plat::bus::nameOwner(session, plat::bus::serviceName(CLSID_QVRAlert)).isEmpty());
    plat::Process unreg;
    ASSERT_TRUE(unreg.start(program, {"/UnregServer"}));
    EXPECT_EQ(unreg.wait(30000), plat::Process::WaitResult::Exited);
}

} // namespace
