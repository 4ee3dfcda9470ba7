// Key tables of in-process classes in the user's and the machine's classes root.
#include "plat/com_registration.h"

#include <gtest/gtest.h>

using plat::com::InprocClass;
using plat::com::KeyRemoval;

namespace {

const wchar_t* const kClsid = L"{0B5E3C1A-7F1D-4C2B-9A0E-6C4D2E1F3A5B}";

InprocClass testClass()
{
    return {.clsid = kClsid,
            .progId = L"QvrTest.Widget",
            .description = L"Widget Class",
            .module = L"/opt/qvr/lib/Widget.so",
            .threadingModel = L"Apartment",
            .typeLib = L"{11111111-2222-3333-4444-555555555555}"};
}

// The default value (or a named value) of a key under the classes root; none when missing.
std::optional<std::wstring> valueOf(bool perUser, const std::wstring& path, const std::wstring& name = L"")
{
    plat::RegKey key;
    if (key.open(plat::com::classesRootKey(perUser), plat::com::classesRootPath(perUser) + L"\\" + path))
        return std::nullopt;
    return key.getString(name);
}

bool exists(bool perUser, const std::wstring& path)
{
    plat::RegKey key;
    return key.open(plat::com::classesRootKey(perUser), plat::com::classesRootPath(perUser) + L"\\" + path) ==
           0;
}

} // namespace

TEST(ComRegistration, ClassKeysPerUserReplaceStaleSubkeysAndLeaveTheMachineAlone)
{
    const std::wstring cls = std::wstring(L"CLSID\\") + kClsid;
    ASSERT_EQ(plat::com::registerInprocModule({testClass()}, nullptr, /*perUser=*/false), S_OK);
    plat::RegKey stale;
    ASSERT_EQ(stale.create(HKEY_CURRENT_USER, L"Software\\Classes\\" + cls + L"\\Stale"), 0);
    stale.close();

    plat::com::TypeLibrary lib{.libid = L"{11111111-2222-3333-4444-555555555555}",
                               .helpString = L"Widget 1.0 Type Library",
                               .locale = L"409",
                               .module = L"/opt/qvr/lib/Widget.so"};
    ASSERT_EQ(plat::com::registerInprocModule({testClass()}, &lib, true), S_OK);
    EXPECT_EQ(valueOf(true, L"QvrTest.Widget"), L"Widget Class");
    EXPECT_EQ(valueOf(true, L"QvrTest.Widget\\CurVer"), L"QvrTest.Widget.1");
    EXPECT_EQ(valueOf(true, L"QvrTest.Widget\\CLSID"), kClsid);
    EXPECT_EQ(valueOf(true, L"QvrTest.Widget.1\\CLSID"), kClsid);
    EXPECT_EQ(valueOf(true, cls), L"Widget Class");
    EXPECT_EQ(valueOf(true, cls + L"\\ProgID"), L"QvrTest.Widget.1");
    EXPECT_EQ(valueOf(true, cls + L"\\VersionIndependentProgID"), L"QvrTest.Widget");
    EXPECT_TRUE(exists(true, cls + L"\\Programmable"));
    EXPECT_EQ(valueOf(true, cls + L"\\InprocServer32"), L"/opt/qvr/lib/Widget.so");
    EXPECT_EQ(valueOf(true, cls + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(valueOf(true, cls + L"\\TypeLib"), L"{11111111-2222-3333-4444-555555555555}");
    EXPECT_FALSE(exists(true, cls + L"\\Stale"));
    const std::wstring version = L"TypeLib\\{11111111-2222-3333-4444-555555555555}\\1.0";
    EXPECT_EQ(valueOf(true, version), L"Widget 1.0 Type Library");
    EXPECT_EQ(valueOf(true, version + L"\\409\\win32"), L"/opt/qvr/lib/Widget.so");
    EXPECT_EQ(valueOf(true, version + L"\\HELPDIR"), L"/opt/qvr/lib");

    // Another class under the same parents keeps them when this one goes.
    InprocClass other = testClass();
    other.clsid = L"{0B5E3C1A-7F1D-4C2B-9A0E-6C4D2E1F3A5C}";
    other.progId = L"QvrTest.Other";
    other.threadingModel.clear();
    ASSERT_EQ(plat::com::registerInprocModule({other}, nullptr, true), S_OK);
    EXPECT_FALSE(valueOf(true, L"CLSID\\" + other.clsid + L"\\InprocServer32", L"ThreadingModel"));

    ASSERT_EQ(plat::com::unregisterInprocModule({testClass()}, &lib, true), S_OK);
    EXPECT_FALSE(exists(true, L"QvrTest.Widget"));
    EXPECT_FALSE(exists(true, L"QvrTest.Widget.1"));
    EXPECT_FALSE(exists(true, cls));
    EXPECT_FALSE(exists(true, L"TypeLib\\{11111111-2222-3333-4444-555555555555}"));
    EXPECT_TRUE(exists(true, L"CLSID\\" + other.clsid));
    EXPECT_EQ(valueOf(false, cls + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    // Removing what is not there is no failure.
    EXPECT_EQ(plat::com::unregisterInprocModule({testClass()}, &lib, true), S_OK);
}

TEST(ComRegistration, AFailedStepLeavesNothingOfTheTable)
{
    plat::com::KeyTable table = plat::com::inprocClassKeys(testClass());
    table.push_back({std::wstring(300, L'x'), KeyRemoval::normal, L"too long", {}, {}});
    EXPECT_TRUE(FAILED(plat::com::applyKeyTable(table, true)));
    EXPECT_FALSE(exists(true, L"QvrTest.Widget"));
    EXPECT_FALSE(exists(true, L"QvrTest.Widget.1"));
    EXPECT_FALSE(exists(true, std::wstring(L"CLSID\\") + kClsid));
}
