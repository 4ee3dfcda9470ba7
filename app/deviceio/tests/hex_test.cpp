// Hexadecimal text of reply bytes and its number.
#include "deviceio/HexText.h"

#include <gtest/gtest.h>

TEST(HexText, BytesAreAppendedAndTheWholeTextUpperCased)
{
    const uint8_t bytes[] = {0x0A, 0xFF, 0x00};
    struct Case {
        std::wstring before;
        int count;
        std::wstring after;
    } cases[] = {
        {L"", 3, L"0AFF00"},
        {L"ab", 3, L"AB0AFF00"},
        {L"ab", 0, L"AB"},
        {L"x", -2, L"X"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.before;
        EXPECT_EQ(BytesToHexText(bytes, text, c.count), 1);
        EXPECT_EQ(text, c.after) << c.count;
    }
}

TEST(HexText, TextToNumberCases)
{
    struct Case {
        const char* text;
        int base;
        uint32_t value;
    } cases[] = {
        {"0AFF00", 16, 720640},
        {"101", 2, 5},
        {"17", 8, 15},
        {"FFFFFFFF", 16, 0xFFFFFFFF},
        {"1G", 16, 0},
        {"12", 2, 0},
        {"8", 8, 0},
        {"ff", 16, 0},
        {"", 16, 0},
        {"12", 10, 0},
        // digits beyond the eighth count nothing: only the last four bytes remain
        {"AB0000002A", 16, 0x2A},
        {"1"
         "00000000000000000000000000000001",
         2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToNumber(c.text, c.base), c.value) << c.text << " base " << c.base;
}
