// Calder.Alert as the session bus starts it: "/RegServer" writes its class and activation file,
// the first task event starts it through the device-task server's stand-in and its per-user face,
// a call that does not come from the face is refused, the quit status ends it, and
// "/UnregServer" removes the class again. On a desktop of its own: the alert list from the tray, the
// balloon and the mail of a device alert, and the alert window of a job sent to a device in error.
#include "TavBusFixture.h"

#include <AlertConfig/IQVRAlertSetting_CALDER.h>
#include <Config/IConfigMgr.h>
#include <common/FileUtil.h>
#include <common/TavTaskManager.h>
#include <common/TavTaskNotifyCallback.h>
#include <devsim/device.h>
#include <devsim/snmp_agent.h>
#include <plat/library.h>
#include <plat/registry.h>
#include <plat/text.h>
#include <plat/xml.h>
#include <platbus/activation.h>
#include <platbus/bus.h>
#include <qvrtest/child.h>
#include <qvrtest/cupslab.h>
#include <qvrtest/home.h>
#include <qvrtest/loopback.h>
#include <qvrtest/smtppeer.h>
#include <qvrtest/statusnotifierwatcher.h>
#include <qvrtest/xserver.h>
#include <tavbus/TavBusNames.h>
#include <tavbus/TavProxies.h>
#include <tavrecords/TavRecords.h>

#include <QDBusObjectPath>

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace {

// The whole file.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the condition holds within the seconds given.
bool within(const std::function<bool()>& done, int seconds = 30)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The default value of a key of the classes root, or "(none)".
std::wstring ClassKey(const std::wstring& path)
{
    plat::RegKey key;
    if (key.open(HKEY_CLASSES_ROOT, path) != ERROR_SUCCESS)
        return L"(none)";
    return key.getString(L"").value_or(L"");
}

// Runs the program with one switch; its exit code.
int RunProgram(const char* option)
{
    plat::Process p;
    if (!p.start(CALDER_ALERT_PROGRAM, {option}))
        return -1;
    return p.wait(30000) == plat::Process::WaitResult::Exited ? p.exitCode() : -2;
}

TEST(AlertBus, RegistrationActivationAndQuit)
{
    const auto trace = qvrtest::currentHome().tmp() / "alert.trace";
    ::setenv("QVR_TRACE", ("file:" + trace.string()).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tavtest::TavBusFixture f;
    ASSERT_TRUE(f.started()) << f.error();

    ASSERT_EQ(RunProgram("/RegServer"), 0);
    const std::wstring cls = L"CLSID\\{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}";
    EXPECT_EQ(ClassKey(cls), L"QVRAlert_CALDER Class");
    EXPECT_EQ(ClassKey(cls + L"\\ProgID"), L"QVRAlert.QVRAlert_CALDER.1");
    EXPECT_EQ(ClassKey(cls + L"\\VersionIndependentProgID"), L"QVRAlert.QVRAlert_CALDER");
    EXPECT_EQ(ClassKey(cls + L"\\LocalServer32"), plat::fromUtf8(CALDER_ALERT_PROGRAM));
    EXPECT_EQ(ClassKey(L"QVRAlert.QVRAlert_CALDER\\CurVer"), L"QVRAlert.QVRAlert_CALDER.1");
    EXPECT_EQ(ClassKey(L"QVRAlert.QVRAlert_CALDER.1\\CLSID"), L"{CE7CC1F0-8F55-4BFE-9811-76AA0A033920}");
    const auto service = plat::bus::sessionServiceDir(false) /
                         (plat::bus::serviceName(CLSID_QVRAlert).toStdString() + ".service");
    const std::string file = readAll(service);
    EXPECT_NE(file.find(std::string("Exec='") + CALDER_ALERT_PROGRAM + "' '-Embedding'\n"), std::string::npos)
        << file;

    ASSERT_TRUE(f.StartFace());
    // A tray menu task naming the program; its command 3 does nothing, so the program ends.
    std::vector<BYTE> record(4096, 0);
    std::vector<BYTE> action(64, 0);
    ULONG recordSize = 4096;
    ULONG actionSize = 64;
    ASSERT_TRUE(TavRecords::FillTrayMonitor(record.data(), &recordSize, 0x50001, 0, 0, L"", L"", L"key"));
    ASSERT_TRUE(TavRecords::FillInvokeAction(action.data(), &actionSize));
    plat::com::ComPtr<ITavTaskManager> manager;
    ASSERT_EQ(CreateTavTaskManager(manager), S_OK);
    ULONG id = 0;
    ASSERT_EQ(manager->CreateTask(128, recordSize, record.data(), actionSize, action.data(), &id), S_OK);
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    const QString name = plat::bus::serviceName(CLSID_QVRAlert);
    EXPECT_EQ(f.Control("Fire", {static_cast<uint>(id), 3u}), S_OK);
    EXPECT_TRUE(within([&trace] {
        return readAll(trace).find("CTavTaskNotifyCallback::OnEventNotify: EventType=327681") != std::string::npos;
    }));
    EXPECT_TRUE(within([&] { return plat::bus::nameOwner(session, name).isEmpty(); }));

    // Started again by its next event; a call from anyone but the face is refused.
    EXPECT_EQ(f.Control("Fire", {static_cast<uint>(id), 4u}), S_OK);
    ASSERT_TRUE(within([&] { return !plat::bus::nameOwner(session, name).isEmpty(); }));
    QDBusMessage m = QDBusMessage::createMethodCall(name, plat::bus::classPath(CLSID_QVRAlert),
                                                    QString::fromLatin1(tavbus::kNotifyInterface),
                                                    QStringLiteral("OnStatusNotify"));
    m.setArguments({0u, 0xFF0006u, QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))});
    HRESULT hr = S_OK;
    plat::bus::call(session, m, hr);
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_TRUE(!plat::bus::nameOwner(session, name).isEmpty());

    // The quit status through the face ends it, with its alert list open.
    RegisterTavProxies();
    plat::com::ComPtr<ITavTaskNotifyCallback> program;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlert, nullptr, CLSCTX_LOCAL_SERVER, program), S_OK);
    EXPECT_EQ(program->OnStatusNotify(0, 0xFF0006, nullptr), S_OK);
    EXPECT_TRUE(within([&] { return plat::bus::nameOwner(session, name).isEmpty(); }));
    EXPECT_NE(readAll(trace).find("CTavTaskNotifyCallback::OnStatusNotify: ulTaskID: 0, ulStatus: 16711686"),
              std::string::npos);

    ASSERT_EQ(RunProgram("/UnregServer"), 0);
    EXPECT_EQ(ClassKey(cls), L"(none)");
    EXPECT_FALSE(std::filesystem::exists(service));
    ::unsetenv("QVR_TRACE");
}

