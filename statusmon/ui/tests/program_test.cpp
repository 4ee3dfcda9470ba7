// The main dialog as the program runs it, against devsim on 127.0.0.N and a private CUPS scheduler:
// a driver start that follows one job to its end and hands over to live update, a driver start
// with "WhenPrinting" off, the Close button in both modes, power events, and the connected screenshot.
#include "CMainDlg.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <QApplication>
#include <QXmlStreamReader>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DesktopLab.h"
#include "JobLab.h"
#include "TsServer.h"
#include "UsbLab.h"
#include "common/FileUtil.h"
#include "controls/DialogHook.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "devsim/wsd.h"
#include "launchprobe/control.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/registry.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "qvrtest/qtapp.h"
#include "statusmon/ModuleFiles.h"
#include "statusmon/WsDiscovery.h"
#include "statusmonui/CSettingsDlg.h"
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
        std::ofstream(folder / "Brisel.trs")
            << "[EN]\nPreparing print job...=Preparing print job...\n"
               "Printing in progress...=Printing in progress...\n"
               "Printing is completed.=Printing is completed.\n"
               "Job has been canceled by operator.=Job has been canceled by operator.\n"
               "Job Accounting Failed : Check your ID/Password or user quota status.=Job "
               "Accounting Failed : Check your ID/Password or user quota status.\n";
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

// The launch values of printer "P" on a port, model QL-100 in English.
CMainDlg::LaunchValues portLaunch(const std::wstring& port)
{
    CMainDlg::LaunchValues v;
    v.printerName = L"P";
    v.portName = port;
    v.modelName = L"QL-100";
    v.lang = L"EN";
    return v;
}

// The status line's text.
QString statusLine(CMainDlg& dlg)
{
    return static_cast<CTransparentLabel*>(dlg.Control(1004))->Text();
}

