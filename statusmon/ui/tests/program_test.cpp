// The main dialog as the program runs it, against devsim on 127.0.0.N and a private CUPS scheduler:
// a driver start that follows one job to its end and hands over to live update, a driver start
// with "WhenPrinting" off, the Close button in both modes, power events, and the connected screenshot.
#include "statusmonui/CMainDlg.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "JobLab.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "launchprobe/control.h"
#include "plat/registry.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/qtapp.h"
#include "statusmon/ModuleFiles.h"
#include "statusmonui/TaskbarScreen.h"

using joblab::HostHook;
using joblab::jobTable;

namespace {

// The program's setting: its folder with the help map and a language file, Tolvex (the launch
// probe) under the maker's programs, the screen, the test's end and no job thread.
struct Program {
    Program()
    {
        qvrtest::qtApp("briselui_tests");
        const std::filesystem::path home = qvrtest::currentHome().tmp();
        folder = home / "program";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(BRISEL_FIXTURES) / "Brisel.xml",
                                   folder / "Brisel.xml", std::filesystem::copy_options::overwrite_existing);
        std::ofstream(folder / "Brisel.trs") << "[EN]\nPreparing print job...=Preparing print job...\n"
                                                "Printing in progress...=Printing in progress...\n"
                                                "Printing is completed.=Printing is completed.\n";
        SetModuleFilesForTests(plat::fromUtf8(folder.string()), L"Brisel");
        ::setenv("QVR_PROGRAM_FILES_DIR", (home / "programs").c_str(), 1);
        launchprobetest::LaunchLog::install(home / "programs" / "VeltorPrinterLiveUpdateInstaller" /
                                            "Tolvex.exe");
        TaskbarScreen::SetForTests(
            TaskbarScreen{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), false, false});
        CMainDlg::SetExitHookForTests([this](int code) { exits.push_back(code); });
        CMainDlg::SetPollingThreadForTests(false);
    }
    ~Program()
    {
        CMainDlg::SetExitHookForTests({});
        CMainDlg::SetPollingThreadForTests(true);
        TaskbarScreen::SetForTests(std::nullopt);
        SetModuleFilesForTests(L"", L"");
        ::unsetenv("QVR_PROGRAM_FILES_DIR");
    }
    std::filesystem::path folder;
    std::vector<int> exits;
};

// A network printer on the address with the fixture document and the given status bytes.
std::unique_ptr<devsim::Device> printer(const std::string& ip, const std::string& status)
{
    const std::string xml =
        "<device model=\"QL-100\"><snmp community=\"public\"><status>" + status +
        "</status><value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" "
        "value=\"MFG:Calder;MDL:QL-100;\"/></snmp><http>"
        "<path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" type=\"text/xml\"/></http></device>";
    devsim::Options o = devsim::Options::at(ip);
    o.rawPort = 0;
    o.snmpResponder = true;
    auto dev = std::make_unique<devsim::Device>(devsim::parseDescription(xml, BRISEL_FIXTURES), o);
    dev->start();
    return dev;
}

// A printing lab: the fake clock, this computer's name, a scheduler with the queue "net4" of a
// devsim printer (status ready, one job preparing) and the program's setting.
struct Lab {
    Lab()
    {
        if (cups.started() && cups.add("net4", "socket://" + addr.ip() + ":9100")) {
            dev = printer(addr.ip(), "01 00 01 00 40 20 10 50");
            dev->snmpResponder()->set(jobTable(7, 8));
        }
    }
    bool ready() const { return dev != nullptr; }
    qvrtest::ScopedFakeClock clock;
    HostHook hook;
    qvrtest::CupsLab cups;
    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> dev;
    Program program;
};

// The launch values of a queue on the address.
CMainDlg::LaunchValues launch(const std::string& ip, int byUser)
{
    CMainDlg::LaunchValues v;
    v.printerName = L"net4";
    v.portName = L"IP_" + plat::fromUtf8(ip);
    v.modelName = L"QL-100";
    v.lang = L"EN";
    v.byUser = byUser;
    return v;
}

// The status line's text.
QString statusLine(CMainDlg& dlg)
{
    return static_cast<CTransparentLabel*>(dlg.Control(1004))->Text();
}

} // namespace

