// One monitor per port and one monitoring window for the user, with Brisel processes on a private
// session bus: the same port ends the second start (0) and brings the first forward; a user start
// for another port asks the running monitor (Yes closes it, No keeps it); a driver start gets the
// information box; an open box answers 3; calls and the uninstall signal of another uid count for
// nothing; invalid launch values exit with -1.
#include "brisel/PrinterStatusBus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/folders.h"
#include "plat/localaddresses.h"
#include "plat/named.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "platbus/bus.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/login1stub.h"
#include "qvrtest/loopback.h"
#include "qvrtest/notifieritem.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/qtapp.h"
#include "qvrtest/statusnotifierwatcher.h"
#include "qvrtest/xserver.h"
#include "statusmon/Logger.h"
#include "statusmonui/StatusMonitorWindow.h"

namespace {

// The test's end of the dialog and its answers to message boxes.
struct Setting {
    Setting()
    {
        qvrtest::qtApp("brisel_tests");
        StatusMonitorWindow::SetExitHookForTests([this](int code) { exits.push_back(code); });
        StatusMonitorWindow::SetPollingThreadForTests(false);
    }
    ~Setting()
    {
        StatusMonitorWindow::SetExitHookForTests({});
        StatusMonitorWindow::SetPollingThreadForTests(true);
        DialogHook<QVRMessageBox>::Set({});
        PrinterStatusBus::SetOwnUidForTests(static_cast<std::uint32_t>(::getuid()));
    }
    std::vector<int> exits;
};

// Starts Brisel with the arguments on the offscreen platform, or with the environment given.
plat::Process brisel(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& environment = {{"QT_QPA_PLATFORM", "offscreen"}})
{
    plat::Process p;
    plat::ProcessOptions o;
    o.environment = environment;
    EXPECT_TRUE(p.start(BRISEL_PROGRAM, args, o));
    return p;
}

// Runs the event loop until the program ends (at most ten seconds); its exit code, or -2.
int waitServing(plat::Process& p)
{
    for (int i = 0; i < 1000; ++i) {
        QApplication::processEvents();
        if (p.wait(10) == plat::Process::WaitResult::Exited)
            return p.exitCode();
    }
    p.kill();
    return -2;
}

// Runs the event loop until the name has an owner (at most ten seconds).
bool waitOwned(const QString& name)
{
    const QDBusConnection bus = plat::bus::connection(plat::bus::Bus::Session);
    for (int i = 0; i < 1000; ++i) {
        QApplication::processEvents();
        if (!plat::bus::nameOwner(bus, name).isEmpty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The arguments of a start for the port.
std::vector<std::string> startFor(const std::string& port, bool byUser)
{
    // Arguments are joined by one blank, as the command line has them.
    std::vector<std::string> a{"/PrinterName:\"P\"", "/PortName:\"" + port + "\"", "/ModelName:\"M\"",
                               "/Lang:\"en\""};
    if (byUser)
        a.insert(a.begin() + 3, "/ByUser");
    return a;
}

// A monitor of this process on the port, idle and started by the user.
struct RunningMonitor {
    explicit RunningMonitor(const std::wstring& port, int byUser = 1)
        : window(StatusMonitorWindow::Create()), dlg(*window), bus(window.get())
    {
        StatusMonitorWindow::LaunchValues v;
        v.printerName = L"P0";
        v.portName = port;
        v.modelName = L"M";
        v.lang = L"EN";
        v.byUser = byUser;
        dlg.SetLaunchValues(v);
        dlg.InitializeControls();
        mutex.create(port);
        published = bus.Publish(port);
    }
    std::unique_ptr<StatusMonitorWindow> window;
    StatusMonitorWindow& dlg;
    PrinterStatusBus bus;
    plat::NamedMutex mutex;
    bool published = false;
};

// The status monitor's activation lines while it lives: the style lines of "_tWinMain" and
// "Run Old Instance.".
class ActivationLog {
public:
    ActivationLog()
    {
        Logger::CaptureUserLogForTests([this](const std::wstring& line) {
            if (line.starts_with(L"_tWinMain") || line == L"Run Old Instance.") {
                std::lock_guard lock(m_lock);
                m_lines.push_back(line);
            }
        });
    }
    ~ActivationLog() { Logger::CaptureUserLogForTests({}); }
    std::vector<std::wstring> lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_lines;
};

} // namespace

// The same port: the second start ends with 0 and the first comes forward, its style logged before
// "Run Old Instance.".
TEST(Instances, SamePortEndsTheSecond)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    RunningMonitor first(L"USB001");
    ASSERT_TRUE(first.published);
    EXPECT_FALSE(first.dlg.IsShown());
    ActivationLog log;
    plat::Process second = brisel(startFor("usb001", true));
    EXPECT_EQ(waitServing(second), 0);
    EXPECT_TRUE(first.dlg.IsShown()) << "activated";
    EXPECT_EQ(log.lines(), (std::vector<std::wstring>{L"_tWinMain : Current style = 0x0.................",
                                                      L"Run Old Instance."}));
}

// A start without a port name still asks the running monitor of another port and brings it
// forward, so it ends with 0, not with the invalid launch values' -1.
TEST(Instances, StartWithoutPortNameBringsTheRunningMonitorForward)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    RunningMonitor first(L"USB015");
    ASSERT_TRUE(first.published);
    int boxes = 0;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox&) { return ++boxes, 1; });
    ActivationLog log;
    plat::Process start = brisel({"/PrinterName:\"P\"", "/ModelName:\"M\"", "/Lang:\"en\""});
    EXPECT_EQ(waitServing(start), 0);
    EXPECT_EQ(boxes, 1) << "the running monitor was asked";
    EXPECT_TRUE(first.dlg.IsShown());
    EXPECT_EQ(log.lines().back(), L"Run Old Instance.");
}