// The user's guide of QL-100 installed (guide/guide.pdf in the test's home); false when it was not.
bool installGuide()
{
    const std::filesystem::path guide = qvrtest::currentHome().root() / "guide";
    std::filesystem::create_directories(guide);
    std::ofstream(guide / "guide.pdf") << "%PDF-1.4\n";
    plat::RegKey key;
    return key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Calder\\QL-100\\Installed\\") == ERROR_SUCCESS &&
           key.setString(L"UserGuideDir", plat::fromUtf8(guide.string())) == ERROR_SUCCESS &&
           key.setString(L"UserGuideFile", L"guide.pdf") == ERROR_SUCCESS;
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
    EXPECT_FALSE(dlg.TrayNotifyIcon().BalloonText().isEmpty()) << "the start's balloon tells the status";
    EXPECT_EQ(dlg.TrayNotifyIcon().BalloonText(), statusLine(dlg));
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

// The alert library's version is read where an install or the build puts it: in the suite's folder
// or in the "lib" folder beside it; from neither there is none.
TEST(AlertHistory, LibraryInTheSuitesFolderOrTheLibBesideIt)
{
    Program program;
    const std::filesystem::path suite = qvrtest::currentHome().tmp() / "programs" / "tarkin" / "Wexley";
    const struct {
        const char* where; // below the suite's folder
        int accepted;
    } cases[] = {{".", 1}, {"../lib", 1}, {"../other", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        std::error_code ec;
        std::filesystem::remove_all(suite.parent_path(), ec);
        const std::filesystem::path dir = (suite / c.where).lexically_normal();
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "QVR.AlertConfig.so", std::ios::binary) << "QVR-FILE-VERSION 1.2.0.0" << '\0';
        CMainDlg dlg;
        dlg.SettingDlg().CheckQVRInstallation(1, L"TARKIN");
        ASSERT_EQ(dlg.SettingDlg().GetProgramFileDataPath(), plat::fromUtf8(suite.string()));
        EXPECT_EQ(dlg.CheckAlertConfigDllVersion(), c.accepted);
    }
}

// The input data as a table: the port's kind, address line and lookups; the vendor's maker key; a
// 3-letter language; a WSD port through discovery; an unknown port ends the program.
TEST(InputData, PortsLanguagesAndTheMakerKey)
{
    qvrtest::CupsLab::Options serverOptions;
    serverOptions.standardPort = true;
    qvrtest::CupsLab printServer(serverOptions);
    ASSERT_TRUE(printServer.started()) << printServer.log();
    ASSERT_TRUE(printServer.add("shared", "socket://10.0.0.7:9100"));
    const std::string serverHost = printServer.server().substr(0, printServer.server().find(':'));
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("named", "socket://printer.lab:9100"));
    ASSERT_TRUE(cups.add("numeric", "socket://10.0.0.5:9100"));
    Program program;
    const struct {
        const wchar_t* port;
        const wchar_t* server;
        const wchar_t* model;
        const wchar_t* lang;
        int result;
        int kind;
        const char* line;
        const wchar_t* makerKey;
    } cases[] = {
        {L"USB001", L"", L"Veltor QL-100", L"EN", 1, 1, "USB001", L"VELTOR"},
        {L"IP_printer.lab", L"", L"QL-100", L"EN", 1, 0, "printer.lab", L"CALDER"},
        {L"IP_10.0.0.5", L"", L"QL-100", L"EN", 1, 0, "IP : 10.0.0.5", L"CALDER"},
        {L"IP_10.0.0.7", nullptr, L"QL-100", L"EN", 1, 0, "IP : 10.0.0.7", L"CALDER"},
        {L"USB001", L"", L"QL-100", L"ENG", 0, 1, "", L"CALDER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << plat::toUtf8(c.port) << " " << plat::toUtf8(c.lang));
        CMainDlg dlg;
        dlg.InitializeBmpButton();
        dlg.InitializeStaticCtrl();
        CMainDlg::LaunchValues v;
        v.printerName = L"P";
        v.portName = c.port;
        v.modelName = c.model;
        v.lang = c.lang;
        v.oemName = L"CALDER";
        v.serverName = c.server ? c.server : L"\\\\" + plat::fromUtf8(serverHost);
        dlg.SetLaunchValues(v);
        EXPECT_EQ(dlg.InitializeInputData(), c.result);
        EXPECT_TRUE(program.exits.empty());
        if (c.result == 1) {
            EXPECT_EQ(dlg.GetModelInfo().byPortKind, c.kind);
            EXPECT_EQ(static_cast<CTransparentLabel*>(dlg.Control(1007))->Text(), QString::fromUtf8(c.line));
            EXPECT_EQ(dlg.Engine().GetMakerKey(), c.makerKey);
        }
        if (c.server == nullptr) {
            EXPECT_EQ(dlg.GetAddressOfSharedPrinter(), L"10.0.0.7");
        }
    }
    // A WSD port: the address WS-Discovery gives for the queue's device.
    const std::string uuid = "6f1a2b3c-0000-4000-8000-00000000beef";
    ASSERT_TRUE(cups.add("wsd", "wsd://" + uuid));
    qvrtest::LoopbackAddress at;
    devsim::WsdResponder::Options o;
    o.endpoint = "urn:uuid:" + uuid;
    o.xaddrs = {"http://" + at.ip() + ":80/WSD/device"};
    o.ip = at.ip();
    devsim::WsdResponder responder(o);
    responder.start();
    plat::RegKey discovery;
    ASSERT_EQ(discovery.create(HKEY_LOCAL_MACHINE, WsDiscovery::kSettingKey), ERROR_SUCCESS);
    ASSERT_EQ(discovery.setString(WsDiscovery::kSettingValue, plat::fromUtf8(at.ip())), ERROR_SUCCESS);
    CMainDlg wsd;
    wsd.InitializeBmpButton();
    wsd.InitializeStaticCtrl();
    wsd.SetLaunchValues(portLaunch(L"WSD-" + plat::fromUtf8(uuid)));
    EXPECT_EQ(wsd.InitializeInputData(), 1);
    EXPECT_EQ(wsd.GetModelInfo().byPortKind, 0);
    EXPECT_EQ(wsd.GetModelInfo().szAddress, plat::fromUtf8(at.ip()));
    EXPECT_EQ(static_cast<CTransparentLabel*>(wsd.Control(1007))->Text(),
              QString::fromStdString("IP : " + at.ip()));
    EXPECT_TRUE(program.exits.empty());

    CMainDlg unknown;
    unknown.SetLaunchValues(portLaunch(L"NOWHERE"));
    EXPECT_EQ(unknown.InitializeInputData(), 0);
    EXPECT_EQ(program.exits, std::vector<int>{0}) << "an unknown port ends the program";
}

namespace {

// A fake clock that tells the test about each sleep (the test changes the device meanwhile).
class HookClock final : public plat::Clock {
public:
    std::uint64_t nowMs() override { return now_; }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(now_.load()); }
    void sleepMs(std::uint64_t ms) override
    {
        now_ += ms;
        if (onSleep)
            onSleep(ms);
    }
    std::function<void(std::uint64_t)> onSleep;

private:
    std::atomic<std::uint64_t> now_{1'000'000};
};

// The device's status bytes.
devsim::SnmpValue statusBytes(const std::string& hex)
{
    devsim::SnmpValue v;
    v.oid = devsim::snmpoid::kStatus;
    v.type = "hex";
    v.value = hex;
    return v;
}

// A text object of the device.
devsim::SnmpValue snmpText(const std::string& oid, const std::string& text)
{
    devsim::SnmpValue v;
    v.oid = oid;
    v.type = "string";
    v.value = text;
    return v;
}

// The interface count (asked with the firmware and serial number).
devsim::SnmpValue interfaceCount()
{
    devsim::SnmpValue v;
    v.oid = "1.3.6.1.2.1.2.1.0";
    v.type = "integer";
    v.value = "1";
    return v;
}

// A started driver-mode dialog of the lab's printer.
void startDriver(CMainDlg& dlg, const std::string& ip)
{
    dlg.SetLaunchValues(launch(ip, 0));
    dlg.OnInitDialog();
}

} // namespace

