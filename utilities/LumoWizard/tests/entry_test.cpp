// The wizard's start: the hand-over list, registration, the single instance and the wait on the string
// cache, and the end the session's end asks.
#include "CLumoWizard.h"
#include "LumoEntry.h"
#include "WizardLab.h"

#include "lumora/interfaces.h"
#include "plat/com.h"
#include "plat/named.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "platbus/window.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/pumpuntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

using lumotest::Lab;

TEST(HandOver, FieldsOfTheList)
{
    struct Case {
        const wchar_t* line;
        const wchar_t* field;
        const wchar_t* value;
    };
    const std::wstring list = L"x /QVR\"Address:10.0.0.5;MDL:X1;DeviceID:MFG:A;MDL:B;\" y";
    const Case cases[] = {
        {list.c_str(), L"Address", L"10.0.0.5"},
        {list.c_str(), L"MDL", L"X1"},         // the first occurrence
        {list.c_str(), L"DeviceID", L"MFG:A"}, // ends at the first ";"
        {list.c_str(), L"MFG", L"A"},          // found inside the device id
        {list.c_str(), L"ProductName", L""},
        {L"/QVR\"Address :1.2.3.4;\"", L"Address", L""},          // a blank before ":"
        {L"/QVR\"MDL:X1;ProductName: Nice One \"", L"ProductName", L"Nice One"}, // ended by the quote
        {L"/QVR \"Address:1.2.3.4;\"", L"Address", L""},          // a blank after /QVR
        {L"/QVR\"Address:1.2.3.4;", L"Address", L""},             // no closing quote
    };
    for (const Case& c : cases) {
        const lumo::HandOver h = lumo::ParseHandOver(c.line);
        const std::map<std::wstring, std::wstring> fields = {
            {L"Address", h.Address}, {L"MDL", h.MDL}, {L"DeviceID", h.DeviceID}, {L"MFG", h.MFG},
            {L"ProductName", h.ProductName}};
        EXPECT_EQ(fields.at(c.field), c.value) << plat::toUtf8(c.line) << " " << plat::toUtf8(c.field);
    }
    EXPECT_EQ(lumo::HandOverText(list), L"\"Address:10.0.0.5;MDL:X1;DeviceID:MFG:A;MDL:B;\"");
    EXPECT_FALSE(lumo::HandOverText(L"/QVR \"a\""));
}

TEST(HandOver, StoredAsTextsAndNumbers)
{
    Lab lab;
    const lumo::HandOver h = lumo::ParseHandOver(
        L"/QVR\"Address:10.0.0.5;ConnectionType:2;DeviceSelect:7;MDL:X1;MFG:Calder;ProductName:X1 Pro\"");
    lumo::StoreHandOver(h);
    plat::RegKey k;
    ASSERT_EQ(k.open(HKEY_CURRENT_USER, lumo::kHandOverKey), ERROR_SUCCESS);
    EXPECT_EQ(k.getString(L"Address"), L"10.0.0.5");
    EXPECT_EQ(k.getString(L"ProductName"), L"X1 Pro");
    EXPECT_EQ(k.getDword(L"ConnectionType"), 2u);
    EXPECT_EQ(k.getDword(L"DeviceSelect"), 7u);
    EXPECT_FALSE(k.getString(L"DeviceID")); // empty fields are not written
}

TEST(Registration, TheFourFormsWriteAndRemoveTheAppIdAndLibrary)
{
    Lab lab;
    using R = lumo::Registration;
    EXPECT_EQ(lumo::FindRegistration(L"prog -regserver"), R::regServer);
    EXPECT_EQ(lumo::FindRegistration(L"prog /UnregServer -RegServer"), R::unregServer);
    EXPECT_EQ(lumo::FindRegistration(L"prog /RegServerPerUser"), R::regServerPerUser);
    EXPECT_EQ(lumo::FindRegistration(L"prog -unregserverperuser"), R::unregServerPerUser);
    EXPECT_EQ(lumo::FindRegistration(L"prog RegServer /QVR\"a\""), R::none);

    const auto run = [](const wchar_t* line) {
        return lumo::LumoMain(line, "/opt/lumo/LumoWizard", [](const lumo::HandOver&, bool) { FAIL(); });
    };
    const std::wstring appId = std::wstring(L"AppID\\") + lumo::kAppId;
    for (const bool perUser : {false, true}) {
        HKEY root = perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        const std::wstring classes = perUser ? L"Software\\Classes\\" : L"SOFTWARE\\Classes\\";
        EXPECT_EQ(run(perUser ? L"p /RegServerPerUser" : L"p /RegServer"), 0);
        plat::RegKey k;
        ASSERT_EQ(k.open(root, classes + appId), ERROR_SUCCESS) << perUser;
        EXPECT_EQ(k.getString(L""), L"LumoWizard");
        ASSERT_EQ(k.open(root, classes + L"AppID\\LUMOWIZARD.EXE"), ERROR_SUCCESS);
        EXPECT_EQ(k.getString(L"AppID"), lumo::kAppId);
        ASSERT_EQ(k.open(root, classes + L"TypeLib\\" + lumo::kLibId + L"\\1.0"), ERROR_SUCCESS);
        EXPECT_EQ(k.getString(L""), L"Lumo 1.0 Type Library");
        EXPECT_EQ(run(perUser ? L"p -unregserverperuser" : L"p -unregserver"), 0);
        EXPECT_NE(k.open(root, classes + appId), ERROR_SUCCESS);
        EXPECT_EQ(k.open(root, classes + L"AppID"), ERROR_SUCCESS); // kept
    }
}

