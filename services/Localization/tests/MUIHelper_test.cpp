#include "Localization/MUIHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <dlfcn.h>
#include <filesystem>
#include <vector>

#include "orvelmui/orvelmui.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "qvrtest/child.h"
#include "qvrtest/home.h"

namespace fs = std::filesystem;

namespace {

// A folder of the test's home holding a copy of the library built as `library` under its name,
// and, when asked, the localization server's stand-in loaded from there.
struct Installation {
    explicit Installation(const char* library, bool withServer = true)
    {
        folder = qvrtest::currentHome().root() / "suite";
        fs::create_directories(folder);
        fs::copy_file(library, folder / MUIHelper::kLibraryName);
        if (withServer) {
            fs::copy_file(QVR_TEST_LOCALIZATION, folder / MUIHelper::kLocalizationName);
            EXPECT_TRUE(server.load(folder / MUIHelper::kLocalizationName)) << server.error();
        }
    }
    fs::path folder;
    plat::SharedLibrary server;
};

// The UI languages with both identifiers preset to 1033.
struct Languages {
    explicit Languages(MUIHelper& mui)
    {
        result = mui.GetUILanguages(userCode, userId, systemCode, systemId);
    }
    std::wstring userCode, systemCode;
    LANGID userId = 1033, systemId = 1033;
    bool result = false;
};

// Sets the user's locale variables for the test.
void setUserLocale(const char* lang, const char* time)
{
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", lang, 1);
    ::setenv("LC_TIME", time, 1);
}

} // namespace

TEST(MUIHelper, WithoutTheLibraryEverythingIsEnglishAndNothingConverts)
{
    MUIHelper mui;
    EXPECT_FALSE(mui.IsLoaded());
    Languages l(mui);
    EXPECT_FALSE(l.result);
    EXPECT_EQ(l.userCode, L"EN");
    EXPECT_EQ(l.systemCode, L"EN");
    EXPECT_EQ(l.userId, 1033);
    EXPECT_EQ(l.systemId, 1033);
    std::wstring text = L"kept";
    EXPECT_FALSE(mui.ConvertDate(text, 2026, 12, 19));
    EXPECT_FALSE(mui.ConvertTime(text, 8, 5, 9));
    EXPECT_EQ(text, L"kept");
}

TEST(MUIHelper, BindsTheLibraryBesideTheLoadedLocalizationServer)
{
    Installation suite(QVR_ORVELMUI);
    EXPECT_EQ(MUIHelper::GetLocalizationFolder(), fs::canonical(suite.folder));
    EXPECT_EQ(MUIHelper::LibraryPath(), fs::canonical(suite.folder) / MUIHelper::kLibraryName);
    setUserLocale("fr_FR.UTF-8", "C");
    MUIHelper mui;
    ASSERT_TRUE(mui.IsLoaded());
    Languages l(mui);
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.userCode, L"FN");
    EXPECT_EQ(l.userId, 0x040C);
    EXPECT_FALSE(l.systemCode.empty());
    EXPECT_LE(l.systemCode.size(), 3u);
    std::wstring date, time;
    EXPECT_TRUE(mui.ConvertDate(date, 2026, 12, 19));
    EXPECT_EQ(date, L"12/19/26");
    EXPECT_TRUE(mui.ConvertTime(time, 8, 5, 9));
    EXPECT_EQ(time, L"08:05:09");
    // Numbers that name no date give an empty text, and still count as converted.
    date = L"x";
    EXPECT_TRUE(mui.ConvertDate(date, 2026, 2, 30));
    EXPECT_EQ(date, L"");
}

TEST(MUIHelper, WithoutLanguageCodesBothLanguagesAreEnglish)
{
    Installation suite(QVR_ORVELMUI_NOCODE);
    setUserLocale("de_DE.UTF-8", "C");
    MUIHelper mui;
    ASSERT_TRUE(mui.IsLoaded());
    Languages l(mui);
    EXPECT_TRUE(l.result);
    EXPECT_EQ(l.userCode, L"EN");
    EXPECT_EQ(l.systemCode, L"EN");
    EXPECT_EQ(l.userId, 1033);
    EXPECT_EQ(l.systemId, 1033);
}

