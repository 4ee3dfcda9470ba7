// The universal driver's translation files: the line rules, look-ups and code pages.
#include "statusmon/CStrTableList.h"

#include <gtest/gtest.h>

#include <fstream>

#include "plat/text.h"
#include "qvrtest/home.h"

namespace {

// Writes the bytes to a file of the test's home and gives its path.
std::wstring file(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = qvrtest::currentHome().tmp() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return plat::fromUtf8(path.string());
}

} // namespace

TEST(StrTable, LineRules)
{
    const std::string text = "  Paper Jam  =  Papierstau  \n"
                             "Cover==Open\r\n"
                             "Toner\t= Low\n"
                             "[Section]\n"
                             "\n"
                             "key.with.period=dotted\n" +
                             std::string(256, 'k') + "=long key\n" + "long value=" + std::string(300, 'v') +
                             "\nLast=no line end";
    CStrTableList table;
    ASSERT_EQ(table.Initialize(file("a.trs", text), L"EN"), 1);
    ASSERT_EQ(table.Count(), 7u) << "lines without \"=\" are skipped";
    EXPECT_EQ(table.Entry(0).key, L"Paper Jam");
    EXPECT_EQ(table.Entry(0).value, L"Papierstau");
    EXPECT_EQ(table.Entry(1).value, L"=Open");
    EXPECT_EQ(table.Entry(2).key, L"Toner\t") << "a tab before \"=\" stays in the key";
    EXPECT_EQ(table.Entry(4).key, L"") << "a key of 256 characters is stored empty";
    EXPECT_EQ(table.Entry(4).value, L"long key");
    EXPECT_EQ(table.Entry(5).value, L"") << "so is a value of 300";
    EXPECT_EQ(table.Entry(6).value, L"no line end");

    struct Case {
        const wchar_t* key;
        int found;
        const wchar_t* value;
    } cases[] = {
        {L"paper jam.", 1, L"Papierstau"}, {L"TONER", 1, L"Low"}, {L" Key.With.Period ", 1, L"dotted"},
        {L"last", 1, L"no line end"},      {L"Paper", 0, L""},    {L"", 0, L""},
    };
    for (const Case& c : cases) {
        std::wstring value;
        EXPECT_EQ(table.GetString(c.key, value), c.found) << plat::toUtf8(c.key);
        EXPECT_EQ(value, c.value) << plat::toUtf8(c.key);
    }
}

TEST(StrTable, TwoFilesAccumulateUntilCleared)
{
    CStrTableList table;
    EXPECT_EQ(table.Initialize(file("missing/none.trs", ""), L"EN"), 0);
    ASSERT_EQ(table.Initialize(file("one.trs", "A=first\n"), L"EN"), 1);
    ASSERT_EQ(table.Initialize(file("two.trs", "A=second\nB=b\n"), L"EN"), 1);
    std::wstring value;
    ASSERT_EQ(table.GetString(L"A", value), 1);
    EXPECT_EQ(value, L"first") << "the first file's entry comes first";
    EXPECT_EQ(table.Count(), 3u);
    table.Clear();
    EXPECT_EQ(table.GetString(L"A", value), 0);
}

// "KR" reads the file as CP949 (only two characters count); "kr" is not in the table and falls to
// the system code page.
TEST(StrTable, CodePagesOfTheLanguage)
{
    const std::wstring korean = L"\uC6A9\uC9C0 \uAC78\uB9BC";
    const std::string bytes = "Paper Jam=" + plat::toCodePage(korean, "CP949") + "\n";
    ASSERT_NE(bytes, "Paper Jam=" + plat::toUtf8(korean) + "\n");
    struct Case {
        const wchar_t* language;
        int page;
        bool readsKorean;
    } cases[] = {{L"KR", 949, true}, {L"KRX", 949, true}, {L"kr", 0, false}, {L"", 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageForLanguage(c.language), c.page) << plat::toUtf8(c.language);
        CStrTableList table;
        ASSERT_EQ(table.Initialize(file("kr.trs", bytes), c.language), 1);
        std::wstring value;
        ASSERT_EQ(table.GetString(L"Paper Jam", value), 1);
        EXPECT_EQ(value == korean, c.readsKorean) << plat::toUtf8(c.language);
    }
    EXPECT_EQ(CodePageForLanguage(L"RU"), 1251);
    EXPECT_EQ(CodePageCharset(1251), "CP1251");
    EXPECT_EQ(CodePageCharset(0), plat::systemCodePage());
}