// A cancelled job followed within 10 s by another: the monitor stays and follows it; without one
// it ends. A job-accounting error ends 10 s after its message (class 4).
TEST(JobThread, CancelledThenANewJobAndAccounting)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    auto clock = std::make_shared<HookClock>();
    const auto previous = plat::setClock(clock);
    auto& dev = lab.dev;
    CMainDlg dlg;
    startDriver(dlg, lab.addr.ip());
    dlg.JobCycle();
    dev->snmpResponder()->set(jobTable(7, 1));
    dlg.JobCycle();
    dev->snmpResponder()->set(jobTable(7, 3));
    // Two seconds into the wait a second job prepares.
    std::uint64_t slept = 0;
    clock->onSleep = [&](std::uint64_t ms) {
        slept += ms;
        if (slept >= 5000)
            dev->snmpResponder()->set(jobTable(8, 8));
    };
    dlg.JobCycle();
    clock->onSleep = nullptr;
    EXPECT_TRUE(lab.program.exits.empty()) << "the next job is followed";
    EXPECT_EQ(dlg.TrayNotifyIcon().BalloonText(), QStringLiteral("Job has been canceled by operator."));
    dev->snmpResponder()->set(jobTable(8, 8));
    dlg.JobCycle();
    EXPECT_EQ(dlg.GetStartedJob(), 1);

    dev->snmpResponder()->set(jobTable(8, 7));
    const std::uint64_t before = clock->nowMs();
    dlg.JobCycle();
    EXPECT_EQ(dlg.GetStatusClass(), 4);
    EXPECT_EQ(statusLine(dlg),
              QStringLiteral("Job Accounting Failed : Check your ID/Password or user quota status."));
    EXPECT_GE(clock->nowMs() - before, 10000u);
    EXPECT_EQ(lab.program.exits, std::vector<int>{0});
    plat::setClock(previous);
}

// IGNOREPRINTINGSTATUS keeps the printing caption away; an error brings a driver-mode dialog back
// from the tray only after a cycle that was not an error; with no job at all the monitor ends.
TEST(JobThread, IgnoredPrintingErrorsInTheTrayAndNoJob)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    auto& dev = lab.dev;
    CMainDlg dlg;
    startDriver(dlg, lab.addr.ip());
    dev->snmpResponder()->set(statusBytes("00 00 04 00 40 20 10 50"));
    dev->snmpResponder()->set(jobTable(7, 1));
    dlg.JobCycle();
    EXPECT_NE(statusLine(dlg), QStringLiteral("Printing in progress..."));
    EXPECT_EQ(statusLine(dlg), QStringLiteral("Cover Open"));

    dlg.SetStartedJob(1);
    dlg.OnCloseDialog();
    EXPECT_EQ(dlg.GetClosedByUser(), 1);
    EXPECT_FALSE(dlg.isVisible());
    dev->snmpResponder()->set(statusBytes("04 00 02 00 40 20 10 50"));
    dlg.JobCycle();
    EXPECT_TRUE(dlg.isVisible()) << "the previous cycle was no error";
    EXPECT_EQ(dlg.GetClosedByUser(), 0);
    dlg.OnCloseDialog();
    dlg.JobCycle();
    EXPECT_FALSE(dlg.isVisible()) << "a lasting error keeps the tray";

    dev->snmpResponder()->set(statusBytes("01 00 01 00 40 20 10 50"));
    dev->snmpResponder()->set(jobTable(0, 0));
    dlg.JobCycle();
    EXPECT_EQ(lab.program.exits, std::vector<int>{0}) << "no job";
}

