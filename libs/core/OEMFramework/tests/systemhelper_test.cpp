#include "OEMFramework/CSystemHelper.h"

#include "plat/folders.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/utsname.h>

TEST(CSystemHelper, VersionTestsAnswerForAModernWorkstation)
{
    CSystemHelper h;
    struct Case {
        int type;
        enOperatingSystemVersionComprator op;
        int expected;
    } cases[] = {
        {enOS_Win2000, enOSCompare_GreaterEqual, 1},
        {enOS_Win2000, enOSCompare_Equal, 0},
        {enOS_WinXP, enOSCompare_Less, 0},
        {enOS_WinXP_SP3, enOSCompare_Greater, 1},
        {enOS_Win7, enOSCompare_GreaterEqual, 1},
        {enOS_Win7, enOSCompare_LessEqual, 0},
        {enOS_Win2008ServerR2, enOSCompare_Greater, 0}, // server rows need a server
        {enOS_Win2003Server, enOSCompare_GreaterEqual, 0},
        {12, enOSCompare_GreaterEqual, 0},
        {-1, enOSCompare_Equal, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(h.IsCurrentOS(static_cast<enOperatingSystemTypes>(c.type), c.op), c.expected) << c.type;
    EXPECT_FALSE(h.IsCurrentOSWindows2000());

    plat::TraceCapture cap;
    EXPECT_EQ(h.IsCurrentOS(static_cast<enOperatingSystemTypes>(12), enOSCompare_Equal), 0);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_EQ(h.IsCurrentOS(enOS_WinVista, enOSCompare_Less), 0);
    EXPECT_TRUE(cap.contains("CSystemHelper::IsCurrentOS: running under old version of windows."));

    CSystemHelper copy(h);
    EXPECT_EQ(copy.IsCurrentOS(enOS_Win2000, enOSCompare_Greater), 1);
}

TEST(CSystemHelper, ArchitectureFromTheKernel)
{
    CSystemHelper h;
    EXPECT_EQ(h.IsWow64(nullptr), enIsWow64_InvalidHandle);
    EXPECT_EQ(h.IsWow64(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1))), enIsWow64_InvalidHandle);
    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    bool os64 = std::strstr(u.machine, "64") != nullptr || std::strcmp(u.machine, "s390x") == 0;
    EXPECT_EQ(h.Is64BitOS(), os64 ? 1 : 0);
    EXPECT_EQ(h.Is32BitOS(), os64 ? 0 : 1);
    EXPECT_EQ(h.IsWow64(), (sizeof(void*) == 4 && os64) ? enIsWow64_Wow64 : enIsWow64_NotWow64);
}

TEST(CSystemHelper, RegistryValues)
{
    CSystemHelper h;
    BYTE buf[16];
    std::memset(buf, 0xAB, sizeof buf);
    EXPECT_EQ(h.GetRegistryValue(HKEY_CURRENT_USER, L"Software\\Missing", L"v", REG_DWORD, buf, 4, true), 0);
    for (BYTE b : buf)
        EXPECT_EQ(b, 0xAB);
    DWORD value = 0x01020304;
    // setting needs an existing key
    EXPECT_EQ(h.SetRegistryValue(HKEY_CURRENT_USER, L"Software\\Test", L"v", REG_DWORD,
                                 reinterpret_cast<BYTE*>(&value), 4, false),
              0);
    plat::RegKey k;
    ASSERT_EQ(k.create(HKEY_CURRENT_USER, L"Software\\Test"), 0);
    EXPECT_EQ(h.SetRegistryValue(HKEY_CURRENT_USER, L"Software\\Test", L"v", REG_DWORD,
                                 reinterpret_cast<BYTE*>(&value), 4, false),
              1);
    DWORD back = 0;
    EXPECT_EQ(h.GetRegistryValue(HKEY_CURRENT_USER, L"Software\\Test", L"v", REG_DWORD,
                                 reinterpret_cast<BYTE*>(&back), 4, true),
              1);
    EXPECT_EQ(back, value);
    EXPECT_EQ(h.GetRegistryValue(HKEY_CURRENT_USER, L"Software\\Test", L"absent", REG_DWORD,
                                 reinterpret_cast<BYTE*>(&back), 4, true),
              0);
    // a buffer too small for the value fails and stays untouched
    std::memset(buf, 0xAB, sizeof buf);
    EXPECT_EQ(h.GetRegistryValue(HKEY_CURRENT_USER, L"Software\\Test", L"v", REG_DWORD, buf, 2, true), 0);
    EXPECT_EQ(buf[0], 0xAB);
}

TEST(CSystemHelper, ProgramFolder)
{
    CSystemHelper h;
    std::wstring p = h.GetCurrentModuleFilePath();
    EXPECT_FALSE(p.empty());
    EXPECT_NE(p.back(), L'/');
    EXPECT_EQ(plat::toUtf8(p), plat::programDir().string().substr(0, plat::toUtf8(p).size()));
}
