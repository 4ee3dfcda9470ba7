#include "plat/registry.h"

#include "plat/clock.h"
#include "qvrtest/home.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using plat::RegKey;

// Runs body in a forked child and returns its exit code; a child that outlives the time-out is killed.
int runChild(const std::function<int()>& body, std::uint64_t timeoutMs = 20000)
{
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (...) {
        }
        _exit(rc);
    }
    if (pid < 0)
        return -1;
    auto deadline = plat::tickMs() + timeoutMs;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (plat::tickMs() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::filesystem::path userHive()
{
    return qvrtest::currentHome().configHome() / "qvr" / "registry" / "user.reg";
}

std::filesystem::path machineHive()
{
    return qvrtest::currentHome().machineConfig() / "registry" / "machine.reg";
}

} // namespace

TEST(Registry, MissingKeyAndValueFail)
{
    HKEY k = nullptr;
    EXPECT_EQ(plat::regOpenKey(HKEY_CURRENT_USER, L"Software\\Nobody", KEY_READ, &k),
              LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(plat::regOpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nobody", KEY_READ | KEY_WOW64_64KEY, &k),
              LONG(ERROR_FILE_NOT_FOUND));

    RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\QVR"), LONG(ERROR_SUCCESS));
    DWORD type = 0, size = 8;
    BYTE buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(plat::regQueryValue(key.handle(), L"absent", &type, buf, &size), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(buf[0], 1);
    EXPECT_FALSE(key.getString(L"absent"));
    EXPECT_EQ(key.deleteValue(L"absent"), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(plat::regDeleteTree(HKEY_CURRENT_USER, L"Software\\Nobody"), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(plat::regCloseKey(reinterpret_cast<HKEY>(&type)), LONG(ERROR_INVALID_HANDLE));
}

TEST(Registry, TypedValuesRoundTripThroughTheFile)
{
    const std::wstring odd = L"line\nbreak \"quoted\" back\\slash tab\t \u00e9\u4e2d\U0001F600 \x01 end";
    {
        RegKey key;
        DWORD disp = 0;
        ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\QVR\\Types", KEY_ALL_ACCESS, &disp),
                  LONG(ERROR_SUCCESS));
        EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
        EXPECT_EQ(key.setString(L"", L"the default"), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setString(L"Text", odd), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setString(L"Path", L"%HOME%\\x", REG_EXPAND_SZ), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setDword(L"Count", 0xDEADBEEF), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setQword(L"Big", 0x0123456789ABCDEFull), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setBinary(L"Blob", {0, 1, 0xFF, 0x7F}), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setBinary(L"Empty", {}), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setMultiString(L"List", {L"one", L"two \u00fc", L"three"}), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setMultiString(L"NoItems", {}), LONG(ERROR_SUCCESS));
        EXPECT_EQ(key.setBinary(L"Odd type", {9, 8, 7}, 0x1234), LONG(ERROR_SUCCESS));
        // A string without its zero is kept byte for byte.
        EXPECT_EQ(plat::regSetValue(key.handle(), L"Raw", REG_SZ, reinterpret_cast<const BYTE*>(L"ab"), 8),
                  LONG(ERROR_SUCCESS));
        RegKey empty;
        ASSERT_EQ(empty.create(HKEY_CURRENT_USER, L"Software\\QVR\\Types\\EmptyKey"), LONG(ERROR_SUCCESS));
        DWORD again = 0;
        ASSERT_EQ(empty.create(HKEY_CURRENT_USER, L"software\\qvr\\TYPES\\emptykey", KEY_READ, &again),
                  LONG(ERROR_SUCCESS));
        EXPECT_EQ(again, REG_OPENED_EXISTING_KEY);
    }
    // Read from a copy of the file in another home, so nothing comes from this process's cache.
    auto elsewhere = qvrtest::currentHome().root() / "copy";
    std::filesystem::create_directories(elsewhere / "qvr" / "registry");
    std::filesystem::copy_file(userHive(), elsewhere / "qvr" / "registry" / "user.reg");
    setenv("XDG_CONFIG_HOME", elsewhere.c_str(), 1);
    int rc = [&] {
        RegKey key;
        if (key.open(HKEY_CURRENT_USER, L"SOFTWARE\\qvr\\types") != ERROR_SUCCESS)
            return 1;
        if (key.getString(L"") != L"the default" || key.getString(L"text") != odd)
            return 2;
        if (key.getString(L"Path") != L"%HOME%\\x" || key.getDword(L"Count") != 0xDEADBEEFu)
            return 3;
        if (key.getQword(L"Big") != 0x0123456789ABCDEFull || key.getQword(L"Count") != 0xDEADBEEFull)
            return 4;
        if (key.getBinary(L"Blob") != std::vector<BYTE>{0, 1, 0xFF, 0x7F} ||
            key.getBinary(L"Empty")->size() != 0)
            return 5;
        if (key.getMultiString(L"List") != std::vector<std::wstring>{L"one", L"two \u00fc", L"three"} ||
            key.getMultiString(L"NoItems")->size() != 0)
            return 6;
        DWORD type = 0;
        if (key.getBinary(L"Odd type", &type) != std::vector<BYTE>{9, 8, 7} || type != 0x1234)
            return 7;
        if (key.getBinary(L"Raw")->size() != 8 || key.getDword(L"Text") || key.getString(L"Count"))
            return 8;
        auto names = key.valueNames();
        if (names.size() != 11 || names[0] != L"" || names[1] != L"Text" || names[10] != L"Raw")
            return 9;
        if (key.subKeyNames() != std::vector<std::wstring>{L"EmptyKey"})
            return 10;
        return 0;
    }();
    EXPECT_EQ(rc, 0);
    setenv("XDG_CONFIG_HOME", qvrtest::currentHome().configHome().c_str(), 1);
    auto text = readFile(userHive());
    EXPECT_NE(text.find("[Software\\QVR\\Types]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Count\"=dword:deadbeef"), std::string::npos) << text;
    EXPECT_NE(text.find("@=sz:\"the default\""), std::string::npos) << text;
}

TEST(Registry, BufferFormReportsSizeAndShortBuffers)
{
    RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR"), LONG(ERROR_SUCCESS));
    ASSERT_EQ(key.setString(L"Name", L"abc"), LONG(ERROR_SUCCESS));
    DWORD type = 0, size = 0;
    EXPECT_EQ(plat::regQueryValue(key.handle(), L"name", &type, nullptr, &size), LONG(ERROR_SUCCESS));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4 * sizeof(wchar_t));

    wchar_t buf[4] = {L'x', L'x', L'x', L'x'};
    size = 3 * sizeof(wchar_t);
    EXPECT_EQ(plat::regQueryValue(key.handle(), L"Name", &type, reinterpret_cast<BYTE*>(buf), &size),
              LONG(ERROR_MORE_DATA));
    EXPECT_EQ(size, 4 * sizeof(wchar_t));
    EXPECT_EQ(buf[0], L'x');
    size = sizeof(buf);
    EXPECT_EQ(plat::regQueryValue(key.handle(), L"Name", &type, reinterpret_cast<BYTE*>(buf), &size),
              LONG(ERROR_SUCCESS));
    EXPECT_STREQ(buf, L"abc");

    // Rights are those the key was opened with.
    RegKey readOnly;
    ASSERT_EQ(readOnly.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR", KEY_READ | KEY_WOW64_64KEY),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(readOnly.setDword(L"N", 1), LONG(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readOnly.getString(L"Name"), L"abc");
    RegKey writeOnly;
    ASSERT_EQ(writeOnly.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR", KEY_SET_VALUE), LONG(ERROR_SUCCESS));
    EXPECT_EQ(plat::regQueryValue(writeOnly.handle(), L"Name", &type, nullptr, &size),
              LONG(ERROR_ACCESS_DENIED));
    EXPECT_EQ(writeOnly.setDword(L"N", 1), LONG(ERROR_SUCCESS));
    EXPECT_TRUE(std::filesystem::exists(machineHive()));
}

TEST(Registry, DeleteTreeAndEnumerate)
{
    RegKey a;
    ASSERT_EQ(a.create(HKEY_CURRENT_USER, L"Software\\T\\b\\deep"), LONG(ERROR_SUCCESS));
    ASSERT_EQ(a.setDword(L"x", 1), LONG(ERROR_SUCCESS));
    RegKey c, parent;
    ASSERT_EQ(c.create(HKEY_CURRENT_USER, L"Software\\T\\C"), LONG(ERROR_SUCCESS));
    ASSERT_EQ(parent.create(HKEY_CURRENT_USER, L"Software\\T\\A"), LONG(ERROR_SUCCESS));
    ASSERT_EQ(parent.open(HKEY_CURRENT_USER, L"Software\\T", KEY_ALL_ACCESS), LONG(ERROR_SUCCESS));
    EXPECT_EQ(parent.subKeyNames(), (std::vector<std::wstring>{L"A", L"b", L"C"}));

    std::wstring name;
    EXPECT_EQ(plat::regEnumKey(parent.handle(), 3, name), LONG(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(parent.deleteTree(L"B"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(parent.subKeyNames(), (std::vector<std::wstring>{L"A", L"C"}));
    // A handle to a deleted key reports it.
    EXPECT_EQ(a.setDword(L"x", 2), LONG(ERROR_KEY_DELETED));
    HKEY gone = nullptr;
    EXPECT_EQ(plat::regOpenKey(HKEY_CURRENT_USER, L"Software\\T\\b\\deep", KEY_READ, &gone),
              LONG(ERROR_FILE_NOT_FOUND));

    RegKey readOnly;
    ASSERT_EQ(readOnly.open(HKEY_CURRENT_USER, L"Software\\T", KEY_READ), LONG(ERROR_SUCCESS));
    EXPECT_EQ(readOnly.deleteTree(L"A"), LONG(ERROR_ACCESS_DENIED));
    // An empty subkey empties the key but keeps it.
    EXPECT_EQ(parent.deleteTree(L""), LONG(ERROR_SUCCESS));
    EXPECT_TRUE(parent.subKeyNames().empty());
    EXPECT_EQ(readOnly.open(HKEY_CURRENT_USER, L"Software\\T", KEY_READ), LONG(ERROR_SUCCESS));
}

// A key's whole content is replaced in one change: the old subkeys and values go, the new come.
TEST(Registry, ReplaceKeyPutsItsWholeContent)
{
    RegKey old;
    ASSERT_EQ(old.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\R\\List\\07"), LONG(ERROR_SUCCESS));
    ASSERT_EQ(old.setDword(L"x", 1), LONG(ERROR_SUCCESS));
    const std::vector<BYTE> four{1, 0, 0, 0};
    std::vector<plat::RegSubKeyData> subs;
    for (int i = 0; i < 3; ++i)
        subs.push_back({L"0" + std::to_wstring(i),
                        {{L"JobID", REG_DWORD, four}, {L"MFP", REG_SZ, plat::regStringBytes(L"a")}}});
    ASSERT_EQ(
        plat::regReplaceKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\R\\List", {{L"Count", REG_DWORD, four}}, subs),
        LONG(ERROR_SUCCESS));
    RegKey list;
    ASSERT_EQ(list.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\R\\List"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(list.subKeyNames(), (std::vector<std::wstring>{L"00", L"01", L"02"}));
    EXPECT_EQ(list.getDword(L"Count"), std::optional<DWORD>(1));
    RegKey one;
    ASSERT_EQ(one.open(list.handle(), L"01"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(one.getString(L"MFP"), std::optional<std::wstring>(L"a"));
    EXPECT_EQ(old.setDword(L"x", 2), LONG(ERROR_KEY_DELETED));
    EXPECT_EQ(plat::regReplaceKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\R\\List", {}, {{L"a\\b", {}}}),
              LONG(ERROR_INVALID_PARAMETER));
    ASSERT_EQ(plat::regReplaceKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\R\\List", {}, {}), LONG(ERROR_SUCCESS));
    EXPECT_TRUE(list.subKeyNames().empty());
    RegKey readOnly;
    ASSERT_EQ(readOnly.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\R", KEY_READ), LONG(ERROR_SUCCESS));
    EXPECT_EQ(plat::regReplaceKey(readOnly.handle(), L"List", {}, {}), LONG(ERROR_ACCESS_DENIED));
}

TEST(Registry, ClassesRootPrefersTheUsersClasses)
{
    RegKey machine, user;
    ASSERT_EQ(machine.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\{X}\\InprocServer32"),
              LONG(ERROR_SUCCESS));
    ASSERT_EQ(machine.setString(L"", L"/machine/lib.so"), LONG(ERROR_SUCCESS));
    ASSERT_EQ(machine.setString(L"ThreadingModel", L"Both"), LONG(ERROR_SUCCESS));

    RegKey view;
    ASSERT_EQ(view.open(HKEY_CLASSES_ROOT, L"CLSID\\{x}\\InprocServer32"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(view.getString(L""), L"/machine/lib.so");

    ASSERT_EQ(user.create(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{X}\\InprocServer32"),
              LONG(ERROR_SUCCESS));
    ASSERT_EQ(user.setString(L"", L"/user/lib.so"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(view.getString(L""), L"/user/lib.so");
    EXPECT_EQ(view.getString(L"ThreadingModel"), L"Both");
    EXPECT_EQ(view.valueNames(), (std::vector<std::wstring>{L"", L"ThreadingModel"}));

    // A new key under the view goes to the machine's classes unless the user's already holds its parent.
    RegKey created;
    ASSERT_EQ(created.create(HKEY_CLASSES_ROOT, L"CLSID\\{X}\\InprocServer32\\Sub"), LONG(ERROR_SUCCESS));
    HKEY probe = nullptr;
    EXPECT_EQ(plat::regOpenKey(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{X}\\InprocServer32\\Sub",
                               KEY_READ, &probe),
              LONG(ERROR_SUCCESS));
    plat::regCloseKey(probe);
    ASSERT_EQ(created.create(HKEY_CLASSES_ROOT, L"Other.ProgId"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(plat::regOpenKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\Other.ProgId", KEY_READ, &probe),
              LONG(ERROR_SUCCESS));
    plat::regCloseKey(probe);
}

TEST(Registry, SecondProcessSeesWhatTheFirstWrote)
{
    int rc = runChild([] {
        RegKey key;
        if (key.create(HKEY_CURRENT_USER, L"Software\\QVR\\Shared") != ERROR_SUCCESS)
            return 1;
        return key.setString(L"Greeting", L"from the child") == ERROR_SUCCESS ? 0 : 2;
    });
    ASSERT_EQ(rc, 0);
    RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, L"Software\\QVR\\Shared"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(key.getString(L"Greeting"), L"from the child");

    // This process has the hive cached; a change by another process is still seen.
    rc = runChild([] {
        RegKey k;
        if (k.open(HKEY_CURRENT_USER, L"Software\\QVR\\Shared", KEY_WRITE) != ERROR_SUCCESS)
            return 1;
        return k.setString(L"Greeting", L"changed") == ERROR_SUCCESS ? 0 : 2;
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(key.getString(L"Greeting"), L"changed");
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    constexpr int kProcs = 6, kEach = 25;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            RegKey key;
            if (key.create(HKEY_CURRENT_USER, L"Software\\QVR\\Race") != ERROR_SUCCESS)
                _exit(1);
            for (int i = 0; i < kEach; ++i)
                if (key.setDword(L"p" + std::to_wstring(p) + L"_" + std::to_wstring(i),
                                 DWORD(p * 1000 + i)) != ERROR_SUCCESS)
                    _exit(2);
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    auto deadline = plat::tickMs() + 60000;
    for (pid_t pid : pids) {
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0 && plat::tickMs() < deadline)
            usleep(5000);
        if (plat::tickMs() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, L"Software\\QVR\\Race"), LONG(ERROR_SUCCESS));
    EXPECT_EQ(key.valueNames().size(), std::size_t(kProcs * kEach));
    for (int p = 0; p < kProcs; ++p)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(key.getDword(L"P" + std::to_wstring(p) + L"_" + std::to_wstring(i)),
                      DWORD(p * 1000 + i));
    // No temporary file is left behind.
    for (auto& e : std::filesystem::directory_iterator(userHive().parent_path()))
        EXPECT_TRUE(e.path().filename() == "user.reg" || e.path().filename() == "user.reg.lock") << e.path();
}

TEST(Registry, DamagedFileIsReportedAndKept)
{
    std::filesystem::create_directories(userHive().parent_path());
    const std::string damaged = "[Software\\QVR]\n\"A\"=dword:12\n";
    {
        std::ofstream out(userHive());
        out << damaged;
    }
    HKEY k = nullptr;
    EXPECT_EQ(plat::regOpenKey(HKEY_CURRENT_USER, L"Software\\QVR", KEY_READ, &k), LONG(ERROR_BADKEY));
    EXPECT_EQ(plat::regCreateKey(HKEY_CURRENT_USER, L"Software\\New", KEY_ALL_ACCESS, &k),
              LONG(ERROR_BADKEY));
    EXPECT_EQ(readFile(userHive()), damaged);
}
