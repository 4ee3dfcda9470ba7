// The scan-to-PC program's switches, registration, single instance and shutdown monitor.
#include "CTavS2PCModule.h"
#include "CommandLine.h"
#include "Registration.h"
#include "plat/path.h"

#include <ZeloSkin/ZeloSkinLib.h>
#include <plat/clock.h>
#include <plat/named.h>
#include <plat/registry.h>
#include <platbus/activation.h>
#include <platbus/bus.h>
#include <qvrtest/child.h>
#include <qvrtest/home.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace {

TEST(Entry, Switches)
{
    struct Case {
        const wchar_t* line;
        ServerSwitch expected;
    };
    const Case cases[] = {
        {L"-regserver", ServerSwitch::RegServer},
        {L"some words /RegServer and more", ServerSwitch::RegServer},
        {L"/RegServerX", ServerSwitch::None},
        {L"/UnregServer /RegServer", ServerSwitch::UnregServer},
        {L"/RegServerPerUser", ServerSwitch::RegServerPerUser},
        {L"-unregserverperuser", ServerSwitch::UnregServerPerUser},
        {L"RegServer", ServerSwitch::None},
        {L"", ServerSwitch::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseServerSwitch(c.line), c.expected) << std::wstring(c.line).size();
}

// The default value of a key of the user's classes, or "(none)".
std::wstring UserClass(const std::wstring& path)
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, L"Software\\Classes\\" + path) != ERROR_SUCCESS)
        return L"(none)";
    return key.getString(L"").value_or(L"");
}

TEST(Entry, RegistrationKeysAndActivationFiles)
{
    ASSERT_EQ(RegisterS2PCServer(true, "/opt/qvr/bin/Calder.TavS2PC"), S_OK);
    const std::wstring cb = L"CLSID\\{508B404D-CEC6-43A8-9A97-9715A1B69FE5}";
    EXPECT_EQ(UserClass(L"TavS2PC.TavTaskNotifyCallback_CALDER.1"), L"TavS2PC_CALDER Class");
    EXPECT_EQ(UserClass(L"TavS2PC.TavTaskNotifyCallback_CALDER.1\\CLSID"),
              L"{508B404D-CEC6-43A8-9A97-9715A1B69FE5}");
    EXPECT_EQ(UserClass(L"TavS2PC.TavTaskNotifyCallback_CALDER\\CurVer"),
              L"TavS2PC.TavTaskNotifyCallback_CALDER.1");
    EXPECT_EQ(UserClass(cb), L"TavS2PC_CALDER Class");
    EXPECT_EQ(UserClass(cb + L"\\ProgID"), L"TavS2PC.TavTaskNotifyCallback_CALDER.1");
    EXPECT_EQ(UserClass(cb + L"\\VersionIndependentProgID"), L"TavS2PC.TavTaskNotifyCallback_CALDER");
    EXPECT_EQ(UserClass(cb + L"\\LocalServer32"), L"/opt/qvr/bin/Calder.TavS2PC");
    EXPECT_EQ(UserClass(cb + L"\\TypeLib"), L"{75AFAFD1-2A90-458A-A773-D4C2BF97F61F}");
    EXPECT_EQ(UserClass(cb + L"\\Programmable"), L"(none)");
    EXPECT_EQ(UserClass(L"CLSID\\{4977C1E6-FD14-4E44-A130-5539CDB94830}\\Programmable"), L"");
    EXPECT_EQ(UserClass(L"CLSID\\{136B9087-0E72-4A3D-9EF7-52DC029E65A6}\\TypeLib"),
              L"{C9B64902-8CC3-4175-912E-BC0690E3FC70}");
    EXPECT_EQ(UserClass(L"CLSID\\{23D1814C-09BE-461B-9812-E26BE5B0AE1E}\\LocalServer32"),
              L"/opt/qvr/bin/Calder.TavS2PC");
    const auto dir = plat::bus::sessionServiceDir(true);
    for (const char* clsid :
         {"{508B404D-CEC6-43A8-9A97-9715A1B69FE5}", "{23D1814C-09BE-461B-9812-E26BE5B0AE1E}"}) {
        const auto file =
            dir / (plat::bus::serviceName(*plat::com::parseGuid(std::string_view(clsid))).toStdString() +
                   ".service");
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("/opt/qvr/bin/Calder.TavS2PC"), std::string::npos) << file;
    }

    ASSERT_EQ(UnregisterS2PCServer(true), S_OK);
    EXPECT_EQ(UserClass(cb), L"(none)");
    EXPECT_EQ(UserClass(L"TavS2PC.TavTaskNotifyCallback_CALDER"), L"(none)");
    EXPECT_TRUE(std::filesystem::is_empty(dir) || !std::filesystem::exists(dir));
}

