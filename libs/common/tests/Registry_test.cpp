#include "common/Registry.h"

#include <gtest/gtest.h>
#include <plat/registry.h>
#include <plat/text.h>

namespace {

void putString(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value)
{
    plat::RegKey k;
    ASSERT_EQ(k.create(root, key), ERROR_SUCCESS);
    ASSERT_EQ(k.setString(name, value), ERROR_SUCCESS);
}

} // namespace

TEST(Registry, PathRulesSelectRootAndStripFiveCharacters)
{
    putString(HKEY_CURRENT_USER, L"Software\\Qvr", L"Where", L"user");
    putString(HKEY_LOCAL_MACHINE, L"Software\\Qvr", L"Where", L"machine");
    struct Case {
        const wchar_t* path;
        bool ok;
        const wchar_t* text;
    } cases[] = {
        {L"HKCU\\Software\\Qvr\\Where", true, L"user"},
        {L"hkcu\\Software\\Qvr\\Where", true, L"user"},
        {L"HkCu\\Software\\Qvr\\Where", true, L"user"},
        {L"HKLM\\Software\\Qvr\\Where", true, L"machine"},
        {L"ABCD\\Software\\Qvr\\Where", true, L"machine"},
        {L"HKEY_CURRENT_USER\\Software\\Qvr\\Where", false, L""}, // five characters go, whatever they are
        {L"HKCU_Software\\Qvr\\Where", true, L"user"},
        {L"HKCU\\Software\\Qvr\\Missing", false, L""},
        {L"HKCU\\Software\\Nope\\Where", false, L""},
        {L"HKCU", false, L""},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        std::wstring text = L"stale";
        EXPECT_EQ(Registry::ReadValue(c.path, text), c.ok) << plat::toUtf8(c.path);
        EXPECT_EQ(text, c.text) << plat::toUtf8(c.path);
        // The own view reads the same store here.
        EXPECT_EQ(Registry::ReadValue(c.path, text, true), c.ok) << plat::toUtf8(c.path);
    }
}

TEST(Registry, WritesOnlyUnderExistingKeys)
{
    putString(HKEY_CURRENT_USER, L"Software\\Qvr", L"Other", L"x");
    EXPECT_TRUE(Registry::WriteValue(L"HKCU\\Software\\Qvr\\Name", L"caf\u00e9"));
    std::wstring text;
    EXPECT_TRUE(Registry::ReadValue(L"HKCU\\Software\\Qvr\\Name", text));
    EXPECT_EQ(text, L"caf\u00e9");

    EXPECT_TRUE(Registry::WriteDWORD(L"HKCU\\Software\\Qvr\\Count", 42));
    plat::RegKey k;
    ASSERT_EQ(k.open(HKEY_CURRENT_USER, L"Software\\Qvr"), ERROR_SUCCESS);
    EXPECT_EQ(k.getDword(L"Count"), 42u);
    EXPECT_EQ(Registry::ReadDWORD(L"HKCU\\Software\\Qvr\\Count"), 42u);
    EXPECT_EQ(Registry::ReadDWORD(L"HKCU\\Software\\Qvr\\Name"), 0u) << "a string is no number";
    EXPECT_EQ(Registry::ReadDWORD(L"HKCU\\Software\\Absent\\Count"), 0u);
    // A number is not a string value.
    EXPECT_FALSE(Registry::ReadValue(L"HKCU\\Software\\Qvr\\Count", text));
    EXPECT_EQ(text, L"");

    EXPECT_FALSE(Registry::WriteValue(L"HKCU\\Software\\Absent\\Name", L"v"));
    EXPECT_FALSE(Registry::WriteDWORD(L"HKCU\\Software\\Absent\\Count", 1));
    plat::RegKey absent;
    EXPECT_EQ(absent.open(HKEY_CURRENT_USER, L"Software\\Absent"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST(Registry, LongValuesCannotBeRead)
{
    putString(HKEY_CURRENT_USER, L"Software\\Qvr", L"Long", std::wstring(300, L'x'));
    putString(HKEY_CURRENT_USER, L"Software\\Qvr", L"Edge", std::wstring(259, L'y'));
    putString(HKEY_CURRENT_USER, L"Software\\Qvr", L"Over", std::wstring(260, L'z'));
    std::wstring text = L"stale";
    EXPECT_FALSE(Registry::ReadValue(L"HKCU\\Software\\Qvr\\Long", text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(Registry::ReadValue(L"HKCU\\Software\\Qvr\\Edge", text));
    EXPECT_EQ(text, std::wstring(259, L'y'));
    EXPECT_FALSE(Registry::ReadValue(L"HKCU\\Software\\Qvr\\Over", text));
}

TEST(Registry, RawReadAndWrite)
{
    putString(HKEY_LOCAL_MACHINE, L"Software\\Qvr", L"S", L"v");
    const BYTE blob[] = {1, 2, 3};
    EXPECT_TRUE(Registry::WriteRaw(HKEY_LOCAL_MACHINE, L"Software\\Qvr", L"B", REG_BINARY, blob, 3, false));
    BYTE out[3] = {};
    EXPECT_TRUE(Registry::ReadRaw(HKEY_LOCAL_MACHINE, L"Software\\Qvr", L"B", out, 3, false));
    EXPECT_EQ(out[2], 3);
    BYTE small[2] = {};
    EXPECT_FALSE(Registry::ReadRaw(HKEY_LOCAL_MACHINE, L"Software\\Qvr", L"B", small, 2, false));
    EXPECT_FALSE(Registry::WriteRaw(HKEY_LOCAL_MACHINE, L"Software\\None", L"B", REG_BINARY, blob, 3, true));
}

TEST(Registry, Wow64FollowsTheRealArchitecture)
{
    // This test program is built for the machine it runs on.
    EXPECT_EQ(Registry::IsWow64Process(0), sizeof(void*) == 4);
    EXPECT_FALSE(Registry::IsWow64Process(-1));
}