// A user start for another port while the user's monitor is idle: No keeps it (the start ends),
// Yes closes it (the start runs); a driver start gets the information box.
TEST(Instances, AnotherPortAsksTheRunningMonitor)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    RunningMonitor first(L"USB002");
    ASSERT_TRUE(first.published);
    std::vector<QString> boxes;
    int answer = 7;
    unsigned nested = 0;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        boxes.push_back(box.buttons().size() == 2 ? QStringLiteral("question")
                                                  : QStringLiteral("information"));
        nested = first.dlg.OnTrayProc(1);
        return answer;
    });
    plat::Process no = brisel(startFor("usb001", true));
    EXPECT_EQ(waitServing(no), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("question"));
    EXPECT_EQ(nested, 3u) << "a second question while the box is open";
    EXPECT_TRUE(setting.exits.empty());
    EXPECT_TRUE(first.dlg.IsShown());

    plat::Process driver = brisel(startFor("usb003", false));
    EXPECT_EQ(waitServing(driver), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], QStringLiteral("information"));
    EXPECT_TRUE(setting.exits.empty());

    answer = 6;
    plat::Process yes = brisel(startFor("usb001", true));
    EXPECT_TRUE(waitOwned(PrinterStatusBus::NameOfPort(L"USB001"))) << "the new start runs";
    for (int i = 0; i < 100 && setting.exits.empty(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(setting.exits, std::vector<int>{0}) << "the asked monitor closed";
    yes.kill();
    yes.wait(5000);
}

// A driver start for another printer needs no person: it gets its answer at once and ends while the
// running monitor's information box is still open.
TEST(Instances, InformationBoxAnswersAtOnce)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    RunningMonitor first(L"USB012");
    ASSERT_TRUE(first.published);
    plat::Process driver;
    bool endedWhileOpen = false;
    int boxes = 0;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox&) {
        ++boxes;
        for (int i = 0; i < 800 && !endedWhileOpen; ++i) {
            QApplication::processEvents();
            endedWhileOpen = driver.wait(10) == plat::Process::WaitResult::Exited;
        }
        return 1;
    });
    driver = brisel(startFor("usb013", false));
    EXPECT_EQ(waitServing(driver), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(endedWhileOpen) << "the start waited for the box";
}