// Web troubleshooting in the maker's build: an error at start starts the worker, which posts the
// error once, fetches the answer and finds the page; the guide button is enabled for it, and the
// button then opens it in the desktop's browser (a probe of the test's own). The network facts come
// from the printer only when it reports its address.
TEST(WebTroubleshootingRun, ErrorAtStartFindsThePage)
{
    desktoplab::Desktop desktop;
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    launchprobetest::LaunchLog launches;
    joblab::TsServer server;
    server.answerWith(200, "<TroubleshootingResponse><E Element=\"PaperJam\" GeneralElement=\"GmJam\" "
                           "K=\"1\">http://ts.test/jam</E></TroubleshootingResponse>");
    plat::RegKey machine;
    ASSERT_EQ(machine.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR\\Brisel"), ERROR_SUCCESS);
    ASSERT_EQ(machine.setString(L"WebTSServer", server.host()), ERROR_SUCCESS);
    plat::RegKey user;
    ASSERT_EQ(user.create(HKEY_CURRENT_USER, L"SOFTWARE\\VELTOR\\PrintingAlert"), ERROR_SUCCESS);
    ASSERT_EQ(user.setDword(L"CheckedWebTSOption", 1), ERROR_SUCCESS);
    lab.dev->snmpResponder()->set(interfaceCount());
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.1.12.2.5.0", lab.addr.ip()));
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.1.1.1.2.0", "FW-2"));
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.1.1.1.4.0", "SN-9"));
    lab.dev->snmpResponder()->set(statusBytes("04 00 02 00 40 20 10 50"));
    CMainDlg::SetInternetHookForTests([] { return 1; });
    CMainDlg dlg;
    CMainDlg::LaunchValues v = launch(lab.addr.ip(), 0);
    v.webTS = 1;
    dlg.SetLaunchValues(v);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetStatusClass(), 4);
    EXPECT_EQ(dlg.GetWebTSStarted(), 1);
    EXPECT_EQ(dlg.GetFirmwareVersion(), L"FW-2") << "the second choice without a first";
    EXPECT_EQ(dlg.GetSerialNumber(), L"SN-9");
    for (int i = 0; i < 500 && dlg.GetWebTSURL() != L"http://ts.test/jam"; ++i) {
        QApplication::processEvents();
        usleep(10000);
    }
    EXPECT_EQ(dlg.GetWebTSURL(), L"http://ts.test/jam");
    for (int i = 0; i < 100 && !dlg.Control(1000)->isEnabled(); ++i) {
        QApplication::processEvents();
        usleep(10000);
    }
    EXPECT_TRUE(dlg.Control(1000)->isEnabled());
    const std::vector<devsim::HttpRecord> posts = server.received();
    ASSERT_GE(posts.size(), 2u) << "the error's post and the request for the answer";
    EXPECT_EQ(posts.size(), 2u) << "the same error is posted once";
    EXPECT_NE(posts[0].body.find("<StatusElement>PaperJam</StatusElement>"), std::string::npos);
    EXPECT_NE(posts[0].body.find("<FirmwareVersion>FW-2</FirmwareVersion>"), std::string::npos);
    static_cast<QAbstractButton*>(dlg.Control(1000))->click();
    const auto starts = launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u) << "the guide button opened nothing";
    EXPECT_EQ(starts[0].program, "webprobe");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"http://ts.test/jam"});
    dlg.StopWorkers();
    CMainDlg::SetInternetHookForTests({});
}

