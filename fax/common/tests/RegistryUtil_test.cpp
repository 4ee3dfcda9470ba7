// The fax dialogs' registry reads and writes: defaults for what is missing or of another type, long
// strings read in a second attempt, and a buffer without room for the terminator refused.
#include "faxcommon/RegistryUtil.h"

#include <plat/registry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

namespace {

using namespace faxutil;

constexpr wchar_t kKey[] = L"SOFTWARE\\CALDER\\PC Fax\\Test";

TEST(FaxRegistry, NumbersWithTheirDefaults)
{
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"dword", 7), ERROR_SUCCESS);
    ASSERT_EQ(key.setQword(L"qword", 0x1122334455667788ull), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(L"text", L"12"), ERROR_SUCCESS);
    struct Case {
        const wchar_t* subKey;
        const wchar_t* name;
        DWORD value;
        HRESULT result;
    } cases[] = {
        {kKey, L"dword", 7, S_OK},
        {kKey, L"qword", 0x55667788u, S_OK},
        {kKey, L"text", 99, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {kKey, L"none", 99, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {L"SOFTWARE\\CALDER\\Missing", L"dword", 99, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const Case& c : cases) {
        HRESULT r = E_UNEXPECTED;
        EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, c.subKey, c.name, 99, KEY_READ, &r), c.value) << c.name;
        EXPECT_EQ(r, c.result) << c.name;
    }
    // A null subkey reads the key given; writes make the subkey.
    EXPECT_EQ(RegReadDword(key.handle(), nullptr, L"dword", 0), 7u);
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, L"SOFTWARE\\CALDER\\PC Fax\\New\\Deeper", L"n", 42), S_OK);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\CALDER\\PC Fax\\New\\Deeper", L"n", 0), 42u);
    HRESULT r = S_OK;
    EXPECT_EQ(RegOpenSubKey(HKEY_CURRENT_USER, L"SOFTWARE\\Nothing", KEY_READ, &r), nullptr);
    EXPECT_EQ(r, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    HKEY made = RegCreateSubKey(HKEY_CURRENT_USER, L"SOFTWARE\\Nothing", KEY_ALL_ACCESS, &r);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(r, S_OK);
    plat::regCloseKey(made);
}

TEST(FaxRegistry, StringsOfAnyLengthAndTheirBuffers)
{
    // An empty text is its terminator alone.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, L"empty", L""), S_OK);
    DWORD size = 0;
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, kKey, L"empty", nullptr, 0, &size), S_OK);
    EXPECT_EQ(size, sizeof(wchar_t));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, L"empty", L"default"), L"");

    // A 10000-byte value comes whole from the second attempt.
    const std::wstring longText(10000 / sizeof(wchar_t) - 1, L'x');
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, L"long", longText), S_OK);
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, kKey, L"long", nullptr, 0, &size), S_OK);
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, L"long", L"default"), longText);

    // A buffer exactly the value's size has no room for the terminator.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kKey, L"short", L"abc"), S_OK);
    wchar_t buffer[8];
    std::wmemset(buffer, L'#', 8);
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, kKey, L"short", buffer, 4 * sizeof(wchar_t), &size),
              HRESULT_FROM_WIN32(ERROR_MORE_DATA));
    EXPECT_EQ(size, 4 * sizeof(wchar_t));
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, kKey, L"short", buffer, 5 * sizeof(wchar_t), &size), S_OK);
    EXPECT_EQ(std::wstring(buffer), L"abc");

    // Another type, or nothing there, gives the default; an expandable text is read as it is.
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, L"number", 5), S_OK);
    EXPECT_EQ(RegQueryString(HKEY_CURRENT_USER, kKey, L"number", buffer, sizeof buffer, &size),
              HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, L"number", L"default"), L"default");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, L"SOFTWARE\\Nothing\\Here", L"x", L"default"), L"default");
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(L"expand", L"%HOME%/x", REG_EXPAND_SZ), ERROR_SUCCESS);
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, L"expand", L""), L"%HOME%/x");
}

TEST(FaxRegistry, PathTextsAndHeapBuffers)
{
    wchar_t path[kPathChars];
    CopyPathText(path, std::wstring(300, L'p'));
    EXPECT_EQ(std::wstring(path), std::wstring(259, L'p'));
    CopyPathText(path, L"/short");
    EXPECT_EQ(std::wstring(path), L"/short");

    int* none = nullptr;
    FreeHeapBuffer(none); // nothing to free
    EXPECT_EQ(none, nullptr);
    auto* block = static_cast<char*>(std::calloc(1, 16));
    FreeHeapBuffer(block);
    EXPECT_EQ(block, nullptr);
}

} // namespace
