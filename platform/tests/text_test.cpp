#include "plat/nocase.h"
#include "plat/text.h"
#include "qvrtest/required.h"
#include "qvrtest/userlocale.h"

#include "envguard.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iconv.h>
#include <thread>
#include <vector>

using plattest::EnvGuard;

namespace {

struct Utf8Case {
    std::wstring wide;
    std::string utf8;
};

} // namespace

TEST(Text, Utf8RoundTripsEveryPlane)
{
    const std::vector<Utf8Case> cases = {
        {L"", ""},
        {L"plain ASCII", "plain ASCII"},
        {L"caf\u00e9 \u00fcber", "caf\xC3\xA9 \xC3\xBC"
                                 "ber"},
        {L"\u65e5\u672c\u8a9e", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::toUtf8(c.wide), c.utf8);
        EXPECT_EQ(plat::fromUtf8(c.utf8), c.wide);
    }
    // Each length's first and last code point, through toUtf8 and a UTF-8 code page alike.
    const std::vector<Utf8Case> edges = {
        {L"\u007f", "\x7F"},
        {L"\u0080", "\xC2\x80"},
        {L"\u07ff", "\xDF\xBF"},
        {L"\u0800", "\xE0\xA0\x80"},
        {L"\ud7ff", "\xED\x9F\xBF"},
        {L"\ue000", "\xEE\x80\x80"},
        {L"\uffff", "\xEF\xBF\xBF"},
        {L"\U00010000", "\xF0\x90\x80\x80"},
        {L"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    std::wstring all;
    std::string allUtf8;
    for (const auto& c : edges) {
        EXPECT_EQ(plat::toUtf8(c.wide), c.utf8);
        EXPECT_EQ(plat::fromUtf8(c.utf8), c.wide);
        all += c.wide + L"x";
        allUtf8 += c.utf8 + "x";
    }
    bool lossy = true;
    EXPECT_EQ(plat::toCodePage(all, "utf-8", &lossy), allUtf8);
    EXPECT_FALSE(lossy);
}

// A character beyond ASCII (or a value that is none) at every place of a text of ASCII around it.
TEST(Text, Utf8KeepsTheAsciiAroundOtherCharacters)
{
    const std::wstring ascii = L"abcdefghijklmnopqrs";
    for (const auto& [wide, utf8] : std::vector<std::pair<std::wstring, std::string>>{
             {L"\u00e9", "\xC3\xA9"},
             {L"\U0001F600", "\xF0\x9F\x98\x80"},
             {std::wstring(1, wchar_t(0xD800)), "\xEF\xBF\xBD"}}) {
        for (std::size_t at = 0; at <= ascii.size(); ++at) {
            SCOPED_TRACE(at);
            const std::wstring text = ascii.substr(0, at) + wide + ascii.substr(at);
            const std::string narrow(ascii.begin(), ascii.end());
            EXPECT_EQ(plat::toUtf8(text), narrow.substr(0, at) + utf8 + narrow.substr(at));
        }
    }
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters)
{
    const std::wstring R(1, plat::kReplacementChar);
    const std::vector<Utf8Case> cases = {
        {R, "\xC3"}, // truncated at the end
        {L"a" + R + L"b", "a\xC3"
                          "b"},              // truncated before ASCII
        {R + L"x", "\xE6\x97x"},             // truncated three-byte sequence counts once
        {R + R, "\xC0\xAF"},                 // overlong
        {R + R + R, "\xED\xA0\x80"},         // encoded surrogate
        {R + R + R + R, "\xF4\x90\x80\x80"}, // above U+10FFFF
        {R + L"\u00e9", "\xFF\xC3\xA9"},     // stray byte, then a good character
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::fromUtf8(c.utf8), c.wide) << testing::PrintToString(c.utf8);
    // Wide values that are no Unicode scalar value do not leak into UTF-8 either.
    EXPECT_EQ(plat::toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(plat::toUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
}

TEST(Text, Utf16UsesSurrogatePairs)
{
    EXPECT_EQ(plat::toUtf16(L"\u00e9\U0001F600"), std::u16string(u"\u00e9\xD83D\xDE00"));
    EXPECT_EQ(plat::fromUtf16(u"\u00e9\xD83D\xDE00"), L"\u00e9\U0001F600");
    const std::wstring R(1, plat::kReplacementChar);
    EXPECT_EQ(plat::fromUtf16(std::u16string(1, 0xDE00) + u"a"), R + L"a"); // lone low surrogate
    EXPECT_EQ(plat::fromUtf16(std::u16string(1, 0xD83D) + u"a"), R + L"a"); // lone high surrogate
    EXPECT_EQ(plat::fromUtf16(std::u16string(1, 0xD83D)), R);               // high surrogate at the end
}

TEST(Text, Utf16LeBytesRoundTripNonAscii)
{
    const std::wstring text = L"A\u00e9\u65e5\U0001F600";
    const std::string bytes("A\0\xE9\0\xE5\x65\x3D\xD8\x00\xDE", 10);
    EXPECT_EQ(plat::toUtf16LeBytes(text), bytes);
    EXPECT_EQ(plat::fromUtf16LeBytes(bytes), text);
    // The last code points before and after the surrogates and the last one of all; values that are no
    // scalar become U+FFFD.
    const std::wstring edges = {static_cast<wchar_t>(0xD7FF), static_cast<wchar_t>(0xE000),
                                static_cast<wchar_t>(0xFFFF), static_cast<wchar_t>(0x10FFFF)};
    EXPECT_EQ(plat::toUtf16LeBytes(edges), std::string("\xFF\xD7\x00\xE0\xFF\xFF\xFF\xDB\xFF\xDF", 10));
    EXPECT_EQ(plat::fromUtf16LeBytes(plat::toUtf16LeBytes(edges)), edges);
    const std::wstring bad = {static_cast<wchar_t>(0xD800), L'a', static_cast<wchar_t>(0xDFFF),
                              static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)};
    EXPECT_EQ(plat::toUtf16LeBytes(bad), std::string("\xFD\xFF"
                                                     "a\0\xFD\xFF\xFD\xFF\xFD\xFF",
                                                     10));
    // An odd trailing byte is not dropped silently.
    EXPECT_EQ(plat::fromUtf16LeBytes(std::string("A\0B", 3)), std::wstring(L"A") + plat::kReplacementChar);
    EXPECT_EQ(plat::fromUtf16LeBytes(""), L"");
}

TEST(Text, SystemCodePageSettingOverridesEnvironment)
{
    EnvGuard env("QVR_CODEPAGE", nullptr);
    EXPECT_EQ(plat::systemCodePage(), "UTF-8");
    EnvGuard env2("QVR_CODEPAGE", "ISO-8859-1");
    EXPECT_EQ(plat::systemCodePage(), "ISO-8859-1");
    EXPECT_EQ(plat::toCodePage(L"\u00e9"), "\xE9");
    plat::setSystemCodePage("CP1252");
    EXPECT_EQ(plat::systemCodePage(), "CP1252");
    EXPECT_EQ(plat::toCodePage(L"\u20ac"), "\x80");
    plat::setSystemCodePage("");
    EXPECT_EQ(plat::systemCodePage(), "ISO-8859-1");
}

TEST(Text, CodePagesRoundTripWhatTheyCanHold)
{
    struct Case {
        const char* charset;
        std::wstring wide;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"UTF-8", L"caf\u00e9 \u65e5\U0001F600", "caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80"},
        {"utf8", L"\u00fc", "\xC3\xBC"},
        {"Utf_8", L"\u00fc", "\xC3\xBC"},
        {"ISO-8859-1", L"Gr\u00fc\u00dfe \u00e9",
         "Gr\xFC\xDF"
         "e \xE9"},
        {"CP1252", L"\u20ac \u00e9\u00fc \u201cq\u201d", "\x80 \xE9\xFC \x93q\x94"},
        {"SHIFT_JIS", L"\u65e5\u672c\u8a9e", "\x93\xFA\x96\x7B\x8C\xEA"},
        {"UTF-16LE", L"\u00e9", std::string("\xE9\0", 2)},
    };
    for (const auto& c : cases) {
        bool lossy = true;
        EXPECT_EQ(plat::toCodePage(c.wide, c.charset, &lossy), c.bytes) << c.charset;
        EXPECT_FALSE(lossy) << c.charset;
        lossy = true;
        EXPECT_EQ(plat::fromCodePage(c.bytes, c.charset, &lossy), c.wide) << c.charset;
        EXPECT_FALSE(lossy) << c.charset;
    }
}

TEST(Text, CodePageLossIsMarkedAndReported)
{
    bool lossy = false;
    // Characters the code page cannot hold become '?', the rest is kept.
    EXPECT_EQ(plat::toCodePage(L"\u00e9\u65e5\U0001F600x", "ISO-8859-1", &lossy), "\xE9??x");
    EXPECT_TRUE(lossy);
    // Invalid input bytes become U+FFFD.
    lossy = false;
    EXPECT_EQ(plat::fromCodePage("a\x81", "SHIFT_JIS", &lossy), std::wstring(L"a") + plat::kReplacementChar);
    EXPECT_TRUE(lossy);
    lossy = false;
    EXPECT_EQ(plat::fromCodePage("a\xFF"
                                 "b",
                                 "UTF-8", &lossy),
              std::wstring(L"a") + plat::kReplacementChar + L"b");
    EXPECT_TRUE(lossy);
    // A real U+FFFD in UTF-8 input is no loss.
    EXPECT_EQ(plat::fromCodePage("\xEF\xBF\xBD", "UTF-8", &lossy), std::wstring(1, plat::kReplacementChar));
    EXPECT_FALSE(lossy);
    // A wide value that is no scalar becomes U+FFFD in a UTF-8 page, and that is a loss.
    for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                        static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)}) {
        lossy = false;
        EXPECT_EQ(plat::toCodePage(std::wstring(L"a") + bad + L"b", "UTF-8", &lossy), "a\xEF\xBF\xBD"
                                                                                      "b");
        EXPECT_TRUE(lossy) << static_cast<long>(bad);
    }
    // An unknown charset keeps the text as UTF-8 and says so.
    lossy = false;
    EXPECT_EQ(plat::toCodePage(L"\u00e9", "NO-SUCH-CHARSET", &lossy), "\xC3\xA9");
    EXPECT_TRUE(lossy);
    lossy = false;
    EXPECT_EQ(plat::fromCodePage("\xC3\xA9", "NO-SUCH-CHARSET", &lossy), L"\u00e9");
    EXPECT_TRUE(lossy);
}