// The network facts: the first-choice firmware address wins; a printer reporting another address
// leaves both texts as they were.
TEST(WebTroubleshootingRun, NetworkFirmwareChoicesAndAMismatch)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    lab.dev->snmpResponder()->set(interfaceCount());
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.1.1.1.2.0", "FW-2"));
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.11.53.31.1.7.0", "FW-1"));
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.1.1.1.4.0", "SN-9"));
    CMainDlg dlg;
    std::wstring firmware = L"old";
    std::wstring serial = L"old";
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.1.12.2.5.0", "10.9.9.9"));
    dlg.OnNET_FWAddr(plat::fromUtf8(lab.addr.ip()), L"QL-100", firmware, serial);
    EXPECT_EQ(firmware, L"old");
    EXPECT_EQ(serial, L"old");
    lab.dev->snmpResponder()->set(snmpText("1.3.6.1.4.1.236.11.5.1.12.2.5.0", lab.addr.ip()));
    dlg.OnNET_FWAddr(plat::fromUtf8(lab.addr.ip()), L"QL-100", firmware, serial);
    EXPECT_EQ(firmware, L"FW-1");
    EXPECT_EQ(serial, L"SN-9");
}

// The tray: a balloon click brings the dialog back; menu Exit hands over to live update unless
// "NoLiveUpdate" was given or the build is an OEM's.
TEST(ProgramRun, BalloonClickAndMenuExit)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    launchprobetest::LaunchLog launches;
    const struct {
        int noLiveUpdate;
        const wchar_t* oem;
    } cases[] = {{0, L"VELTOR"}, {1, L"VELTOR"}, {0, L"CALDER"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noLiveUpdate << plat::toUtf8(c.oem));
        CMainDlg dlg;
        CMainDlg::LaunchValues v = launch(lab.addr.ip(), 0);
        v.noLiveUpdate = c.noLiveUpdate;
        v.oemName = c.oem;
        dlg.SetLaunchValues(v);
        dlg.Engine().SetIsOEM(std::wstring(c.oem) == L"VELTOR" ? 0 : 1);
        dlg.OnInitDialog();
        ASSERT_FALSE(dlg.isVisible());
        TrayMessageEvent click(CTrayNotifyIcon::kCallbackMessage, 218, CTrayNotifyIcon::NIN_BALLOONUSERCLICK);
        QCoreApplication::sendEvent(&dlg, &click);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.GetBalloonClicked(), 1);
        TrayMessageEvent exit(CTrayNotifyIcon::WM_COMMAND_TRAY, CTrayNotifyIcon::kExitCommand, 0);
        QCoreApplication::sendEvent(&dlg, &exit);
        EXPECT_FALSE(dlg.TrayNotifyIcon().IsCreated());
    }
    // Only the first case started live update.
    EXPECT_EQ(launches.waitFor(1).size(), 1u);
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
}

// The maker's panel program installed for the model ends a driver start at once, without live update.
TEST(ProgramRun, GlintpadEndsADriverStart)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    launchprobetest::LaunchLog launches;
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vistrel\\CALDER\\QL-100"), ERROR_SUCCESS);
    CMainDlg dlg;
    CMainDlg::LaunchValues v = launch(lab.addr.ip(), 0);
    v.oemName = L"CALDER";
    dlg.SetLaunchValues(v);
    dlg.OnInitDialog();
    EXPECT_EQ(lab.program.exits, std::vector<int>{0});
    EXPECT_EQ(dlg.GetGlintpadInstalled(), 1);
    EXPECT_TRUE(launches.read().empty());
}

// The guide button of the builds: OSSIN opens the user's guide; TARKIN and CALDER open it when no
// help page is there; the maker's own build without web troubleshooting or help opens nothing.
TEST(ProgramRun, OemGuides)
{
    desktoplab::Desktop desktop;
    Program program;
    launchprobetest::LaunchLog launches;
    // The desktop's opener hands files to their application only in a display session.
    ::setenv("WAYLAND_DISPLAY", "qvr-test-none", 1);
    ASSERT_TRUE(installGuide());
    const struct {
        const wchar_t* oem;
        bool guideOpened;
    } cases[] = {{L"OSSIN", true}, {L"TARKIN", true}, {L"CALDER", true}, {L"VELTOR", false}};
    std::size_t opened = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.oem));
        CMainDlg dlg;
        CMainDlg::LaunchValues v = launch("127.0.0.1", 1);
        v.oemName = c.oem;
        dlg.SetLaunchValues(v);
        dlg.Engine().SetMakerKey(L"Calder");
        dlg.Engine().CheckUserGuideInstalled(L"QL-100");
        dlg.OnTroubleShooting();
        opened += c.guideOpened ? 1 : 0;
        const auto starts = launches.waitFor(opened);
        ASSERT_EQ(starts.size(), opened);
        if (c.guideOpened) {
            EXPECT_EQ(starts.back().program, "webprobe");
            ASSERT_EQ(starts.back().args.size(), 1u);
            EXPECT_NE(starts.back().args[0].find("guide/guide.pdf"), std::string::npos)
                << starts.back().args[0];
        }
    }
}