// A question nobody answers closes itself as No when its time is up; a new start waits for the
// answer no longer than its bound, and says so.
TEST(Instances, UnansweredQuestionIsBounded)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    RunningMonitor first(L"USB014");
    ASSERT_TRUE(first.published);
    StatusMonitorWindow::SetQuestionTimeoutForTests(300);
    // A box still open after five seconds is closed, so a failure cannot hang the test.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    guard.start(5000);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(first.dlg.OnTrayProc(1), 1u) << "kept, as No";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    StatusMonitorWindow::SetQuestionTimeoutForTests(StatusMonitorWindow::kQuestionTimeoutMs);

    // The user takes longer than the caller's bound.
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox&) {
        for (int i = 0; i < 200; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 6;
    });
    const QDBusConnection bus = plat::bus::connection(plat::bus::Bus::Session);
    std::atomic<bool> done{false};
    unsigned reply = 7;
    std::chrono::steady_clock::duration waited{};
    std::thread caller([&] {
        const auto called = std::chrono::steady_clock::now();
        reply = PrinterStatusBus::CallTrayProc(bus, PrinterStatusBus::NameOfPort(L"USB014"), 1, 300);
        waited = std::chrono::steady_clock::now() - called;
        done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    caller.join();
    EXPECT_EQ(reply, 0u) << "no answer within the bound";
    EXPECT_LT(waited, std::chrono::seconds(2));
}

// Calls and the uninstall signal of another uid count for nothing; ours end the monitor.
TEST(Instances, AnotherUidIsRefused)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    RunningMonitor first(L"USB004");
    ASSERT_TRUE(first.published);
    const QDBusConnection bus = plat::bus::connection(plat::bus::Bus::Session);
    const QString name = PrinterStatusBus::NameOfPort(L"USB004");
    const auto uninstall =
        QDBusMessage::createSignal(QStringLiteral("/Calder/Application"), QStringLiteral("org.qvr.Calder"),
                                   QStringLiteral("StartWexUninstall"));
    PrinterStatusBus::SetOwnUidForTests(static_cast<std::uint32_t>(::getuid()) + 4242);
    std::atomic<bool> done{false};
    HRESULT hr = S_OK;
    std::thread caller([&] {
        plat::bus::call(bus,
                        QDBusMessage::createMethodCall(name, QLatin1String(PrinterStatusBus::kPath),
                                                       QLatin1String(PrinterStatusBus::kInterface),
                                                       QStringLiteral("Activate")),
                        hr);
        done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    caller.join();
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_FALSE(first.dlg.IsShown());
    bus.send(uninstall);
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(setting.exits.empty()) << "another uid's uninstall is ignored";
    PrinterStatusBus::SetOwnUidForTests(static_cast<std::uint32_t>(::getuid()));
    bus.send(uninstall);
    for (int i = 0; i < 200 && setting.exits.empty(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(setting.exits, std::vector<int>{0});
}

// A printer name without quotes made of the key's own characters: the start is invalid (-1).
TEST(Instances, InvalidLaunchValuesExitWithMinusOne)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    plat::Process p =
        brisel({"/PrinterName:Printer", "/PortName:\"usb009\"", "/ModelName:\"M\"", "/Lang:\"en\""});
    EXPECT_EQ(waitServing(p), 255);
}

// A start for a port no queue of the scheduler uses ends at once, as before, but says why on
// standard error (and in the journal), and leaves no folder of its own behind.
TEST(Instances, APortWithoutAQueueSaysSoAndLeavesNoFolder)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    Setting setting;
    for (bool byUser : {true, false}) {
        SCOPED_TRACE(byUser);
        const std::filesystem::path err = qvrtest::currentHome().tmp() / "brisel.err";
        plat::Process p;
        plat::ProcessOptions o;
        o.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
        o.stderrFile = err;
        std::vector<std::string> args = startFor("IP_NOWHERE", byUser);
        args[0] = "/PrinterName:\"nowhere\"";
        ASSERT_TRUE(p.start(BRISEL_PROGRAM, args, o));
        EXPECT_EQ(waitServing(p), 0);
        std::ifstream in(err);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("no printer queue of this computer uses the port \"IP_NOWHERE\" of the printer "
                            "\"nowhere\""),
                  std::string::npos)
            << text;
        EXPECT_FALSE(std::filesystem::exists(plat::runtimeDir() / ("Brisel." + std::to_string(p.pid()))));
    }
}

// The login manager's PrepareForSleep pauses the job thread and its end resumes it.
TEST(Instances, PrepareForSleepPausesAndResumes)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    qvrtest::Login1Stub login;
    ASSERT_TRUE(login.started()) << login.error();
    Setting setting;
    RunningMonitor first(L"USB005");
    ASSERT_TRUE(first.published);
    StatusMonitorWindow::SetPollingThreadForTests(true);
    first.dlg.StartPolling();
    const auto waitFor = [&](bool suspended) {
        for (int i = 0; i < 500 && first.dlg.IsPollingSuspended() != suspended; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return first.dlg.IsPollingSuspended() == suspended;
    };
    ASSERT_TRUE(login.prepareForSleep(true));
    EXPECT_TRUE(waitFor(true));
    ASSERT_TRUE(login.prepareForSleep(false));
    EXPECT_TRUE(waitFor(false));
    EXPECT_TRUE(first.dlg.StopWorkers());
}

// A fatal signal leaves a short report in the process's own folder.
TEST(Instances, ACrashLeavesAReport)
{
    qvrtest::PrivateBus buses;
    ASSERT_TRUE(buses.started()) << buses.error();
    Setting setting;
    plat::Process p = brisel(startFor("usb006", true));
    ASSERT_TRUE(waitOwned(PrinterStatusBus::NameOfPort(L"USB006")));
    const pid_t pid = p.pid();
    ASSERT_EQ(::kill(pid, SIGSEGV), 0);
    ASSERT_EQ(p.wait(10000), plat::Process::WaitResult::Exited);
    EXPECT_TRUE(p.signaled());
    const std::filesystem::path report =
        plat::runtimeDir() / ("Brisel." + std::to_string(pid)) / "BriselCrashDump.dmp";
    std::ifstream in(report);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text.rfind("Brisel crash: signal 11", 0), 0u) << report;
}