// A driver start: hidden with a 10 s balloon; preparing, printing and completed each with a balloon;
// 10 s after the completion the program ends and live update starts.
TEST(ProgramRun, DriverStartFollowsOneJob)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    auto& clock = lab.clock;
    auto& dev = lab.dev;
    auto& program = lab.program;
    const std::string ip = lab.addr.ip();
    launchprobetest::LaunchLog launches;
    CMainDlg dlg;
    dlg.SetLaunchValues(launch(ip, 0));
    dlg.OnInitDialog();
    ASSERT_TRUE(program.exits.empty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsNoActivate());
    EXPECT_TRUE(dlg.TrayNotifyIcon().IsCreated());
    EXPECT_EQ(dlg.TrayNotifyIcon().BalloonTimeout(), 10000);
    EXPECT_EQ(dlg.GetModelInfo().szAddress, plat::fromUtf8(ip));
    EXPECT_EQ(static_cast<CTransparentLabel*>(dlg.Control(1007))->Text(),
              QStringLiteral("IP : ") + QString::fromStdString(ip));

    dlg.JobCycle();
    EXPECT_EQ(statusLine(dlg), QStringLiteral("Preparing print job..."));
    EXPECT_EQ(dlg.TrayNotifyIcon().BalloonText(), QStringLiteral("Preparing print job..."));
    dev->snmpResponder()->set(jobTable(7, 1));
    dlg.JobCycle();
    EXPECT_EQ(statusLine(dlg), QStringLiteral("Printing in progress..."));
    EXPECT_EQ(dlg.GetPrintingSeen(), 1);
    const std::uint64_t before = clock->nowMs();
    dev->snmpResponder()->set(jobTable(7, 2));
    dlg.JobCycle();
    EXPECT_EQ(statusLine(dlg), QStringLiteral("Printing is completed."));
    EXPECT_EQ(dlg.TrayNotifyIcon().BalloonText(), QStringLiteral("Printing is completed."));
    EXPECT_GE(clock->nowMs() - before, 10000u);
    EXPECT_EQ(program.exits, std::vector<int>{0});
    const auto starts = launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "Tolvex.exe");
    EXPECT_TRUE(starts[0].args.empty());
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, CLiveUpdate::kKey), ERROR_SUCCESS);
    EXPECT_EQ(key.getString(L"LastPrinter").value_or(L""), plat::fromUtf8(ip));
}

// "WhenPrinting" 0: a driver start ends at once with live update; a user start keeps running.
TEST(ProgramRun, WhenPrintingOffEndsADriverStart)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    auto& program = lab.program;
    const std::string ip = lab.addr.ip();
    launchprobetest::LaunchLog launches;
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"SOFTWARE\\VELTOR\\PrintingAlert"), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"WhenPrinting", 0), ERROR_SUCCESS);
    {
        CMainDlg dlg;
        dlg.SetLaunchValues(launch(ip, 0));
        dlg.OnInitDialog();
        EXPECT_EQ(program.exits, std::vector<int>{0});
        EXPECT_EQ(dlg.GetWhenPrinting(), 0);
        EXPECT_EQ(launches.waitFor(1).size(), 1u);
    }
    program.exits.clear();
    {
        CMainDlg dlg;
        dlg.SetLaunchValues(launch(ip, 1));
        dlg.OnInitDialog();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.Control(1002)->isEnabled()) << "until the connection thread is done";
        for (int i = 0; i < 500 && !dlg.Control(1002)->isEnabled(); ++i) {
            QApplication::processEvents();
            usleep(10000);
        }
        EXPECT_TRUE(dlg.Control(1002)->isEnabled());
        EXPECT_TRUE(program.exits.empty());
        dlg.StopWorkers();
    }
}