// The USB firmware version through the device manager ends at its ";"; an answer without one is
// taken whole.
TEST(WebTroubleshootingRun, UsbFirmwareEndsAtItsSemicolon)
{
    Program program;
    const struct {
        const char* reply;
        const wchar_t* firmware;
    } cases[] = {{"56 31 3B 39 00", L"V1"}, {"56 32 5F 37 00", L"V2_7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        UsbLab usb;
        usb.add(std::string(R"(deviceid="MFG:Other;MDL:QL-100;"><vendor code="0x56" reply=")") + c.reply +
                    "\"/>",
                1, "F1");
        CMainDlg dlg;
        dlg.InitializeBmpButton();
        dlg.InitializeStaticCtrl();
        dlg.SetLaunchValues(portLaunch(L"USB001"));
        ASSERT_EQ(dlg.InitializeInputData(), 1);
        dlg.GetDeviceIdentity();
        EXPECT_EQ(dlg.GetFirmwareVersion(), c.firmware);
    }
}

namespace {

// The suite's alert library where the program finds it (the build's "lib" folder beside the
// program's), loaded as its class is first asked for; the library's permission from its settings file.
struct AlertLibrary {
    AlertLibrary() : module(plat::locateLibrary(L"QVR.AlertConfig.so")) {}
    // Alerts while printing only (the status monitor writes the history), or not.
    static void allowWriting(bool allowed)
    {
        const std::filesystem::path file =
            std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "AlertSetting" / "setting.xml";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::trunc) << "<setting><alert><type>0</type><onprinting>1</onprinting><onerror>"
                                             << (allowed ? 0 : 1) << "</onerror><onwarning>0</onwarning></alert></setting>";
    }
    plat::SharedLibrary module;
};

// The device's history rows of one alert type as the suite's pages read them through the library:
// "severity: description".
std::vector<std::string> historyRows(const std::wstring& ipOrPort, const std::wstring& model, ALERTTYPE type)
{
    ComPtr<IAlertHistoryLog_CALDER> log;
    if (FAILED(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL, IAlertHistoryLog_CALDER::iid,
                                log.putVoid())))
        return {"no library"};
    BSTR xml;
    if (FAILED(log->GetAlertLog(BSTR(ipOrPort), BSTR(model), type, &xml)))
        return {};
    std::vector<std::string> rows;
    QXmlStreamReader reader(QString::fromStdWString(xml.str()));
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Log")) {
            const auto a = reader.attributes();
            rows.push_back((a.value(QLatin1String("Severity")).toString() + QLatin1String(": ") +
                            a.value(QLatin1String("Description")).toString())
                               .toStdString());
            reader.skipCurrentElement();
        }
    }
    return rows;
}

} // namespace