namespace {

// The job table of one job of this computer (its first address over 15 dots) preparing.
devsim::SnmpValue preparingJobOfThisComputer()
{
    const std::string own = plat::firstLocalIPv4();
    std::string padded(15, '.');
    padded.replace(0, std::min<std::size_t>(15, own.size()), own.substr(0, 15));
    char record[64];
    std::snprintf(record, sizeof record, "%s%10d%4d", padded.c_str(), 7, 8);
    devsim::SnmpValue v;
    v.oid = "1.3.6.1.4.1.236.11.5.1.12.14.1.0";
    v.type = "string";
    v.value = record;
    return v;
}

// A printer queue of a devsim printer (devsim's responder on a loopback address of its own) and a
// desktop for Brisel: private buses, an X server with a notification-area watcher and the scheduler.
struct DesktopPrinter {
    DesktopPrinter(const std::string& queue, const devsim::Description& description)
    {
        if (!buses.started() || display.name().empty() || !watcher.started() || !cups.started() ||
            !cups.add(queue, "socket://" + addr.ip() + ":9100"))
            return;
        devsim::Options options = devsim::Options::at(addr.ip());
        options.rawPort = 0;
        options.snmpResponder = true;
        printer = std::make_unique<devsim::Device>(description, options);
        printer->start();
    }
    // Why the desktop is not there; empty when it is.
    std::string failure() const
    {
        if (!buses.started())
            return buses.error();
        if (display.name().empty())
            return "Xvfb did not start";
        if (!watcher.started())
            return watcher.error();
        return printer ? std::string() : cups.log();
    }
    // Brisel on the X server with the arguments.
    plat::Process start(const std::vector<std::string>& args,
                        std::map<std::string, std::string> environment = {}) const
    {
        environment.insert({{"QT_QPA_PLATFORM", "xcb"},
                            {"QT_QPA_PLATFORMTHEME", "generic"},
                            {"XDG_CURRENT_DESKTOP", ""},
                            {"DISPLAY", display.name()}});
        return brisel(args, environment);
    }
    qvrtest::PrivateBus buses;
    qvrtest::XServer display;
    qvrtest::StatusNotifierWatcher watcher;
    qvrtest::CupsLab cups;
    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> printer;
};

} // namespace