// Close: a user start without a job ends; with a job it goes to the tray with a 10 s balloon once;
// a driver start with a job gets 3 s; power events pause and resume the job thread.
TEST(ProgramRun, CloseInBothModesAndPowerEvents)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    auto& program = lab.program;
    const std::string ip = lab.addr.ip();
    launchprobetest::LaunchLog launches;
    CMainDlg user;
    user.SetLaunchValues(launch(ip, 1));
    user.SetStartedJob(1);
    user.OnCloseDialog();
    EXPECT_TRUE(program.exits.empty());
    EXPECT_TRUE(user.TrayNotifyIcon().IsCreated());
    EXPECT_EQ(user.TrayNotifyIcon().BalloonTimeout(), 10000);
    EXPECT_EQ(user.GetClosedByUser(), 1);
    user.SetStartedJob(0);
    user.OnCloseDialog();
    EXPECT_EQ(program.exits, std::vector<int>{0});
    EXPECT_EQ(launches.waitFor(1).size(), 1u) << "a user start's end hands over to live update";

    program.exits.clear();
    CMainDlg driver;
    driver.SetLaunchValues(launch(ip, 0));
    driver.Engine().SetIsDisconnected(0);
    driver.SetStartedJob(1);
    driver.OnCloseDialog();
    EXPECT_TRUE(program.exits.empty());
    EXPECT_EQ(driver.TrayNotifyIcon().BalloonTimeout(), 3000);
    driver.Engine().SetIsDisconnected(1);
    driver.OnCloseDialog();
    EXPECT_EQ(program.exits, std::vector<int>{0});

    CMainDlg::SetPollingThreadForTests(true);
    CMainDlg polled;
    polled.SetLaunchValues(launch(ip, 1));
    polled.StartPolling();
    polled.OnPowerBroadcast(CMainDlg::PBT_APMSUSPEND);
    EXPECT_TRUE(polled.IsPollingSuspended());
    polled.OnPowerBroadcast(10);
    EXPECT_TRUE(polled.IsPollingSuspended());
    polled.OnPowerBroadcast(CMainDlg::PBT_APMRESUMESUSPEND);
    EXPECT_FALSE(polled.IsPollingSuspended());
    EXPECT_TRUE(polled.StopWorkers());
}

// The connected dialog on devsim: four toners, the model and address lines; its screenshot.
TEST(ProgramRun, ConnectedScreenshot)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    const std::string ip = lab.addr.ip();
    CMainDlg dlg;
    dlg.SetLaunchValues(launch(ip, 0));
    dlg.OnInitDialog();
    dlg.SwitchUIModeToDialog();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsNoActivate());
    EXPECT_EQ(static_cast<CTransparentLabel*>(dlg.Control(1006))->Text(), QStringLiteral("QL-100"));
    for (int id = 1008; id <= 1011; ++id)
        EXPECT_TRUE(dlg.Control(id)->isVisible()) << id;
    const QImage shot = dlg.grab().toImage();
    const std::filesystem::path dir = QVR_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "brisel-main-devsim.png").string()), "PNG"));
}

// The alert library's stamped version: 1.2.5.0 passes, 1.0.9.9 fails, 2.0.0.0 passes (a later major
// number); a file without a stamp has none. The record's error type follows the class.
TEST(AlertHistory, VersionsAndRecord)
{
    Program program;
    const std::filesystem::path dir = qvrtest::currentHome().tmp();
    const struct {
        const char* stamp;
        bool read;
        bool accepted;
    } cases[] = {{"QVR-FILE-VERSION 1.2.5.0", true, true},
                 {"QVR-FILE-VERSION 1.0.9.9", true, false},
                 {"QVR-FILE-VERSION 2.0.0.0", true, true},
                 {"no stamp here", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        const std::filesystem::path file = dir / "QVR.AlertConfig.so";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string("\x7f"
                                                                               "ELF\0\0",
                                                                               6)
                                                                << c.stamp << '\0';
        unsigned version[4] = {};
        EXPECT_EQ(CMainDlg::ReadFileVersion(plat::fromUtf8(file.string()), version), c.read);
        EXPECT_EQ(c.read && CMainDlg::VersionAccepted(version), c.accepted);
    }
    unsigned version[4] = {};
    EXPECT_FALSE(CMainDlg::ReadFileVersion(L"/nonexistent/QVR.AlertConfig.so", version));

    CMainDlg dlg;
    CMainDlg::LaunchValues values = launch("10.0.0.5", 0);
    values.portName = L"USB001";
    dlg.SetLaunchValues(values);
    dlg.Engine().SetIsWexInstalled(1);
    ModelInfo info;
    info.byPortKind = 1;
    dlg.SetModelInfo(info);
    EXPECT_EQ(dlg.SetAlertHistoryInitData(), 1);
    EXPECT_EQ(dlg.GetLogData().ipOrPort, L"USB001");
    EXPECT_EQ(dlg.GetLogData().modelName, L"QL-100");
    dlg.Engine().SetIsWexInstalled(0);
    EXPECT_EQ(dlg.SetAlertHistoryInitData(), 0);
}
