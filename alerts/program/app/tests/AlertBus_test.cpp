// Calder.Alert as the session bus starts it: "/RegServer" writes its class and activation file,
// the first task event starts it through the device-task server's stand-in and its per-user face,
// a call that does not come from the face is refused, the quit status ends it, and
// "/UnregServer" removes the class again.
#include "TavBusFixture.h"

#include <common/TavTaskManager.h>
#include <common/TavTaskNotifyCallback.h>
#include <plat/registry.h>
#include <plat/text.h>
#include <platbus/activation.h>
#include <platbus/bus.h>
#include <qvrtest/child.h>
#include <qvrtest/home.h>
#include <qvrtest/xserver.h>
#include <tavbus/TavBusNames.h>
#include <tavbus/TavProxies.h>
#include <tavrecords/TavRecords.h>

#include <QDBusObjectPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The whole file.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the condition holds within 30 seconds.
bool within(const std::function<bool()>& done)
{
    for (int i = 0; i < 600; ++i) {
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
    int colours = 0;
    std::string seen;
    for (int i = 0; i < 120 && colours < 16; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        seen.clear();
        for (const auto& [window, geometry] : namedWindows()) {
            seen += window + " " + geometry + "; ";
            colours = std::max(colours, coloursOf(window, png));
        }
    }
    EXPECT_GE(colours, 16) << seen << readAll(trace);

    RegisterTavProxies();
    plat::com::ComPtr<ITavTaskNotifyCallback> alert;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRAlert, nullptr, CLSCTX_LOCAL_SERVER, alert), S_OK);
    EXPECT_EQ(alert->OnStatusNotify(0, 0xFF0006, nullptr), S_OK);
    QDBusConnection session = plat::bus::connection(plat::bus::Bus::Session);
    EXPECT_TRUE(within([&] { return plat::bus::nameOwner(session, plat::bus::serviceName(CLSID_QVRAlert)).isEmpty(); }));
    ::unsetenv("QVR_TRACE");
    ::unsetenv("DISPLAY");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace
