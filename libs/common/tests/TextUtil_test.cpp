// The spooler companion's text helpers as one table of cases: the hexadecimal reader (the
// activation lists' vendor and product numbers), comparing, splitting, trimming, byte texts and
// dumps, conversions, the text builder, and the tag texts in both forms.
#include "common/TagText.h"
#include "common/TextBuilder.h"
#include "common/TextUtil.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const BYTE kBytes[] = {0x41, 0x00, 0x0A, 0x7F, 0x80, 0xFF, 0x20, 0x62};

// A split's parts joined by "|".
std::wstring joined(const std::vector<std::wstring>& parts)
{
    std::wstring out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? L"|" : L"") + parts[i];
    return out;
}

} // namespace

TEST(TextUtil, Cases)
{
    struct Case {
        const char* what;
        std::function<std::wstring()> got;
        std::wstring expected;
    };
    auto hex = [](const wchar_t* t) { return std::to_wstring(TextUtil::ParseHex(t)); };
    auto trimmed = [](std::wstring t) {
        TextUtil::TrimBlanks(t);
        return t;
    };
    auto text = [](int separator) {
        std::wstring out;
        TextUtil::BytesToText(kBytes, sizeof kBytes, out, separator);
        return out;
    };
    auto hexText = [](int separator) {
        std::wstring out;
        TextUtil::BytesToHex(kBytes, 3, out, separator);
        return out;
    };
    auto tags = [](std::wstring t, const std::wstring& name, const std::wstring& value) {
        TagText::Set(t, name, value);
        return t;
    };
    auto tagValue = [](const std::wstring& t, const std::wstring& name) {
        std::wstring v = L"unchanged";
        return std::wstring(TagText::Get(t, name, v) ? L"found " : L"none ") + v;
    };
    auto names = [](const std::wstring& t) {
        std::list<std::wstring> n;
        TagText::ListNames(t, n);
        return joined(std::vector<std::wstring>(n.begin(), n.end()));
    };
    const Case cases[] = {
        {"hex with a prefix", [&] { return hex(L"0x01A2"); }, L"418"},
        {"hex lower case", [&] { return hex(L"01a2"); }, L"418"},
        {"hex bare", [&] { return hex(L"1A2"); }, L"418"},
        {"hex two digits", [&] { return hex(L"1A"); }, L"26"},
        {"hex before the x dropped", [&] { return hex(L"ab0x10"); }, L"16"},
        {"hex after the first x", [&] { return hex(L"abx1a2b"); }, L"6699"},
        {"hex no digit counts 0", [&] { return hex(L"12g4"); }, L"4612"},
        {"hex empty", [&] { return hex(L""); }, L"0"},
        {"hex x alone", [&] { return hex(L"x"); }, L"0"},
        {"hex eight digits", [&] { return hex(L"04F90123"); }, L"83427619"},
        {"compare ignoring case", [] { return std::to_wstring(TextUtil::CompareNoCase(L"USB001", L"usb001")); }, L"0"},
        {"compare orders", [] { return std::to_wstring(TextUtil::CompareNoCase(L"a", L"B") < 0); }, L"1"},
        {"split keeps empty parts", [] { return joined(TextUtil::Split(L"a,,b,", L",")); }, L"a||b|"},
        {"split empty", [] { return std::to_wstring(TextUtil::Split(L"", L",").size()); }, L"0"},
        {"trim blanks only", [&] { return trimmed(L"  a b  "); }, L"a b"},
        {"trim all blanks", [&] { return trimmed(L"   "); }, L""},
        {"trim no tab", [&] { return trimmed(L"\ta "); }, L"\ta"},
        {"bytes as text", [&] { return text(0); }, std::wstring(L"A..\x7F\xFF80\xFFFF b")},
        {"bytes as text spaced", [&] { return text(1).substr(0, 5); }, L"A . ."},
        {"bytes as hex", [&] { return hexText(0); }, L"41000a"},
        {"bytes as hex spaced", [&] { return hexText(1); }, L"41 00 0a "},
        {"dump of three bytes",
         [] { return TextUtil::HexDump(kBytes, 3); },
         L"0000   41 00 0a " + std::wstring(13 * 3 + 3, L' ') + L"  A.."},
        {"dump of seventeen bytes",
         [] {
             BYTE b[17];
             for (int i = 0; i < 17; ++i)
                 b[i] = static_cast<BYTE>(0x30 + i);
             return TextUtil::HexDump(b, 17);
         },
         L"0000   30 31 32 33  34 35 36 37  38 39 3a 3b  3c 3d 3e 3f   0123456789:;<=>?\n0010   40 " +
             std::wstring(15 * 3 + 3, L' ') + L"  @"},
        {"dump of nothing", [] { return TextUtil::HexDump(kBytes, 0); }, L""},
        {"narrow whole", [] { return plat::fromUtf8(TextUtil::ToNarrow(L"\u00e9t\u00e9")); }, L"\u00e9t\u00e9"},
        {"wide of a null buffer", [] { return TextUtil::ToWide(nullptr, 4); }, L""},
        {"wide within its length", [] { return TextUtil::ToWide("abcdef", 3); }, L"abc"},
        {"code page round trip",
         [] { return TextUtil::MultiByteToWide(TextUtil::WideToMultiByte(L"a\u00e9", 1252), 1252); },
         L"a\u00e9"},
        {"code page keeps zeros",
         [] { return std::to_wstring(TextUtil::MultiByteToWide(std::string("a\0b", 3), 65001).size()); },
         L"3"},
        {"tag wrap unescaped", [] { return TagText::Wrap(L"n", L"a&b"); }, L"<n>a&b</n>"},
        {"tag set moves to the end", [&] { return tags(L"<port>1</port><x>2</x>", L"port", L"10"); },
         L"<x>2</x><port>10</port>"},
        {"tag set of no name", [&] { return tags(L"<x>2</x>", L"", L"10"); }, L"<x>2</x>"},
        {"tag get as it stands", [&] { return tagValue(L"<a>&amp;</a>", L"a"); }, L"found &amp;"},
        {"tag get missing", [&] { return tagValue(L"<a>1", L"a"); }, L"none unchanged"},
        {"tag get end tag before the start", [&] { return tagValue(L"</a><a>x</a>", L"a"); }, L"found x"},
        {"tag names", [&] { return names(L"<a>1</a><b>2</b>c<d>"); }, L"a|b"},
        {"tag remove if named",
         [] {
             std::wstring t = L"<a>1</a><b>2</b>";
             TagText::RemoveIfNamed(t, L"");
             TagText::RemoveIfNamed(t, L"a");
             return t;
         },
         L"<b>2</b>"},
        {"builder of a null wide text", [] { return TextBuilder(static_cast<const wchar_t*>(nullptr)); }, L"<null>"},
        {"builder of a null narrow text", [] { return TextBuilder(static_cast<const char*>(nullptr)); }, L"<null>"},
        {"builder of a null narrow text, second form", [] { return TextBuilder(nullptr, true); }, L""},
        {"builder of a null pointer", [] { return TextBuilder(static_cast<const void*>(nullptr)); }, L""},
        {"builder of a pointer", [] { return TextBuilder(reinterpret_cast<const void*>(0xAB12)); }, L"0x0000AB12"},
        {"builder of a negative number", [] { return TextBuilder(std::int32_t{-26}, 10); }, L"-26"},
        {"builder of a negative number in hex", [] { return TextBuilder(std::int32_t{-1}, 16); }, L"ffffffff"},
        {"builder of an unsigned number", [] { return TextBuilder(std::uint32_t{4000000000u}, 10); }, L"4000000000"},
        {"builder of bytes", [] { return TextBuilder(kBytes, 2); }, L"4100"},
        {"builder of no bytes", [] { return TextBuilder(static_cast<const BYTE*>(nullptr), 2); }, L""},
        {"builder of a float", [] { return TextBuilder(1.5f); }, L"1.500000"},
        {"builder of a bool", [] { return TextBuilder(true); }, L"true"},
        {"builder appends",
         [] {
             TextBuilder b(std::string("id="));
             return b.Append(std::int8_t{-3}).Append(L" ").Append(std::uint16_t{65535}).Append(static_cast<const char*>(nullptr))
                 .Append(false).Append(std::string(" ok"));
         },
         L"id=-3 65535false ok"},
        {"join", [] { return TextBuilder::Join("a", L"b") + TextBuilder::Join(std::string("c"), L"d"); }, L"abcd"},
        {"narrow tag text",
         [] {
             std::string t = TagText::Wrap(std::string("a"), std::string("1"));
             TagText::Set(t, std::string("b"), std::string("2"));
             std::string v;
             TagText::Get(t, std::string("b"), v);
             return plat::fromUtf8(t + "=" + v + "," + NarrowTagPair("c").close);
         },
         L"<a>1</a><b>2</b>=2,</c>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got(), c.expected) << c.what;

    wchar_t* wide = nullptr;
    EXPECT_EQ(TextUtil::ToWideAlloc("ab", &wide, 65001), 3);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), L"ab");
    delete[] wide;
    char* narrow = nullptr;
    EXPECT_EQ(TextUtil::ToNarrowAlloc(L"\u00e9", &narrow, 65001), 3);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(narrow), "\xc3\xa9");
    delete[] narrow;
    EXPECT_EQ(TextUtil::ToNarrowAlloc(nullptr, &narrow, 65001), 0);
}