// The tray menu's Exit, chosen on the taskbar's notification item of a driver start that follows a
// job of a devsim printer: the program ends through its normal end, so the logger's last text
// ("<-- LEAVE") follows its first in the debugger output.
TEST(Instances, MenuExitEndsWithTheLoggersLeave)
{
    DesktopPrinter desk(
        "net7",
        devsim::parseDescription(
            "<device model=\"QL-100\"><snmp community=\"public\"><status>01 00 01 00 40 20 10 50</status>"
            "<value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" "
            "value=\"MFG:Calder;MDL:QL-100;\"/></snmp><http><path name=\"/Glintpad/sm.xml\" "
            "file=\"sm.xml\" type=\"text/xml\"/></http></device>",
            BRISEL_FIXTURES));
    ASSERT_EQ(desk.failure(), "");
    const qvrtest::StatusNotifierWatcher& watcher = desk.watcher;
    desk.printer->snmpResponder()->set(preparingJobOfThisComputer());
    Setting setting;
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\Veltor\\PrintingAlert"), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"BriselDebugMode", 1), ERROR_SUCCESS);
    const std::filesystem::path trace = qvrtest::currentHome().tmp() / "brisel-trace.log";
    plat::Process p = desk.start({"/PrinterName:\"net7\"", "/PortName:\"IP_" + desk.addr.ip() + "\"",
                                  "/ModelName:\"QL-100\"", "/Lang:\"en\""},
                                 {{"QVR_TRACE", "file:" + trace.string()}});
    for (int i = 0; i < 2000 && watcher.items().isEmpty(); ++i) {
        if (p.wait(10) == plat::Process::WaitResult::Exited)
            break;
    }
    ASSERT_FALSE(watcher.items().isEmpty()) << "the icon did not come";
    // The job thread's cycles go on in the tray while the job prepares.
    ASSERT_EQ(p.wait(2500), plat::Process::WaitResult::TimedOut) << "ended by itself";
    const QString item = watcher.items().front();
    const QString service = item.left(item.indexOf(QLatin1Char('/')));
    const QDBusConnection bus = plat::bus::connection(plat::bus::Bus::Session);
    QDBusMessage get = QDBusMessage::createMethodCall(service, item.mid(service.size()),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QString menu =
        qdbus_cast<QDBusObjectPath>(qdbus_cast<QDBusVariant>(bus.call(get).arguments().value(0)).variant()).path();
    QDBusMessage layout = QDBusMessage::createMethodCall(service, menu, QStringLiteral("com.canonical.dbusmenu"),
                                                         QStringLiteral("GetLayout"));
    layout << 0 << -1 << QStringList{QStringLiteral("label")};
    // The title, a separator and Exit (its text the language's, none without a language file).
    const auto entries = qvrtest::menuEntriesOf(bus.call(layout));
    ASSERT_EQ(entries.size(), 3u);
    const int exit = entries[2].first;
    QDBusMessage click = QDBusMessage::createMethodCall(service, menu, QStringLiteral("com.canonical.dbusmenu"),
                                                        QStringLiteral("Event"));
    click << exit << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
    bus.call(click);
    ASSERT_EQ(p.wait(10000), plat::Process::WaitResult::Exited);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(plat::runtimeDir() / ("Brisel." + std::to_string(p.pid()))))
        << "the fetched files' folder goes with the program";
    std::vector<std::string> texts;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find("*** BRISEL ***") != std::string::npos)
            texts.push_back(line.substr(line.find("] ") + 2));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "*** BRISEL *** --> ENTER");
    EXPECT_EQ(texts.back(), "*** BRISEL *** <-- LEAVE");
}

