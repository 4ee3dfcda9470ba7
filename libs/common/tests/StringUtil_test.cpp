#include "common/StringUtil.h"

#include <gtest/gtest.h>
#include <plat/text.h>

#include <cwctype>
#include <list>

using namespace StringUtil;

TEST(StringUtil, AppendAndFrom)
{
    std::wstring s = L"n=";
    AppendLong(s, -12);
    AppendULong(s, 4000000000u);
    AppendBool(s, true);
    AppendText(s, nullptr);
    AppendText(s, L"!");
    EXPECT_EQ(s, L"n=-124000000000true!");
    EXPECT_EQ(FromNumber(255, 16), L"ff");
    EXPECT_EQ(FromNumber(-5, 10), L"-5");
    EXPECT_EQ(FromNumber(5, 2), L"101");
    EXPECT_EQ(FromText(nullptr), L"<null>");
    EXPECT_EQ(FromText(L"x"), L"x");
}

TEST(StringUtil, NarrowAndWideKeepNonAscii)
{
    const std::wstring text = L"Gr\u00fc\u00dfe \u65e5\u672c";
    std::string narrow = ToNarrow(text);
    EXPECT_EQ(narrow, plat::toUtf8(text));
    EXPECT_EQ(ToWide(narrow), text);
    EXPECT_EQ(ToWide(static_cast<const char*>(nullptr)), L"<null>");
    EXPECT_EQ(ToWide(std::string()), L"");
    EXPECT_EQ(ToWide(std::string("\xff\xfe")), L""); // not UTF-8
    EXPECT_EQ(ToNarrow(L""), "");

    wchar_t* out = nullptr;
    int count = MultiByteToWideAlloc("\xc3\xa9t\xc3\xa9", &out, CP_UTF8);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::wstring(out), L"\u00e9t\u00e9");
    EXPECT_EQ(out[4], L'\0');
    delete[] out;
    out = nullptr;
    EXPECT_EQ(MultiByteToWideAlloc(nullptr, &out, CP_ACP), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(StringUtil, CaseAndCharacterChecks)
{
    std::wstring s = L"AbC";
    ToUpper(s);
    EXPECT_EQ(s, L"ABC");
    ToLower(s);
    EXPECT_EQ(s, L"abc");
    EXPECT_EQ(CompareNoCase(L"Firmware1", L"fIRMWARE1"), 0);
    EXPECT_LT(CompareNoCase(L"a", L"B"), 0);
    EXPECT_GT(CompareNoCase(L"c", L"B"), 0);
    EXPECT_TRUE(EqualNoCase(L"Not Installed", L"NOT installed"));
    EXPECT_FALSE(EqualNoCase(L"Status", L"Statu"));
    EXPECT_FALSE(EqualNoCase(L"Mask", L"Task"));
    EXPECT_TRUE(Contains(L"hello", L"ll"));
    EXPECT_FALSE(Contains(L"hello", L"x"));
    EXPECT_TRUE(CheckChars(L"12 34"));
    EXPECT_FALSE(CheckChars(L"12-34"));
    EXPECT_TRUE(CheckChars(L""));
    EXPECT_TRUE(IsValidText(L"plain ~"));
    EXPECT_FALSE(IsValidText(L"caf\u00e9"));
    EXPECT_FALSE(HasInvalidChar(L""));
    EXPECT_FALSE(HasInvalidChar(L"Smith & Co. <x>\t"));
    EXPECT_TRUE(HasInvalidChar(L"a\u00a7b"));
    EXPECT_TRUE(HasInvalidChar(L"bell\a"));
    // Letters of every script are letters; a currency sign is not.
    EXPECT_FALSE(HasInvalidChar(L"Jos\u00e9 \u65e5\u672c \u0416"));
    EXPECT_TRUE(HasInvalidChar(L"5\u20ac"));
    // Every ASCII character as the C locale classes it: letters, digits, white space, punctuation.
    for (wchar_t c = 0; c < 128; ++c) {
        bool valid = std::iswalnum(c) || std::iswspace(c) || std::iswpunct(c);
        EXPECT_EQ(HasInvalidChar(std::wstring(1, c)), !valid) << static_cast<int>(c);
    }
}

TEST(StringUtil, TrimCases)
{
    struct Case {
        const wchar_t* in;
        wchar_t ch;
        const wchar_t* out;
    } cases[] = {{L"000", L'0', L""}, {L"00100", L'0', L"1"}, {L"x", L'0', L"x"}, {L"", L' ', L""}};
    for (const auto& c : cases) {
        std::wstring s = c.in;
        Trim(s, c.ch);
        EXPECT_EQ(s, c.out);
    }
    std::wstring q = L"  \"C:\\a \"b\" c\"  ";
    TrimQuotes(q);
    EXPECT_EQ(q, L"C:\\a \"b\" c");
}

TEST(StringUtil, ReplaceAllCases)
{
    EXPECT_EQ(ReplaceAll(L"a&b&&c", L"&", L"&amp;"), L"a&amp;b&amp;&amp;c");
    EXPECT_EQ(ReplaceAll(L"&gt;&gt;", L"&gt;", L">"), L">>");
    EXPECT_EQ(ReplaceAll(L"aaa", L"a", L"aa"), L"aaaaaa");
    EXPECT_EQ(ReplaceAll(L"abc", L"", L"x"), L"abc");
}

TEST(StringUtil, ParseNumberCases)
{
    struct Case {
        const wchar_t* in;
        std::uint32_t out;
    } cases[] = {{L"0xff", 255},     {L"10", 16},       {L"", 0},    {L"1A", 26},
                 {L"FFFFFFFF", ~0u}, {L"100000000", 0}, {L"1g", 16}, {L"abc0x12", 18}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseNumber(c.in), c.out) << plat::toUtf8(c.in);
}

TEST(StringUtil, ToIntReadsLeadingDigitsAsTheCLibraryDoes)
{
    struct Case {
        const wchar_t* in;
        std::int32_t out;
    } cases[] = {{L"12", 12},          {L"12:ab", 12}, {L" -7x", -7},        {L"x:y", 0},
                 {L"", 0},            {L"+3", 3},     {L"99999999999", INT32_MAX}, {L"-99999999999", INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(ToInt(c.in), c.out) << plat::toUtf8(c.in);
}

TEST(StringUtil, SplitCases)
{
    std::list<std::wstring> list{L"stale"};
    Split(L"a,,b", L",", list);
    EXPECT_EQ(list, (std::list<std::wstring>{L"a", L"", L"b"}));
    Split(L"a,", L",", list);
    EXPECT_EQ(list, (std::list<std::wstring>{L"a", L""}));
    Split(L"", L",", list);
    EXPECT_EQ(list, (std::list<std::wstring>{L""}));
    Split(L",a,,b,", L",", list, true);
    EXPECT_EQ(list, (std::list<std::wstring>{L"a", L"b"}));
    Split(L"a;b,c", L",;", list);
    EXPECT_EQ(list, (std::list<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_TRUE(Split(L"", L",").empty());
    EXPECT_EQ(Split(L"\\\\srv\\s", L"\\"), (std::vector<std::wstring>{L"", L"", L"srv", L"s"}));
}

TEST(StringUtil, ToSafeNameCases)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"fe80::1:2%12", L"fe80__1_2"},
        {L"192.168.0.5", L"192.168.0.5"},
        {L"printer-3.local", L"printer-3.local"},
        {L"host%x", L"host%x"},
        {L"../../etc/passwd", L".._.._etc_passwd"},
        {L"..\\up", L".._up"},
        {L"..", L"__"},
        {L".", L"_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToSafeName(c.in), c.out) << plat::toUtf8(c.in);
}