// Device alerts into the suite's history through its own library (CALDER): the job thread logs a
// paper jam (error) and a low toner (warning) of a followed job with the printer's address; a
// normal status goes as the third error type; after the release the next alert makes the
// interface again; a refused permission and an unknown OEM name write nothing.
TEST(AlertHistory, RowsThroughTheSuitesLibrary)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    AlertLibrary library;
    ASSERT_TRUE(library.module.loaded()) << library.module.error();
    AlertLibrary::allowWriting(true);
    const std::wstring ip = plat::fromUtf8(lab.addr.ip());
    CMainDlg dlg;
    CMainDlg::LaunchValues v = launch(lab.addr.ip(), 0);
    v.oemName = L"CALDER";
    dlg.SetLaunchValues(v);
    dlg.Engine().SetIsOEM(1);
    dlg.Engine().SetOEMName(L"CALDER");
    dlg.OnInitDialog();
    ASSERT_TRUE(lab.program.exits.empty());
    // The suite installed: the record's start-up half.
    dlg.Engine().SetIsWexInstalled(1);
    ASSERT_EQ(dlg.SetAlertHistoryInitData(), 1);
    EXPECT_EQ(dlg.GetLogData().ipOrPort.str(), ip);
    EXPECT_EQ(dlg.CheckAlertConfigDllVersion(), 1) << "the built library's stamp";
    EXPECT_EQ(dlg.CanAlertHistoryisWritten(), 1);

    lab.dev->snmpResponder()->set(jobTable(7, 1));
    lab.dev->snmpResponder()->set(statusBytes("04 00 02 00 40 20 10 50"));
    dlg.JobCycle();
    EXPECT_EQ(dlg.GetLogData().ERRORTYPE, ALERT_ERROR);
    EXPECT_EQ(historyRows(ip, L"QL-100", ALERT_DEVICE), std::vector<std::string>{"error: Paper Jam. Door #2"});
    lab.dev->snmpResponder()->set(statusBytes("02 00 03 00 40 20 10 50"));
    dlg.JobCycle();
    EXPECT_EQ(dlg.GetLogData().ERRORTYPE, ALERT_WARNING);
    EXPECT_EQ(dlg.GetLogData().ALERTTYPE, ALERT_TONER);
    EXPECT_EQ(historyRows(ip, L"QL-100", ALERT_TONER), std::vector<std::string>{"warning: Toner Low."});

    // A normal status (the history keeps every type but a warning as an error), after the release.
    dlg.ReleaseAlertLogComInterface();
    lab.dev->snmpResponder()->set(statusBytes("01 00 01 00 40 20 10 50"));
    dlg.JobCycle();
    dlg.SetAlertHistoyLogData(1);
    EXPECT_EQ(dlg.GetLogData().ERRORTYPE, ALERT_OTHER);
    EXPECT_EQ(historyRows(ip, L"QL-100", ALERT_DEVICE),
              (std::vector<std::string>{"error: Paper Jam. Door #2", "error: Ready"}));

    // Permission refused, then an OEM name outside the builds: nothing more is written.
    AlertLibrary::allowWriting(false);
    EXPECT_EQ(dlg.CanAlertHistoryisWritten(), 0);
    lab.dev->snmpResponder()->set(statusBytes("04 00 04 00 40 20 10 50"));
    dlg.JobCycle();
    AlertLibrary::allowWriting(true);
    CMainDlg other;
    CMainDlg::LaunchValues o = launch(lab.addr.ip(), 0);
    o.oemName = L"ZORBA";
    other.SetLaunchValues(o);
    other.SettingDlg().SetOEMName(o.oemName);
    other.Engine().SetIsWexInstalled(1);
    other.SetModelInfo(dlg.GetModelInfo());
    ASSERT_EQ(other.SetAlertHistoryInitData(), 1);
    other.Engine().SetStatusClass(4);
    other.SetAlertHistoyLogData(1);
    EXPECT_EQ(other.LogAlert(const_cast<AlertHistoryLOG_*>(&other.GetLogData())), S_OK) << "no class asked";
    EXPECT_EQ(historyRows(ip, L"QL-100", ALERT_DEVICE),
              (std::vector<std::string>{"error: Paper Jam. Door #2", "error: Ready"}));
    dlg.StopWorkers();
}

// The tray table is walked on the job thread: a walk whose answer is lost costs its 3 s there, while
// the window goes on painting from the copies the cycle hands it (its rows and levels).
TEST(JobThread, TrayWalkStaysOffTheWindow)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    const std::string column = "1.3.6.1.2.1.43.8.2.1.";
    devsim::SnmpResponder& snmp = *lab.dev->snmpResponder();
    // One tray, read at the connection.
    snmp.set({column + "3.1.1", "integer", "1"});
    snmp.set({column + "9.1.1", "integer", "250"});
    snmp.set({column + "10.1.1", "integer", "100"});
    snmp.set({column + "12.1.1", "string", "iso_a4"});
    snmp.set({column + "13.1.1", "string", "Tray 1"});
    CMainDlg dlg;
    dlg.SetLaunchValues(launch(lab.addr.ip(), 0));
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.CurrentTrays()[0].trayName, L"Tray 1") << "the connection's walk";
    dlg.SwitchUIModeToDialog();
    // From now on the count column's answers are lost.
    devsim::SnmpValue lost{column + "3.1.1", "integer", "1"};
    lost.answer = "silent";
    snmp.script(column + "3.1.1", {lost});

    std::atomic<bool> done{false};
    std::thread job([&] {
        dlg.JobCycle();
        done = true;
    });
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    const auto start = last;
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        QApplication::processEvents();
        dlg.grab();
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, now - last);
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    job.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500)) << "the lost answer";
    EXPECT_LT(longest, std::chrono::milliseconds(1000)) << "the window waited for the walk";
    EXPECT_EQ(dlg.CurrentTrays()[0].trayName, L"Tray 1") << "a failed walk keeps the rows";
    EXPECT_TRUE(dlg.StopWorkers());
}