// A clock whose sleeps wait for the test to let them pass.
class StepClock : public plat::Clock {
public:
    std::uint64_t nowMs() override { return now_.load(); }
    std::int64_t wallMs() override { return static_cast<std::int64_t>(now_.load()); }
    void sleepMs(std::uint64_t ms) override
    {
        std::unique_lock<std::mutex> l(lock_);
        ++sleepers_;
        cv_.notify_all();
        cv_.wait(l, [&] { return released_ > 0 || closed_; });
        if (released_ > 0)
            --released_;
        --sleepers_;
        now_ += ms;
    }
    // Lets one sleep pass once one waits; false when none came within a second.
    bool step()
    {
        std::unique_lock<std::mutex> l(lock_);
        if (!cv_.wait_for(l, std::chrono::seconds(1), [&] { return sleepers_ > 0; }))
            return false;
        ++released_;
        cv_.notify_all();
        cv_.wait_for(l, std::chrono::seconds(1), [&] { return released_ == 0; });
        return true;
    }
    void close()
    {
        std::lock_guard<std::mutex> l(lock_);
        closed_ = true;
        cv_.notify_all();
    }
    std::atomic<std::uint64_t> now_{1000};

private:
    std::mutex lock_;
    std::condition_variable cv_;
    int sleepers_ = 0;
    int released_ = 0;
    bool closed_ = false;
};

TEST(Entry, ShutdownFiveSecondsAfterTheLastObject)
{
    auto clock = std::make_shared<StepClock>();
    auto previous = plat::setClock(clock);
    std::atomic<int> quits{0};
    std::atomic<std::uint64_t> quitAt{0};
    {
        CTavS2PCModule module([&] {
            quitAt = clock->now_.load();
            ++quits;
        });
        ASSERT_TRUE(module.StartMonitor());
        module.Lock();
        module.Unlock();
        // Halfway a new object comes: the run goes on.
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(clock->step());
        module.Lock();
        while (clock->step()) {
        }
        EXPECT_EQ(quits.load(), 0);
        module.Unlock();
        for (int i = 0; i < 100 && quits.load() == 0; ++i)
            clock->step();
        EXPECT_EQ(quits.load(), 1);
        EXPECT_GE(quitAt.load(), 1000u + 2500u + 5000u);
        clock->close();
    }
    plat::setClock(previous);
}

// Registers the skin manager for the user, as an install does.
void RegisterSkin()
{
    ASSERT_EQ(plat::com::registerInprocServer(CLSID_ZeloSkinManager, ZELOSKIN_LIBRARY, true), S_OK);
}

const std::map<std::string, std::string> kEnv = {{"QT_QPA_PLATFORM", "offscreen"}};

TEST(EntryProgram, RegistrationRunsAndTheSingleInstance)
{
    // Without the skin manager even a registration fails.
    auto none = qvrtest::runChild(TAVS2PC_PROGRAM, {"/RegServerPerUser"}, kEnv, 30000);
    EXPECT_TRUE(none.started && !none.timedOut);
    EXPECT_NE(none.exitCode, 0);
    EXPECT_EQ(UserClass(L"CLSID\\{508B404D-CEC6-43A8-9A97-9715A1B69FE5}"), L"(none)");

    RegisterSkin();
    auto reg = qvrtest::runChild(TAVS2PC_PROGRAM, {"/RegServerPerUser"}, kEnv, 30000);
    EXPECT_EQ(reg.exitCode, 0) << reg.describe();
    EXPECT_EQ(UserClass(L"CLSID\\{508B404D-CEC6-43A8-9A97-9715A1B69FE5}\\LocalServer32"),
              plat::toWide(std::filesystem::path(TAVS2PC_PROGRAM)));

    // A copy that finds the instance mutex taken ends at once with 1 and its trace line.
    plat::NamedMutex held;
    ASSERT_EQ(held.create(L"Tav ScanTOPC2", true), ERROR_SUCCESS);
    const auto trace = qvrtest::currentHome().tmp() / "s2pc-trace.log";
    auto env = kEnv;
    env["QVR_TRACE"] = "file:" + trace.string();
    auto second = qvrtest::runChild(TAVS2PC_PROGRAM, {"/UnregServerPerUser"}, env, 30000);
    EXPECT_EQ(second.exitCode, 1) << second.describe();
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[TavS2PC] _tWinMain: Mutex 'Tav ScanTOPC2' Already Created!"),
              std::string::npos)
        << text.str();
    EXPECT_NE(UserClass(L"CLSID\\{508B404D-CEC6-43A8-9A97-9715A1B69FE5}"), L"(none)")
        << "nothing unregistered";
}

} // namespace
