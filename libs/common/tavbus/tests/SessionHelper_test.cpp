#include "tavbus/SessionHelper.h"

#include "TavBusFixture.h"
#include "common/EnrollScrPrtDevices.h"
#include "qvrtest/home.h"
#include "qvrtest/login1stub.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

TEST(SessionHelper, KindsOfSystems)
{
    struct Case {
        DWORD platform, major, minor;
        int kind;
        bool multiSession;
    } cases[] = {
        {VER_PLATFORM_WIN32_NT, 4, 0, 4, false},
        {VER_PLATFORM_WIN32_NT, 5, 0, 2, false},
        {VER_PLATFORM_WIN32_NT, 5, 1, 5, true},
        {VER_PLATFORM_WIN32_NT, 6, 3, 6, true},
        {VER_PLATFORM_WIN32_NT, 10, 0, 0, true},
        {VER_PLATFORM_WIN32_NT, 3, 51, 0, false},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1, false},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 3, false},
        {0, 10, 0, 3, false},
    };
    for (const Case& c : cases) {
        OSVERSIONINFOEXW v;
        v.dwPlatformId = c.platform;
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        EXPECT_EQ(SessionHelper::KindOf(v), c.kind) << c.major << "." << c.minor;
        EXPECT_EQ(SessionHelper::IsMultiSession(v), c.multiSession) << c.major << "." << c.minor;
    }
    EXPECT_EQ(SessionHelper().GetWindowsKind(), 0) << "this system answers as NT 10.0";
}

TEST(SessionHelper, NoticeOnlyFromTheConsolesSession)
{
    struct Case {
        const char* name;
        bool login1;
        const char* own;
        const char* active;
        bool sent;
    } cases[] = {
        {"sessions equal", true, "c1", "c1", true},
        {"sessions unequal", true, "c2", "c1", false},
        {"no session of this process", true, nullptr, "c1", false},
        {"no login manager", false, "c1", "c1", false},
    };
    for (const Case& c : cases) {
        tavtest::TavBusFixture f(false);
        ASSERT_TRUE(f.started()) << f.error();
        const std::filesystem::path log = qvrtest::currentHome().tmp() / (std::string(c.name) + ".log");
        ASSERT_TRUE(f.AddReceiver(CLSID_LiveUpdateNotify, log));
        ASSERT_TRUE(f.StartFace());
        std::optional<qvrtest::Login1Stub> login;
        if (c.login1) {
            login.emplace();
            ASSERT_TRUE(login->started()) << login->error();
            if (c.own)
                login->addSession(c.own, static_cast<std::uint32_t>(::getpid()));
            login->addSession("c1", 1);
            login->setActiveSession(c.active);
        }
        SessionHelper helper;
        EXPECT_EQ(SessionHelper::HasSessionFunctions(), c.login1) << c.name;
        helper.NotifyLiveUpdateFromConsole();
        // A notice that goes out is logged before the call returns; then a direct one shows the
        // log would have held it.
        EXPECT_TRUE(helper.NotifyLiveUpdate());
        const std::vector<std::string> lines = tavtest::WaitForLines(log, c.sent ? 2 : 1);
        EXPECT_EQ(lines.size(), c.sent ? 2u : 1u) << c.name;
    }
}