// The top-level windows of the display that have a name: "id WxH" each.
std::vector<std::pair<std::string, std::string>> namedWindows()
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::filesystem::path list = qvrtest::currentHome().tmp() / "windows.txt";
    plat::ProcessOptions o;
    o.stdoutFile = list;
    plat::Process p;
    if (!p.start("/usr/bin/xwininfo", {"-root", "-children"}, o) || p.wait(10000) != plat::Process::WaitResult::Exited)
        return out;
    std::istringstream in(readAll(list));
    for (std::string line; std::getline(in, line);) {
        const std::size_t id = line.find("0x"), quote = line.find(": (\"");
        const std::size_t size = line.find(")  ", quote == std::string::npos ? 0 : quote);
        if (id == std::string::npos || quote == std::string::npos || size == std::string::npos)
            continue;
        const std::string geometry = line.substr(size + 3, line.find('+', size) - size - 3);
        out.emplace_back(line.substr(id, line.find(' ', id) - id), geometry);
    }
    return out;
}

// The number of colours of a window's picture on the display, saved as `png`; 0 when it cannot be taken.
int coloursOf(const std::string& window, const std::filesystem::path& png)
{
    if (!qvrtest::runChild("/usr/bin/import", {"-window", window, png.string()}, {}, 20000).ok())
        return 0;
    const std::filesystem::path count = qvrtest::currentHome().tmp() / "colours.txt";
    plat::ProcessOptions o;
    o.stdoutFile = count;
    plat::Process p;
    if (!p.start("/usr/local/bin/convert", {png.string(), "-format", "%k", "info:"}, o) ||
        p.wait(20000) != plat::Process::WaitResult::Exited)
        return 0;
    return std::atoi(readAll(count).c_str());
}

