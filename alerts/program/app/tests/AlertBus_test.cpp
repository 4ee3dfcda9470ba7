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
#include <qvrtest/home.h>
#include <tavbus/TavBusNames.h>
#include <tavbus/TavProxies.h>
#include <tavrecords/TavRecords.h>

#include <QDBusObjectPath>

#include <gtest/gtest.h>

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

} // namespace