// Windows-1252 by its table converts as iconv does, under each of iconv's names: every byte, every
// character of the basic plane and a few beyond, with what it cannot convert marked as a loss.
TEST(Text, Cp1252ConvertsAsIconvDoes)
{
    iconv_t from = iconv_open("UTF-32LE", "CP1252");
    iconv_t to = iconv_open("CP1252", "UTF-32LE");
    ASSERT_NE(from, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(to, reinterpret_cast<iconv_t>(-1));
    for (const char* name : {"CP1252", "windows-1252", "MS-ANSI"}) {
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char32_t wide = 0;
            char* ip = &in;
            std::size_t il = 1;
            char* op = reinterpret_cast<char*>(&wide);
            std::size_t ol = sizeof wide;
            const bool defined = iconv(from, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
            bool lossy = !defined;
            const std::wstring got = plat::fromCodePage(std::string(1, in), name, &lossy);
            EXPECT_EQ(got, std::wstring(1, static_cast<wchar_t>(defined ? wide : 0xFFFD))) << name << " " << b;
            EXPECT_EQ(lossy, !defined) << name << " " << b;
        }
        for (char32_t c = 0; c < 0x10100; ++c) {
            char32_t in = c;
            char out = 0;
            char* ip = reinterpret_cast<char*>(&in);
            std::size_t il = sizeof in;
            char* op = &out;
            std::size_t ol = 1;
            iconv(to, nullptr, nullptr, nullptr, nullptr);
            const bool held = iconv(to, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
            bool lossy = held;
            const std::string got = plat::toCodePage(std::wstring(1, static_cast<wchar_t>(c)), name, &lossy);
            if (got != std::string(1, held ? out : '?') || lossy == held) {
                ADD_FAILURE() << name << " U+" << std::hex << static_cast<unsigned>(c);
                break;
            }
        }
    }
    iconv_close(from);
    iconv_close(to);
}

TEST(Text, LongTextAndManyThreads)
{
    std::wstring text;
    for (int i = 0; i < 5000; ++i)
        text += L"\u00e9\u00fc\u20ac-";
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                ok[t] += plat::fromCodePage(plat::toCodePage(text, "CP1252"), "CP1252") == text;
        });
    for (auto& th : threads)
        th.join();
    for (int n : ok)
        EXPECT_EQ(n, 20);
}