// The window joining the job thread while that thread waits for the window: the wait ends at once,
// so the thread is joined within the bound and nothing is left running on a dialog that goes.
TEST(JobThread, StopJoinsAThreadWaitingForTheWindow)
{
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    CMainDlg dlg;
    dlg.SetLaunchValues(launch(lab.addr.ip(), 0));
    dlg.OnInitDialog();
    CMainDlg::SetPollingThreadForTests(true);
    ASSERT_EQ(dlg.StartPolling(), 1);
    // The window handles nothing meanwhile: the thread's first cycle waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(dlg.StopWorkers(2000)) << "the thread was left running";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    CMainDlg::SetPollingThreadForTests(false);
}

// The four buttons clicked on the CALDER build's dialog, connected to devsim: Troubleshooting opens
// the user's guide, Alert Settings shows the settings dialog, Order Supplies opens the supplies site
// in the desktop's browser, and Close ends a user start without a job.
TEST(ProgramRun, ButtonsDoWhatTheyShow)
{
    desktoplab::Desktop desktop;
    Lab lab;
    ASSERT_TRUE(lab.ready()) << lab.cups.log();
    launchprobetest::LaunchLog launches;
    ::setenv("WAYLAND_DISPLAY", "qvr-test-none", 1);
    ASSERT_TRUE(installGuide());
    int settingsShown = 0;
    DialogHook<CSettingsDlg>::Set([&](CSettingsDlg& shown) {
        ++settingsShown;
        EXPECT_TRUE(shown.isModal() || !shown.isVisible());
        return 2;
    });

    CMainDlg dlg;
    CMainDlg::LaunchValues v = launch(lab.addr.ip(), 1);
    v.oemName = L"CALDER";
    dlg.SetLaunchValues(v);
    dlg.Engine().SetIsOEM(1);
    dlg.Engine().SetOEMName(L"CALDER");
    dlg.Engine().SetMakerKey(L"Calder");
    dlg.OnInitDialog();
    dlg.SwitchUIModeToDialog();
    ASSERT_TRUE(dlg.isVisible());
    auto button = [&](int id) { return static_cast<QAbstractButton*>(dlg.Control(id)); };
    // The user start connects on its thread; Alert Settings is enabled once it has, and the engine
    // is the window's alone from then on.
    for (int i = 0; i < 500 && !button(1002)->isEnabled(); ++i) {
        QApplication::processEvents();
        usleep(10000);
    }
    ASSERT_TRUE(button(1002)->isEnabled());
    dlg.Engine().CheckUserGuideInstalled(L"QL-100");
    button(1000)->setEnabled(true);
    button(1000)->click();
    auto starts = launches.waitFor(1);
    ASSERT_EQ(starts.size(), 1u) << "Troubleshooting opened nothing";
    EXPECT_EQ(starts[0].program, "webprobe");
    ASSERT_EQ(starts[0].args.size(), 1u);
    EXPECT_NE(starts[0].args[0].find("guide/guide.pdf"), std::string::npos) << starts[0].args[0];

    button(1002)->click();
    EXPECT_EQ(settingsShown, 1) << "Alert Settings showed no settings dialog";
    DialogHook<CSettingsDlg>::Set({});

    button(1001)->setEnabled(true);
    button(1001)->click();
    starts = launches.waitFor(2);
    ASSERT_EQ(starts.size(), 2u) << "Order Supplies opened nothing";
    EXPECT_EQ(starts[1].program, "webprobe");
    EXPECT_EQ(starts[1].args, std::vector<std::string>{plat::toUtf8(QVR_CALDER_SUPPLIES_URL_TEXT)});

    ASSERT_TRUE(lab.program.exits.empty());
    button(1)->click();
    EXPECT_EQ(lab.program.exits, std::vector<int>{0}) << "Close left the program running";
    EXPECT_TRUE(dlg.HasExited());
    dlg.StopWorkers();
    ::unsetenv("WAYLAND_DISPLAY");
}
