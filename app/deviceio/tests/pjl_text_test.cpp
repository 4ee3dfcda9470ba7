// Framing and the readers of PJL answers.
#include "deviceio/PjlText.h"

#include <gtest/gtest.h>

namespace {

TEST(PjlText, FramesCommands)
{
    EXPECT_EQ(pjl::Command("@PJL INQUIRE PSFILESYS"),
              "\x1b%-12345X@PJL\r\n@PJL INQUIRE PSFILESYS\r\n\x1b%-12345X");
    EXPECT_EQ(pjl::ShortCommand("@PJL INFO STATUS"), "\x1b%-12345X@PJL INFO STATUS\r\n\x1b%-12345X");
}

TEST(PjlText, StatusFromTheFmuField)
{
    struct Case {
        std::string answer;
        int status;
    } cases[] = {
        {"@PJL INFO STATUS\r\nCODE=10001\r\nFMU=GOOD\r\n\f", 3},
        {"@PJL INFO STATUS\r\nFMU=busy\r\n\f", 2},
        {"@PJL INFO STATUS\r\nFMU=FAIL\r\n\f", 0},
        {"@PJL INFO STATUS\r\nCODE=10001\r\n\f", 3}, // no FMU field
        {"@PJL INFO STATUS\r\n\fFMU=BUSY\r\n", 3},   // behind the form feed
        {"@PJL INFO STATUS\r\nFMU=GO", 0},           // cut short
        {"@pjl info status\r\nFMU=BUSY\r\n\f", 3},   // echo in another case
        {"CODE=10001\r\nFMU=BUSY\r\n\f", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pjl::StatusOf(c.answer.data(), c.answer.size()), c.status) << c.answer;
}

TEST(PjlText, NumbersAndCommas)
{
    EXPECT_EQ(pjl::Number("0000000012345678"), 12345678);
    EXPECT_EQ(pjl::Number("        12345678"), 12345678);
    EXPECT_EQ(pjl::Number("123x567812345678"), 123);
    EXPECT_EQ(pjl::Number("-000000000000001"), 0);
    struct Case {
        std::uint64_t v;
        const wchar_t* text;
    } cases[] = {{0, L"0"},
                 {999, L"999"},
                 {1000, L"1,000"},
                 {1234567, L"1,234,567"},
                 {18446744073709551615ull, L"18,446,744,073,709,551,615"}};
    for (const auto& c : cases)
        EXPECT_EQ(pjl::InsertComma(c.v), c.text);
}

TEST(PjlText, RefusesNamesWithControlCharacters)
{
    std::string out;
    EXPECT_TRUE(pjl::ResourceName(L"Courier-Bold", out));
    EXPECT_EQ(out, "Courier-Bold");
    for (const wchar_t* bad : {L"A\r\n@PJL FLASH FORMAT", L"A\nB", L"A\tB",
                               L"\x1b"
                               L"E",
                               L"A\x7f", L"A\x85"})
        EXPECT_FALSE(pjl::ResourceName(bad, out)) << std::wstring(bad).size();
}

TEST(PjlText, TablesTakeOnlyWhatArrived)
{
    std::string fonts = std::string("\x00\x03", 2);
    for (int i = 0; i < 2; ++i)
        fonts += std::string("\x01\x00", 2) + char(10 + i) + "Courier             " + "10U";
    auto table = pjl::FontTable(reinterpret_cast<const unsigned char*>(fonts.data()), fonts.size(), 3);
    ASSERT_EQ(table.size(), 2u); // three announced, two arrived
    EXPECT_EQ(table[1].ID, 11);
    EXPECT_STREQ(table[1].symbolset, "10U");
    EXPECT_EQ(std::string(table[0].typeface), "Courier             ");

    const unsigned char macros[] = {0x00, 0x05, 0x00, 0x02, 0x00, 0x05, 0x00, 0x07};
    EXPECT_EQ(pjl::MacroTable(macros, 8, 2), (std::vector<std::uint16_t>{5, 7}));
    EXPECT_EQ(pjl::MacroTable(macros, 7, 2), (std::vector<std::uint16_t>{5}));
    EXPECT_TRUE(pjl::MacroTable(macros, 1, 2).empty());
}

TEST(PjlText, ListingYieldsFileLinesOnly)
{
    std::string listing = "@PJL FSPSDIRLIST NAME=\"1:/RESOURCE/fonts\"\r\n. TYPE=DIR\nsub TYPE=DIR\n"
                          "Courier TYPE=FILE SIZE=35000\nTimes TYPE=FILE SIZE=1\n\fAfter TYPE=FILE SIZE=2\n";
    std::vector<_LIST_INFO> out;
    pjl::ListingNames(listing.data(), listing.size(), 1, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, L"Courier");
    EXPECT_EQ(out[1].name, L"Times");
    EXPECT_EQ(out[1].kind, 1);
}

} // namespace