// Without a runtime folder of the user's own (the variable names a link) the wizard says why, in its
// message box and on its error output, and ends with 1 without its window.
TEST(SingleInstance, WithoutAPrivateRuntimeFolderItSaysWhyAndFails)
{
    namespace fs = std::filesystem;
    const fs::path root = qvrtest::currentHome().root();
    const fs::path link = root / "runtime-link";
    fs::create_directory_symlink(root / "runtime", link);
    const std::string saved = std::getenv("XDG_RUNTIME_DIR");
    ::setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
    std::wstring told;
    int runs = 0;
    const int code = lumo::LumoMain(
        L"p", "/x/LumoWizard", [&](const lumo::HandOver&, bool) { ++runs; },
        [&](const std::wstring& text) { told += text; });
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(told.rfind(L"LumoWizard cannot start: the runtime folder " + plat::fromUtf8(link.string()), 0),
              0u)
        << plat::toUtf8(told);
}

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEnds)
{
    Lab lab;
    ASSERT_TRUE(lab.busStarted());
    int runs = 0;
    lumo::HandOver got;
    const int code = lumo::LumoMain(L"p /QVR\"MDL:X1;\"", "/x/LumoWizard", [&](const lumo::HandOver& h, bool given) {
        ++runs;
        got = h;
        EXPECT_TRUE(given);
        lumo::CLumoWizard first;
        first.SetHandOver(h, given);
        ASSERT_TRUE(first.InitDialog());
        first.show();
        lumotest::screenshot(&first, "lumowizard_window");
        first.showMinimized();
        ASSERT_TRUE(first.isMinimized());
        EXPECT_EQ(lumo::LumoMain(L"p", "/x/LumoWizard", [&](const lumo::HandOver&, bool) { ++runs; }), 0);
        EXPECT_TRUE(qvrtest::PumpUntil([&] { return !first.isMinimized(); }, 5));
        first.setEnabled(false);
        lumo::ActivateWindow(&first);
        EXPECT_TRUE(first.isEnabled());
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(got.MDL, L"X1");
}

TEST(SingleInstance, AHeldCacheMutexDelaysTheStartTwentySeconds)
{
    Lab lab;
    qvrtest::ScopedFakeClock clock;
    plat::NamedMutex held;
    std::atomic<bool> holding{false}, done{false};
    std::thread holder([&] {
        plat::NamedMutex m;
        m.create(lumo::kLocaleCacheMutex, true);
        holding = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m.release();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::uint64_t before = clock->nowMs();
    int runs = 0;
    EXPECT_EQ(lumo::LumoMain(L"p", "/x/LumoWizard", [&](const lumo::HandOver&, bool given) {
                  ++runs;
                  EXPECT_FALSE(given);
              }),
              0);
    EXPECT_GE(clock->nowMs() - before, lumo::kLocaleCacheWaitMs);
    EXPECT_EQ(runs, 1);
    done = true;
    holder.join();
}

// The session's end terminates the wizard as its close box would end it: the engines' boot values are
// saved on the way out, not lost with the process.
TEST(WizardProgram, ATerminatedWizardSavesTheRunsBootValues)
{
    Lab lab;
    ASSERT_TRUE(lab.busStarted());
    for (const CLSID& engine : {lumora::CLSID_ScanEngine, lumora::CLSID_SendEngine})
        ASSERT_EQ(plat::com::registerInprocServer(engine, LUMOWIZARD_TEST_ENGINES, false), S_OK);
    const std::wstring boot = L"SOFTWARE\\Calder\\Lumora\\Boot\\";
    {
        plat::RegKey k;
        ASSERT_EQ(k.create(HKEY_CURRENT_USER, boot), ERROR_SUCCESS);
        k.setString(L"boot.folder", L"/home/scans");
    }
    qvrtest::Child wizard;
    ASSERT_TRUE(wizard.start(LUMOWIZARD_PROGRAM, {}, {{"QT_QPA_PLATFORM", "offscreen"}}));
    bool shown = false;
    for (int i = 0; i < 500 && !shown; ++i) {
        shown = static_cast<bool>(plat::bus::findWindow(lumo::kWindowClass, L""));
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(shown) << wizard.output();
    // The engine holds the value now; only the wizard's end writes it back.
    {
        plat::RegKey k;
        ASSERT_EQ(k.open(HKEY_CURRENT_USER, boot, KEY_ALL_ACCESS), ERROR_SUCCESS);
        ASSERT_EQ(k.deleteValue(L"boot.folder"), ERROR_SUCCESS);
    }
    ASSERT_EQ(::kill(wizard.pid(), SIGTERM), 0);
    const qvrtest::ChildResult r = wizard.finish(20000);
    EXPECT_TRUE(r.started && !r.timedOut && r.exitCode == 0) << r.describe();
    plat::RegKey k;
    ASSERT_EQ(k.open(HKEY_CURRENT_USER, boot), ERROR_SUCCESS);
    EXPECT_EQ(k.getString(L"boot.folder"), L"/home/scans");
}
