// The byte and hexadecimal conversions, one table of cases per conversion.
#include "DeviceIO/ByteHelper.h"

#include "plat/text.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ByteHelper, Conversions)
{
    // GetDec weighs each place by 16.
    struct DecCase {
        std::vector<std::uint8_t> bytes;
        int count;
        std::uint32_t value;
    };
    for (const DecCase& c : std::vector<DecCase>{
             {{0x0A, 0x01}, 2, 26},
             {{0x0A, 0x01}, 0, 0},
             {{0x0A, 0x01}, -3, 0},
             {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 10, 0xFFFFFFEF}}) {
        std::uint32_t out = 77;
        EXPECT_EQ(ByteHelper::GetDec(c.bytes.data(), c.count, out), 1);
        EXPECT_EQ(out, c.value) << c.count;
    }

    // The bracketed text appends to what the text holds; it reads back as the big-endian value.
    const std::uint8_t bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    const std::uint8_t ff = 0xFF;
    std::wstring text = L"[0a]";
    EXPECT_EQ(ByteHelper::ConvertByteToString(&ff, text, 1), 1);
    EXPECT_EQ(text, L"[0A][FF]");
    std::uint64_t fromBytes = 0, fromText = 0;
    EXPECT_EQ(ByteHelper::MakeDWORD64(bytes, fromBytes), 1);
    EXPECT_EQ(fromBytes, 0x123456789ABCDEF0ull);
    text.clear();
    ByteHelper::ConvertByteToString(bytes, text, 8);
    EXPECT_EQ(text, L"[12][34][56][78][9A][BC][DE][F0]");
    EXPECT_EQ(ByteHelper::ConvertToByte(text, fromText), 1);
    EXPECT_EQ(fromText, fromBytes);
    EXPECT_EQ(ByteHelper::ConvertToByte(L" 00FFFFFF ", fromText), 1);
    EXPECT_EQ(fromText, 0x00FFFFFF00000000ull);
    for (const wchar_t* bad :
         {L"", L"[12][34][56]", L"0x12345678", L"12345678 9ABCDEF0", L"123456789ABCDEF01"}) {
        EXPECT_EQ(ByteHelper::ConvertToByte(bad, fromText), 0) << plat::toUtf8(bad);
        EXPECT_EQ(fromText, 0u);
    }

    // The text form keeps the text's own bytes; the pair form decodes upper-case digits only.
    struct HexCase {
        const wchar_t* text;
        bool pairs;
        std::vector<std::uint8_t> bytes;
    };
    for (const HexCase& c : std::vector<HexCase>{
             {L"AB", false, {0x41, 0x42}},
             {L"", false, {}},
             {L"00ff", true, {0, 0, 0, 0, 0, 0, 0, 0}},
             {L"04000000320000FF", true, {0x04, 0, 0, 0, 0x32, 0, 0, 0xFF}},
             {L"1B2C", true, {0x1B, 0x2C, 0, 0, 0, 0, 0, 0}},
             {L"G1A0", true, {0x01, 0xA0, 0, 0, 0, 0, 0, 0}},
         }) {
        std::vector<std::uint8_t> out = {0x99};
        const int rc = c.pairs ? ByteHelper::ConverHexStringToByte2(c.text, out)
                               : ByteHelper::ConverHexStringToByte(c.text, out);
        EXPECT_EQ(rc, c.pairs ? 0 : 1) << plat::toUtf8(c.text);
        std::vector<std::uint8_t> want = {0x99};
        want.insert(want.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(out, want) << plat::toUtf8(c.text);
    }

    // Two digits of base 2, 8 or 16.
    struct DigitCase {
        const wchar_t* text;
        int base;
        int value;
    };
    for (const DigitCase& c : std::vector<DigitCase>{{L"1F", 16, 31},
                                                     {L"11", 2, 3},
                                                     {L"17", 8, 15},
                                                     {L"19", 8, 0},
                                                     {L"12", 2, 0},
                                                     {L"1f", 16, 16},
                                                     {L"FF", 16, 255},
                                                     {L"10", 10, 0},
                                                     {L"7", 8, 0}}) {
        EXPECT_EQ(ByteHelper::ConvertToDigit(c.text, c.base), c.value)
            << plat::toUtf8(c.text) << " base " << c.base;
    }
}