namespace {

// A command's standard output (at most ten seconds); empty when it failed.
std::string outputOf(const std::string& command)
{
    std::string out;
    // One thread each: OpenMP's waiting threads (Tesseract's, ImageMagick's) take far past the bound
    // of a loaded machine.
    if (FILE* pipe =
            ::popen(("timeout 10 env OMP_THREAD_LIMIT=1 " + command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The id of the display's top-level window with the title; empty when there is none.
std::string windowTitled(const std::string& display, const std::string& title)
{
    const std::string tree = outputOf("xwininfo -display " + display + " -root -children");
    const std::size_t at = tree.find("\"" + title + "\"");
    if (at == std::string::npos)
        return {};
    const std::size_t line = tree.rfind('\n', at);
    const std::size_t start = tree.find("0x", line == std::string::npos ? 0 : line);
    return start < at ? tree.substr(start, tree.find(' ', start) - start) : std::string();
}

// The text OCR reads in the window's caption and status line (its picture kept as `picture`).
std::string statusLineOf(const std::string& display, const std::string& window,
                         const std::filesystem::path& picture)
{
    const std::filesystem::path line = picture.parent_path() / (picture.stem().string() + "-line.png");
    if (outputOf("import -display " + display + " -window " + window + " " + picture.string() + " && echo ok")
            .empty())
        return {};
    // The band of the caption and the status line (420 x 26 pixels at (62, 12) of the client area).
    outputOf("convert " + picture.string() + " -crop 420x80+60+0 +repage -colorspace Gray -resize 400% " +
             line.string() + " && echo ok");
    std::string text = outputOf("tesseract " + line.string() + " stdout --psm 6");
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.erase(0, 1);
    return text;
}

} // namespace

// Brisel as an install lays it out (its language file beside it), started by the user under a real
// X server for the simulated device as scripts/run starts it: its window is titled, its status line
// reads the device's state, and each change of state while it stays connected is on the window at
// the next polls.
TEST(Instances, WindowShowsTheStateAndEachChange)
{
    DesktopPrinter desk("net8",
                        devsim::loadDescription(std::filesystem::path(QVR_DEVSIM_FIXTURES) / "default.xml"));
    ASSERT_EQ(desk.failure(), "");
    Setting setting;
    plat::Process p = desk.start({"/PrinterName:\"net8\"", "/PortName:\"IP_" + desk.addr.ip() + "\"",
                                  "/ModelName:\"QL-100\"", "/Lang:\"en\"", "/ByUser"});
    const std::string display = desk.display.name();
    const std::filesystem::path shots = std::filesystem::path(QVR_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    // Waits up to the bound for the status line to read the text, and reads it once more after it; the
    // text, or the last one read. The bound is of time: a picture and its reading take seconds of
    // their own on a loaded machine.
    const auto waitForLine = [&](const std::string& want, const std::string& shot, int seconds) {
        std::string window, text;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (bool last = false; !last && text.find(want) == std::string::npos;) {
            last = std::chrono::steady_clock::now() >= end;
            if (p.wait(500) == plat::Process::WaitResult::Exited)
                break;
            if (window.empty())
                window = windowTitled(display, "Veltor Printer Status");
            if (!window.empty())
                text = statusLineOf(display, window, shots / ("brisel-window-" + shot + ".png"));
        }
        return text.find(want) == std::string::npos ? text : want;
    };
    EXPECT_EQ(waitForLine("Toner low (Yellow)", "start", 20), "Toner low (Yellow)")
        << "the title comes from the language file";
    const struct {
        const char* bytes;
        const char* text;
        const char* shot;
    } changes[] = {{"01 00 00 00 50 37 1E 50", "Ready", "ready"},
                   {"04 20 00 00 50 37 1E 50", "Front cover open", "cover"},
                   {"02 00 00 05 04 37 1E 50", "Toner low (Black)", "toner"},
                   {"01 00 00 00 50 37 1E 50", "Ready", "ready-again"}};
    for (const auto& change : changes) {
        devsim::SnmpValue status;
        status.oid = devsim::snmpoid::kStatus;
        status.type = "hex";
        status.value = change.bytes;
        desk.printer->snmpResponder()->set(status);
        EXPECT_EQ(waitForLine(change.text, change.shot, 8), change.text) << change.bytes;
    }
    p.kill();
    p.wait(5000);
}
