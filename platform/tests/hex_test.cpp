// Hexadecimal text: digit values, decoding pairs, encoding bytes.
#include "plat/hex.h"

#include <gtest/gtest.h>

namespace {

constexpr auto npos = std::string::npos;

TEST(Hex, DigitValuesInEitherCase)
{
    EXPECT_EQ(plat::hexDigitValue('0'), 0);
    EXPECT_EQ(plat::hexDigitValue('9'), 9);
    EXPECT_EQ(plat::hexDigitValue('a'), 10);
    EXPECT_EQ(plat::hexDigitValue('F'), 15);
    EXPECT_EQ(plat::hexDigitValue(L'c'), 12);
    for (char32_t c : {U'g', U'G', U'x', U' ', U'/', U':', U'@', U'`', U'\xFF10'}) // U+FF10: fullwidth 0
        EXPECT_EQ(plat::hexDigitValue(c), -1) << static_cast<unsigned>(c);
    EXPECT_FALSE(plat::isHexDigit(static_cast<unsigned char>('\xE9')));
}

TEST(Hex, DecodesPairsAndTellsWhereItStopped)
{
    const struct {
        const char* text;
        plat::HexDecodeOptions options;
        std::string bytes;
        std::size_t stop;
    } cases[] = {
        {"", {}, "", npos},
        {"00ff7Fa0", {}, std::string("\x00\xff\x7f\xa0", 4), npos},
        {"0x1f", {}, "", 1},      // no prefix is taken
        {"12 34", {}, "\x12", 2}, // blanks refused unless asked
        {"1 2\t3\r\n4", {.skipBlanks = true}, "\x12\x34", npos},
        {"123", {}, "\x12", 2}, // odd count: the lone digit's index
        {"123", {.ignoreLoneTail = true}, "\x12", npos},
        {"12z", {.ignoreLoneTail = true}, "\x12", npos}, // the lone tail is not read at all
        {"12zz", {.ignoreLoneTail = true}, "\x12", 2},
        {"1g", {}, "", 1},
    };
    for (const auto& c : cases) {
        std::string bytes;
        EXPECT_EQ(plat::hexDecode(c.text, bytes, c.options), c.stop) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(Hex, EncodesUpperOrLowerAndRoundTrips)
{
    const unsigned char bytes[] = {0x00, 0x0a, 0xb1, 0xff};
    EXPECT_EQ(plat::hexEncode(bytes, sizeof bytes), "000AB1FF");
    EXPECT_EQ(plat::hexEncode(bytes, sizeof bytes, false), "000ab1ff");
    EXPECT_EQ(plat::hexEncode(nullptr, 0), "");
    std::string back;
    EXPECT_EQ(plat::hexDecode(plat::hexEncode(bytes, sizeof bytes), back), npos);
    EXPECT_EQ(back, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

TEST(Hex, PercentEncodesAllButLettersDigitsAndThePlainOnes)
{
    EXPECT_EQ(plat::percentEncode(std::string("a/b c\"\0\xC3\xA9-", 10), "/-"), "a/b%20c%22%00%C3%A9-");
    EXPECT_EQ(plat::percentEncode("x#y", ""), "x%23y");
}

} // namespace
