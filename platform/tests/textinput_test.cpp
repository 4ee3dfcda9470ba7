// Typed-text checks: UTF-8 size per UTF-16 unit, Unicode classes, the input-method probe.
#include "plat/textinput.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(TextInput, CountsBytesPerUtf16Unit)
{
    const struct {
        const wchar_t* text;
        std::size_t units, bytes;
    } cases[] = {
        {L"", 0, 0},
        {L"abc", 3, 3},
        {L"\u00e9\u07ff", 2, 4},       // two-byte range ends at 0x7FF
        {L"\u0800\u4e2d\uffff", 3, 9}, // three bytes from 0x800
        {L"a\U0001F600", 3, 7},        // a pair: two units of three
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::utf16Length(c.text), c.units);
        EXPECT_EQ(plat::utf8UnitBytes(c.text), c.bytes);
    }
}

TEST(TextInput, ClassifiesByUnicodeWhateverTheLocale)
{
    // The process locale stays "C", where the C library's own iswalpha knows only ASCII.
    std::setlocale(LC_ALL, "C");
    for (const wchar_t* name :
         {L"Scan 01", L"\u4e2d\u6587", L"caf\u00e9", L"\u05d0\u05d1", L"\uac00 x", L"a\u3000b", L"!/:@[`{~"})
        EXPECT_TRUE(plat::isNameText(name)) << static_cast<unsigned>(name[0]);
    for (const wchar_t* name : {L"\uff01", L"\u3002", L"a\u00a0", L"\u00bf", L"\u2022"})
        EXPECT_FALSE(plat::isNameText(name)) << static_cast<unsigned>(name[0]);
    EXPECT_TRUE(plat::isAsciiText(L"abc ~"));
    EXPECT_FALSE(plat::isAsciiText(L"ab\u0080"));
}

TEST(TextInput, ImeOpenOnlyForAContextOutOfNativeMode)
{
    int window = 0;
    EXPECT_EQ(plat::isImeOpen(&window), 0); // default: no input context
    const struct {
        plat::ImeState state;
        int open;
    } cases[] = {
        {{true, true, 0}, 1},  {{true, true, 8}, 1},  {{true, true, plat::kImeNativeMode}, 0},
        {{true, false, 0}, 0}, {{false, true, 0}, 0},
    };
    for (const auto& c : cases) {
        const void* asked = nullptr;
        plat::setImeProbe([&](const void* w) {
            asked = w;
            return c.state;
        });
        EXPECT_EQ(plat::isImeOpen(&window), c.open);
        EXPECT_EQ(asked, &window);
    }
    plat::setImeProbe(nullptr);
    EXPECT_EQ(plat::isImeOpen(&window), 0);
}

} // namespace