// The most colours a named window of the display shows within 30 s (16 are a page, an empty box
// has one), its picture saved as `png`; the windows it saw go into `seen`.
int pageColours(const std::filesystem::path& png, std::string& seen)
{
    int colours = 0;
    for (int i = 0; i < 120 && colours < 16; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        seen.clear();
        for (const auto& [window, geometry] : namedWindows()) {
            seen += window + " " + geometry + "; ";
            colours = std::max(colours, coloursOf(window, png));
            if (colours >= 16)
                break;
        }
    }
    return colours;
}

// Calder.Alert told to quit through the face; whether its name went within 30 s.
bool quitAlertProgram()
{
    RegisterTavProxies();
    plat::com::ComPtr<ITavTaskNotifyCallback> alert;
    if (CoCreateInstance(CLSID_QVRAlert, nullptr, CLSCTX_LOCAL_SERVER, alert) != S_OK ||
        alert->OnStatusNotify(0, 0xFF0006, nullptr) != S_OK)
        return false;
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    return within([&] { return plat::bus::nameOwner(session, plat::bus::serviceName(CLSID_QVRAlert)).isEmpty(); });
}

TEST(AlertBusDesktop, TheAlertListShowsItsPageOnARealDisplay)
{
    qvrtest::XServer display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const auto trace = qvrtest::currentHome().tmp() / "alert.trace";
    ::setenv("QVR_TRACE", ("file:" + trace.string()).c_str(), 1);
    // The program laid out as installed, its page layout beside it; the bus as installed.
    const std::filesystem::path program = qvrtest::currentHome().tmp() / "program" / "Calder.Alert";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(CALDER_ALERT_PROGRAM, program, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy(QVR_ALERT_PAGES, program.parent_path() / "HTML Layouts",
                          std::filesystem::copy_options::recursive);
    tavtest::TavBusFixture f(true, true);
    ASSERT_TRUE(f.started()) << f.error();
    plat::Process reg;
    ASSERT_TRUE(reg.start(program, {"/RegServer"}));
    ASSERT_EQ(reg.wait(30000), plat::Process::WaitResult::Exited);
    ASSERT_TRUE(f.StartFace());

    // The tray menu's "Alert List" (its command 4) opens the list.
    std::vector<BYTE> record(4096, 0), action(64, 0);
    ULONG recordSize = 4096, actionSize = 64;
    ASSERT_TRUE(TavRecords::FillTrayMonitor(record.data(), &recordSize, 0x50001, 0, 0, L"", L"", L"key"));
    ASSERT_TRUE(TavRecords::FillInvokeAction(action.data(), &actionSize));
    plat::com::ComPtr<ITavTaskManager> manager;
    ASSERT_EQ(CreateTavTaskManager(manager), S_OK);
    ULONG id = 0;
    ASSERT_EQ(manager->CreateTask(128, recordSize, record.data(), actionSize, action.data(), &id), S_OK);
    EXPECT_EQ(f.Control("Fire", {static_cast<uint>(id), 4u}), S_OK);

    // Its window on the display shows the page: far more than the one colour of an empty box.
    const std::filesystem::path png = qvrtest::currentHome().tmp() / "alertlist.png";
    std::string seen;
    EXPECT_GE(pageColours(png, seen), 16) << seen << readAll(trace);

    EXPECT_TRUE(quitAlertProgram());
    ::unsetenv("QVR_TRACE");
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

namespace fs = std::filesystem;

// The programs laid out in one folder as installed: Calder.Alert and Pennant.exe with the tray file
// and icon, and the page layout (the alert program's pages with the mail's template and pictures).
void installProgram(const fs::path& folder)
{
    fs::create_directories(folder);
    fs::copy_file(CALDER_ALERT_PROGRAM, folder / "Calder.Alert", fs::copy_options::overwrite_existing);
    fs::copy_file(PENNANT_PROGRAM, folder / "Pennant.exe", fs::copy_options::overwrite_existing);
    for (const char* file : {"SystemTray.xml", "pennant.png"})
        fs::copy_file(fs::path(PENNANT_PROGRAM).parent_path() / file, folder / file,
                      fs::copy_options::overwrite_existing);
    const fs::path layout = folder / "HTML Layouts";
    fs::copy(QVR_ALERT_PAGES, layout, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(ALERTSETTINGS_PAGES, layout, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Runs a program of the folder with the arguments; whether it ended with 0 within 30 seconds.
bool runIn(const fs::path& program, const std::vector<std::string>& args)
{
    plat::Process p;
    return p.start(program, args) && p.wait(30000) == plat::Process::WaitResult::Exited && p.exitCode() == 0;
}

// A call of the face on the session bus; its reply.
QDBusMessage faceCall(const char* member, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(tavbus::FaceName(), QString::fromLatin1(tavbus::kFacePath),
                                                    QString::fromLatin1(tavbus::kFaceInterface),
                                                    QString::fromLatin1(member));
    m.setArguments(args);
    HRESULT hr = S_OK;
    return plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), m, hr);
}

// Tickwell and QVR.AlertConfig registered as installed.
void registerAlertLibraries()
{
    static plat::SharedLibrary tickwell(TICKWELL_LIBRARY);
    ASSERT_TRUE(tickwell.loaded()) << tickwell.error();
    ASSERT_EQ(tickwell.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
    static plat::SharedLibrary config(ALERTCONFIG_LIBRARY);
    ASSERT_TRUE(config.loaded()) << config.error();
    ASSERT_EQ(config.function<HRESULT (*)()>("DllRegisterServer")(), S_OK);
}

// The settings page's file, the main program's device list stored, and the settings saved as the
// alert settings page saves them.
void saveSettings(const std::string& settingsFile, std::wstring deviceList, _QVR_ALERT_SETTING& wish)
{
    const fs::path data = plat::toUtf8(FileUtil::GetAllUsersFolder());
    fs::create_directories(data / "AlertSetting");
    std::ofstream(data / "AlertSetting" / "alertsettings.xml") << settingsFile;
    ASSERT_EQ(IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", deviceList), 0);
    plat::com::ComPtr<IQVRAlertSetting_CALDER> settings;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_INPROC_SERVER,
                               IQVRAlertSetting_CALDER::iid, settings.putVoid()),
              S_OK);
    ASSERT_EQ(settings->SetSetting(&wish, QVR_ALERT_FLAG_PRINTING | QVR_ALERT_FLAG_DEVICE | QVR_ALERT_FLAG_EMAIL),
              S_OK);
}

// The installed programs on a desktop of their own: the daemon (its clock moved by the test) and its
// face with the bus tray, Calder.Alert and Pennant.exe in one program folder, QVR.AlertConfig and
// Tickwell registered, the bus held to the shipped policy, a network device of devsim's default
// description and a real SMTP server. The settings ask for error alerts and their mail.
TEST(AlertBusDesktop, ACoverOpenedGivesTheBalloonWhoseClickShowsTheAlertListAndTheMailGoesOut)
{
    qvrtest::XServer display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    display.UseForQt();
    const auto trace = qvrtest::currentHome().tmp() / "alert.trace";
    ::setenv("QVR_TRACE", ("file:" + trace.string()).c_str(), 1);
    // The program's exit code is checked. Under the address checker two checks would end it that
    // find what other libraries do: the web engine's own page teardown frees an object of its with a
    // size other than it was made with, and the display's graphics driver, unloaded at the end,
    // leaves blocks that the leak check can no longer name.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
        ::setenv("ASAN_OPTIONS", (std::string(asan) + ":new_delete_type_mismatch=0:detect_leaks=0").c_str(),
                 1);

    const fs::path folder = qvrtest::currentHome().tmp() / "program";
    installProgram(folder);
    ASSERT_NO_FATAL_FAILURE(registerAlertLibraries());
    qvrtest::SmtpPeer smtp;
    qvrtest::LoopbackAddress address;
    devsim::Options options = devsim::Options::at(address.ip());
    options.snmpResponder = true;
    devsim::Device device(devsim::loadDescription(fs::path(QVR_DEVSIM_FIXTURES) / "default.xml"), options);
    device.start();

    tavtest::TavBusFixture f(true, true);
    ASSERT_TRUE(f.started()) << f.error();
    qvrtest::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.started()) << watcher.error();
    ASSERT_TRUE(runIn(folder / "Calder.Alert", {"/RegServer"}));
    ASSERT_TRUE(f.StartFace());
    ASSERT_TRUE(runIn(folder / "Pennant.exe", {"/i"}));

    // The device listed by the main program; the settings saved as the alert settings page saves them.
    const fs::path data = plat::toUtf8(FileUtil::GetAllUsersFolder());
    _QVR_ALERT_SETTING on;
    on.alertType_ = 1;
    on.onError_ = 1;
    on.emailEnabled_ = 1;
    on.ulPollingInterval_ = 5000;
    ASSERT_NO_FATAL_FAILURE(saveSettings(
        "<alertsettings><printeralert><howoften>1</howoften><when><onerror><enabled>1</enabled></onerror>"
        "</when></printeralert><emailalert><statussetup>1</statussetup><smtpconfig><server>" +
            smtp.ip() +
            "</server><email1><id>me@example.test</id><enabled>1</enabled></email1></smtpconfig>"
            "<content><title>Printer alert</title></content></emailalert></alertsettings>",
        L"<devicelist><printerinfo printername=\"QVR M5521cdn\" modelname=\"QVR M5521cdn\" ipaddress=\"" +
            plat::fromUtf8(address.ip()) + L"\" isusb=\"0\"/></devicelist>",
        on));

    // The cover opens; the daemon's reads of the device find it and the alert program takes it in.
    device.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", "04 20 00 00 50 37 1E 05"});
    bool taken = false;
    for (int i = 0; i < 30 && !taken; ++i) {
        ASSERT_EQ(f.Control("Advance", {5000u}), S_OK);
        taken = within([&] { return readAll(trace).find("ShowAlertList: End!") != std::string::npos; }, 2);
    }
    ASSERT_TRUE(taken) << readAll(trace);

    // The DeviceAlert tick: the balloon at the face's icon.
    ASSERT_EQ(f.Control("Advance", {60000u}), S_OK);
    QString tray;
    EXPECT_TRUE(within([&] {
        tray = faceCall("TrayState").arguments().value(0).toStringList().join(QLatin1Char('\n'));
        return tray.contains(QLatin1String("balloon=Check your printer | Calder Wexley has found some printer"));
    })) << tray.toStdString() << readAll(trace);

    // Its click opens the alert list, whose page is on the display.
    EXPECT_TRUE(faceCall("ClickBalloon", {1}).arguments().value(0).toBool());
    const fs::path png = fs::path(QVR_SCREENSHOT_DIR) / "alert-list-from-balloon.png";
    fs::create_directories(png.parent_path());
    std::string seen;
    EXPECT_GE(pageColours(png, seen), 16) << seen << readAll(trace);

    // The EmailAlert tick: the mail of the alert reaches the server.
    ASSERT_EQ(f.Control("Advance", {1800000u}), S_OK);
    ASSERT_TRUE(smtp.WaitForMails(1, 30000)) << readAll(trace);
    const qvrtest::SmtpPeer::Mail mail = smtp.Mails()[0];
    EXPECT_EQ(mail.rcpt, std::vector<std::string>{"me@example.test"});
    EXPECT_NE(mail.data.find("Front cover open"), std::string::npos) << mail.data;
    EXPECT_NE(mail.data.find(address.ip()), std::string::npos) << mail.data;

    // The session's end terminates the program: it ends as its quit does and keeps the device's
    // state for its next run, which would otherwise tell the same alert again.
    const std::optional<std::uint32_t> pid =
        f.bus().ownerPid(false, plat::bus::serviceName(CLSID_QVRAlert).toStdString());
    ASSERT_TRUE(pid);
    ASSERT_EQ(::kill(static_cast<pid_t>(*pid), SIGTERM), 0);
    int status = -1;
    ASSERT_EQ(::waitpid(static_cast<pid_t>(*pid), &status, 0), static_cast<pid_t>(*pid));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const plat::xml::ParseResult saved = plat::xml::parseFile(data / "UIScripts" / "AlertList.xml");
    ASSERT_TRUE(saved.doc);
    EXPECT_NE(plat::xml::selectSingle(saved.doc.get(), "/AlertList/DevStates/device/state"), nullptr)
        << readAll(data / "UIScripts" / "AlertList.xml");
    ::unsetenv("QVR_TRACE");
}

// A job sent from this user to the queue of a device whose cover is open: the alert settings ask
// for alerts on printing and on errors, so the settings' print-job task wakes the alert program
// through the daemon's watch of the scheduler, and the device's alert window shows its page; then
// the program is told to quit, or its session ends (its bus, then its display).
void jobToADeviceInError(bool sessionEnds)
{
    // The scheduler first: the buses, and so the daemon and the alert program, are started after it.
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    std::optional<qvrtest::XServer> display;
    display.emplace();
    ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    display->UseForQt();
    const auto trace = qvrtest::currentHome().tmp() / "alert.trace";
    ::setenv("QVR_TRACE", ("file:" + trace.string()).c_str(), 1);

    const fs::path folder = qvrtest::currentHome().tmp() / "program";
    installProgram(folder);
    ASSERT_NO_FATAL_FAILURE(registerAlertLibraries());
    qvrtest::LoopbackAddress address;
    devsim::Options options = devsim::Options::at(address.ip());
    options.snmpResponder = true;
    devsim::Device device(devsim::loadDescription(fs::path(QVR_DEVSIM_FIXTURES) / "default.xml"), options);
    device.start();
    device.snmpResponder()->set({devsim::snmpoid::kStatus, "hex", "04 20 00 00 50 37 1E 05"});
    // The queue holds its jobs, as one waiting for a device that cannot print does.
    ASSERT_TRUE(cups.add("t100", "socket://" + address.ip()));
    ASSERT_TRUE(cups.stop("t100"));

    tavtest::TavBusFixture f(true, true);
    ASSERT_TRUE(f.started()) << f.error();
    ASSERT_TRUE(runIn(folder / "Calder.Alert", {"/RegServer"}));
    ASSERT_TRUE(f.StartFace());
    const fs::path data = plat::toUtf8(FileUtil::GetAllUsersFolder());
    _QVR_ALERT_SETTING on;
    on.alertType_ = 1;
    on.onPrinting_ = 1;
    on.onError_ = 1;
    on.ulPollingInterval_ = 5000;
    ASSERT_NO_FATAL_FAILURE(saveSettings(
        "<alertsettings><printeralert><howoften>1</howoften><when><printing>1</printing><onerror><enabled>1"
        "</enabled></onerror></when></printeralert></alertsettings>",
        L"<devicelist><printerinfo printername=\"t100\" modelname=\"QVR M5521cdn\" drivername=\"QVR M5521cdn\" "
        L"ipaddress=\"" +
            plat::fromUtf8(address.ip()) + L"\" isusb=\"0\" bisfromspooler=\"1\"/></devicelist>",
        on));

    // The settings made the queue's print-job task, so the daemon watches the scheduler.
    ASSERT_TRUE(within([&] { return f.Control("Spooler", {}) == S_OK; })) << readAll(data / "AlertSetting" / "tavinfo.xml");
    const fs::path job = qvrtest::currentHome().tmp() / "job.txt";
    std::ofstream(job) << "a page\n";
    ASSERT_GT(cupsPrintFile("t100", job.c_str(), "alert job", 0, nullptr), 0) << cupsLastErrorString();
    EXPECT_TRUE(within([&] { return readAll(trace).find("EventType=65536") != std::string::npos; }))
        << readAll(trace);

    // The device's alert window is on the display with its page.
    const fs::path png =
        fs::path(QVR_SCREENSHOT_DIR) / (sessionEnds ? "alert-window-session-ends.png" : "alert-window-from-job.png");
    fs::create_directories(png.parent_path());
    std::string seen;
    EXPECT_GE(pageColours(png, seen), 16) << seen << readAll(trace);

    if (sessionEnds) {
        // The session ends under the open window, its bus and then its display: the program ends
        // too, never waits on.
        const std::optional<std::uint32_t> pid =
            f.bus().ownerPid(false, plat::bus::serviceName(CLSID_QVRAlert).toStdString());
        ASSERT_TRUE(pid);
        f.bus().stopSession();
        display.reset();
        EXPECT_TRUE(within([&] { return qvrtest::processEnded(*pid); })) << readAll(trace);
    } else {
        EXPECT_TRUE(quitAlertProgram()) << readAll(trace);
    }
    ::unsetenv("QVR_TRACE");
}

TEST(AlertBusDesktop, AJobSentToADeviceInErrorOpensItsAlertWindow)
{
    jobToADeviceInError(false);
}

// The same window when the session ends: the program ends with it.
TEST(AlertBusDesktop, AnOpenAlertWindowEndsWithItsSession)
{
    jobToADeviceInError(true);
}

} // namespace