TEST(TextHelpers, TrimRemovesTheSetAtBothEndsOnly)
{
    EXPECT_EQ(plat::trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(plat::trim(L"  x  "), L"x");
    EXPECT_EQ(plat::trim(" \t\r\n"), "");
    EXPECT_EQ(plat::trim(""), "");
    EXPECT_EQ(plat::trim(L"\t x \t", L" "), L"\t x \t");
    EXPECT_EQ(plat::trim(L"\"\"q\"", L"\""), L"q");
}

TEST(TextHelpers, AsciiCaseLeavesOtherLettersAndLocaleCaseMapsThem)
{
    EXPECT_EQ(plat::toLowerAscii("MiXeD-09"), "mixed-09");
    EXPECT_EQ(plat::toUpperAscii("MiXeD-09"), "MIXED-09");
    EXPECT_EQ(plat::toLowerAscii(L"\u00C9COLE"), L"\u00C9cole");
    EXPECT_EQ(plat::toUpperAscii(L"\u00E9cole"), L"\u00E9COLE");
    EXPECT_EQ(plat::toLowerAscii(std::string("A\xC3\x89")), std::string("a\xC3\x89"));
    EXPECT_EQ(plat::toUpper(L"usb001"), L"USB001");
    EXPECT_EQ(plat::toLower(L"Manual FEEDER"), L"manual feeder");
    EXPECT_TRUE(plat::equalsNoCaseAscii("Content-Type", "content-TYPE"));
    EXPECT_FALSE(plat::equalsNoCaseAscii("Content-Type", "Content-Typ"));
    EXPECT_FALSE(plat::equalsNoCaseAscii("a", "b"));
}

// Names and identifiers compare alike in every locale: under a Turkish one the C library lowers I
// to a dotless i and raises i to a dotted I (wide), or leaves both as they are (narrow), so that
// "FILE" and "file" differed.
TEST(TextHelpers, CaseMapsAndComparesAlikeUnderATurkishLocale)
{
    qvrtest::UserLocale turkish("tr_TR.UTF-8");
    if (!turkish.set())
        QVRTEST_SKIP_UNLESS_CI("the locale tr_TR.UTF-8 is not installed (scripts/install-deps)");
    EXPECT_EQ(plat::toLower(L"FILE"), L"file");
    EXPECT_EQ(plat::toUpper(L"file"), L"FILE");
    EXPECT_EQ(plat::toLower(L"J\u00D6RG \u00DCBEL"), L"j\u00F6rg \u00FCbel")
        << "letters past ASCII still map";
    EXPECT_EQ(plat::toUpper(L"pr\u00FCfung"), L"PR\u00DCFUNG");
    EXPECT_EQ(plat::lowerChar(L'I'), L'i');
    EXPECT_EQ(plat::upperChar(L'i'), L'I');
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int order;
    } cases[] = {
        {L"FILE", L"file", 0},   {L"Init", L"INIT", 0},  {L"Pr\u00FCfung", L"PR\u00DCFUNG", 0},
        {L"file", L"FILES", -1}, {L"ID_a", L"id_B", -1}, {L"", L"", 0},
        {L"Usb", L"tcp", 1},
    };
    for (const Case& c : cases) {
        const int order = plat::compareNoCase(c.a, c.b);
        EXPECT_EQ(order < 0   ? -1
                  : order > 0 ? 1
                              : 0,
                  c.order)
            << plat::toUtf8(c.a) << " " << plat::toUtf8(c.b);
        EXPECT_EQ(plat::equalsNoCase(c.a, c.b), c.order == 0)
            << plat::toUtf8(c.a) << " " << plat::toUtf8(c.b);
    }
    EXPECT_TRUE(plat::equalsNoCaseAscii("FILE", "file"));
    EXPECT_EQ(plat::toUpperAscii("tiff"), "TIFF");
}
