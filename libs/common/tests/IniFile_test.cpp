// The INI reader's profile rules: sections and keys by name, trimming, quotes, encodings.
#include "common/IniFile.h"

#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes one fixture file under the test's home and gives its path.
std::wstring writeIni(const char* name, const std::string& text)
{
    fs::path file = qvrtest::currentHome().root() / name;
    std::ofstream(file, std::ios::binary) << text;
    return plat::fromUtf8(file.string());
}

} // namespace

TEST(IniFile, ProfileRules)
{
    IniFile ini(writeIni("app.ini", "; comment\nx=before\n[Paths]\nHome = /opt/app \nEmpty=\nQuoted=\"a b\"\n"
                                    "home=lower\n[paths]\nOther=1\n[Paths]\nHome=second\n"));
    ASSERT_TRUE(ini.IsLoaded());
    EXPECT_EQ(ini.GetValue(L"Paths", L"Home"), L"/opt/app");
    // Each listed name takes the first value of that name in any case.
    EXPECT_EQ(ini.GetValue(L"Paths", L"home"), L"/opt/app");
    EXPECT_EQ(ini.GetValue(L"Paths", L"Quoted"), L"a b");
    EXPECT_EQ(ini.GetValue(L"Paths", L"Empty"), L"");
    EXPECT_EQ(ini.GetValue(L"paths", L"Home"), L"/opt/app"); // a section read by name, any case
    EXPECT_EQ(ini.GetValue(L"PATHS", L"Home"), L"");
    // One profile read: the first section and key in any case.
    EXPECT_EQ(ini.GetValueNoCase(L"PATHS", L"HOME"), L"/opt/app");
    EXPECT_EQ(ini.GetValueNoCase(L"PATHS", L"Other"), L"");
    EXPECT_EQ(ini.GetSection(L"Paths").size(), 3u);
    // Only the read with a default tells a key written empty from a missing one.
    EXPECT_EQ(ini.FindValueNoCase(L"PATHS", L"empty"), std::optional<std::wstring>(L""));
    EXPECT_EQ(ini.FindValueNoCase(L"paths", L"HOME"), std::optional<std::wstring>(L"/opt/app"));
    EXPECT_EQ(ini.FindValueNoCase(L"PATHS", L"Other"), std::nullopt);
    EXPECT_EQ(ini.FindValueNoCase(L"Missing", L"Home"), std::nullopt);
    EXPECT_FALSE(IniFile(writeIni("empty.ini", "")).IsLoaded());
    EXPECT_FALSE(IniFile(writeIni("nosection.ini", "Home=/x\n")).IsLoaded());
    EXPECT_FALSE(
        IniFile(plat::fromUtf8((qvrtest::currentHome().root() / "missing.ini").string())).IsLoaded());
    EXPECT_FALSE(IniFile(L"").IsLoaded());
    std::string utf16("\xFF\xFE", 2);
    for (char c : std::string("[S]\r\nk=v\r\n"))
        utf16 += c, utf16 += '\0';
    EXPECT_EQ(IniFile(writeIni("utf16.ini", utf16)).GetValue(L"S", L"k"), L"v");
}

// An asked name is trimmed as the file's are; a whole section's lines come as written.
// A folder in place of the file (the read fails with EISDIR) loads nothing and throws nothing.
TEST(IniFile, AFolderInPlaceOfTheFileIsNotLoaded)
{
    const fs::path folder = qvrtest::currentHome().tmp() / "OPTS.DAT";
    fs::create_directories(folder);
    const IniFile file(plat::fromUtf8(folder.string()));
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.GetValueNoCase(L"Model", L"ModelName"), L"");
}

TEST(IniFile, AskedNamesAndWholeSections)
{
    IniFile ini(writeIni("opts.dat", "[Model]\nRegKey =Software\\X\nUserGuideIndex = idx.htm\n"
                                     "[NetworkPort]\nP=a,b\np=c\nEmpty=\nP=d\n"));
    EXPECT_EQ(ini.GetValueNoCase(L"Model", L"RegKey "), L"Software\\X");
    EXPECT_EQ(ini.GetValue(L" Model", L"UserGuideIndex "), L"idx.htm");
    EXPECT_EQ(ini.FindValueNoCase(L"MODEL", L"regkey "), std::optional<std::wstring>(L"Software\\X"));
    const IniFile::KeyValues lines = ini.GetSectionLines(L"networkport");
    const IniFile::KeyValues expected{{L"P", L"a,b"}, {L"p", L"c"}, {L"Empty", L""}, {L"P", L"d"}};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(ini.GetSectionLines(L"Missing").empty());

    // An 8-bit file in the charset it was written in; a byte-order mark still decides.
    const std::wstring cp1255 = writeIni("he.trs", "[Msg]\nOK_BUTTON=\xE0\xE9\xF9\xE5\xF8\n");
    EXPECT_EQ(IniFile(cp1255, "CP1255").GetValueNoCase(L"msg", L"OK_BUTTON"),
              L"\u05d0\u05d9\u05e9\u05d5\u05e8");
    const std::wstring utf8 = writeIni("u.trs", "\xEF\xBB\xBF[Msg]\nK=\xD7\x90\n");
    EXPECT_EQ(IniFile(utf8, "CP1255").GetValue(L"Msg", L"K"), L"\u05d0");
}