// The child side: the library lies only on the loader's search path.
TEST(MUIHelperChild, DISABLED_SearchPathOnly)
{
    ASSERT_EQ(qvrtest::childRole(), "searchpath");
    void* bare = ::dlopen(MUIHelper::kLibraryName, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bare, nullptr) << "the loader's search should find it";
    ::dlclose(bare);
    MUIHelper mui;
    EXPECT_FALSE(mui.IsLoaded());
    EXPECT_EQ(MUIHelper::LibraryPath(), plat::programDir() / MUIHelper::kLibraryName);
}

TEST(MUIHelper, NeverLoadsFromTheLoadersSearchPath)
{
    Installation suite(QVR_ORVELMUI, false);
    auto r = qvrtest::runSelf("MUIHelperChild.DISABLED_SearchPathOnly",
                              {{"QVR_CHILD_ROLE", "searchpath"}, {"LD_LIBRARY_PATH", suite.folder.string()}},
                              20000);
    EXPECT_TRUE(r.ok()) << r.describe();
}

// The stand-in's converters on their own: a buffer of 256 characters, never written past.
TEST(OrvelMui, ConvertersStayInsideTheirBufferAndRefuseImpossibleNumbers)
{
    setUserLocale("C", "C.UTF-8");
    plat::SharedLibrary lib(QVR_ORVELMUI);
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto date = lib.function<int (*)(int, int, int, wchar_t*)>("ConvertLocaleDateW");
    auto time = lib.function<int (*)(int, int, int, wchar_t*)>("ConvertLocaleTimeW");
    auto narrow = lib.function<int (*)(int, int, int, char*)>("ConvertLocaleDate");
    auto code = lib.function<const char* (*)(unsigned short)>("LangIDtoLangCode");
    ASSERT_TRUE(date && time && narrow && code);

    struct Case {
        bool isDate;
        int a, b, c;
        int result;
    };
    const Case cases[] = {
        {true, 2024, 2, 29, 1}, {true, 2023, 2, 29, 0}, {true, 2026, 13, 1, 0}, {true, 0, 1, 1, 0},
        {true, 2026, 4, 31, 0}, {false, 23, 59, 59, 1}, {false, 24, 0, 0, 0},   {false, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<wchar_t> buffer(kOrvelTextChars + 16, L'#');
        int r = c.isDate ? date(c.a, c.b, c.c, buffer.data()) : time(c.a, c.b, c.c, buffer.data());
        EXPECT_EQ(r, c.result) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(r == 1, buffer[0] != 0);
        EXPECT_LT(std::wcslen(buffer.data()), static_cast<std::size_t>(kOrvelTextChars));
        for (std::size_t i = kOrvelTextChars; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], L'#');
    }
    char text[kOrvelTextChars];
    EXPECT_EQ(narrow(2026, 12, 19, text), 1);
    EXPECT_STREQ(text, "12/19/26");
    EXPECT_EQ(narrow(2026, 12, 19, nullptr), 0);

    // Codes: exact identifiers, the primary language for another territory, none for the unknown.
    EXPECT_STREQ(code(0x0409), "EN");
    EXPECT_STREQ(code(0x0416), "BP");
    EXPECT_STREQ(code(0x0809), "EN");
    EXPECT_EQ(code(0x0001 | 0x3FF), nullptr);
}

TEST(OrvelMui, UserLanguageFollowsTheLocaleVariablesInTheirOrder)
{
    plat::SharedLibrary lib(QVR_ORVELMUI);
    auto user = lib.function<unsigned short (*)()>("orvelGetUserDefaultUILanguage");
    ASSERT_NE(user, nullptr);
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        unsigned short id;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", 0x0411}, {nullptr, "zh_TW.UTF-8", "ja_JP", 0x0404},
        {"pt_BR", "zh_TW", "ja_JP", 0x0416},       {nullptr, nullptr, "pt_PT@euro", 0x0816},
        {nullptr, nullptr, "zh_SG", 0x0804},       {nullptr, nullptr, "C", 0x0409},
        {nullptr, nullptr, "xx_YY", 0x0409},       {"", "", "", 0x0409},
    };
    for (const Case& c : cases) {
        for (auto [name, value] :
             {std::pair{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages}, {"LANG", c.lang}}) {
            if (value != nullptr)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        EXPECT_EQ(user(), c.id) << (c.lang ? c.lang : "");
    }
}
