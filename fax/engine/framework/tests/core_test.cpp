// The framework's core types: formatter, string, hex dump, shared pointer and stopwatch.
#include "core/SSharedPtr.h"
#include "core/SStopwatch.h"
#include "core/SString.h"
#include "core/VFStringRoutines.h"
#include "core/hexDump.h"

#include "plat/text.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VeltorFramework;

namespace {

std::wstring fmt(const wchar_t* f, ...)
{
    wchar_t out[256];
    va_list a;
    va_start(a, f);
    VFStringRoutines::Vsprintf(out, 256, f, a);
    va_end(a);
    return out;
}

std::string narrow(const SWString& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char>(s[i]));
    return out;
}

} // namespace

TEST(FrameworkSprintf, Conversions)
{
    const wchar_t* nullWide = nullptr;
    const char* nullNarrow = nullptr;
    struct Case {
        std::wstring got, want;
    } cases[] = {
        {fmt(L"%04X", 31), L"001F"},
        {fmt(L"%#x", 0), L"0x0"},
        {fmt(L"%#X", 255), L"0XFF"},
        {fmt(L"%x", 0xABCDu), L"abcd"},
        {fmt(L"%#o", 0), L"00"},
        {fmt(L"%#o", 8), L"010"},
        {fmt(L"%o", 8), L"10"},
        {fmt(L"[%ls]", nullWide), L"[(null)]"},
        {fmt(L"[%ts]", nullWide), L"[]"},
        {fmt(L"[%s]", nullNarrow), L"[]"},
        {fmt(L"%q"), L"%q"},
        {fmt(L"%+d", 5), L"+5"},
        {fmt(L"%+d", 0), L"0"},
        {fmt(L"%d", -42), L"-42"},
        {fmt(L"%-5d|", -42), L"-42  |"},
        {fmt(L"%5d|", -42), L"  -42|"},
        {fmt(L"%i", static_cast<int>(0x80000000u)), L"-2147483648"},
        {fmt(L"%u", 4294967295u), L"4294967295"},
        {fmt(L"[%-6ts]", L"ab"), L"[ab    ]"},
        {fmt(L"[%6ts]", L"ab"), L"[    ab]"},
        {fmt(L"%s+%ts", "nar", L"wide"), L"nar+wide"},
        {fmt(L"%c%tc%lc", 'a', L'\u00e9', L'z'), L"a\u00e9z"},
        {fmt(L"100%%"), L"100%"},
        {fmt(L"end%"), L"end"},
        {fmt(L"%5.2d", 7), L"    7"},
        {fmt(L"%03d", 0), L"000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(FrameworkSprintf, CutsAtTheCallersCapacity)
{
    wchar_t out[6];
    std::fill(std::begin(out), std::end(out), L'#');
    EXPECT_EQ(VFStringRoutines::Sprintf(out, 4, L"%ts-%d", L"abcdef", 12), 3u);
    EXPECT_EQ(std::wstring(out), L"abc");
    EXPECT_EQ(out[4], L'#');
    EXPECT_EQ(VFStringRoutines::Sprintf(out, 0, L"x"), 0u);
    EXPECT_EQ(out[0], L'a');
}

TEST(FrameworkString, AssignAndStorage)
{
    SWString s;
    EXPECT_EQ(s.capacity(), 0u);
    EXPECT_EQ(s.c_str()[0], 0);
    ASSERT_TRUE(s.assign(L"hello"));
    EXPECT_EQ(s.capacity(), 6u);
    const wchar_t* buffer = s.c_str();
    ASSERT_TRUE(s.assign(L"world"));
    EXPECT_EQ(s.c_str(), buffer) << "same length + 1 reuses the buffer";
    for (const wchar_t* empty : {static_cast<const wchar_t*>(nullptr), L""}) {
        ASSERT_TRUE(s.assign(L"x y"));
        ASSERT_TRUE(s.assign(empty));
        EXPECT_EQ(s.capacity(), 0u);
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.c_str()[0], 0);
    }
    EXPECT_FALSE(s.assign(static_cast<const wchar_t*>(nullptr), 3));
    ASSERT_TRUE(s.assign(L"abcdef", 3));
    EXPECT_EQ(s, L"abc");
    SWString copy = s;
    EXPECT_NE(copy.c_str(), s.c_str());
    EXPECT_EQ(copy, s);
    ASSERT_TRUE(s.append(L"def"));
    EXPECT_EQ(s, L"abcdef");
    ASSERT_TRUE(s.resize(10, L'z'));
    EXPECT_EQ(s.capacity(), 10u);
    EXPECT_EQ(s.length(), 6u);
    ASSERT_TRUE(s.resize(4));
    EXPECT_EQ(s.capacity(), 10u) << "never shrinks";
    s.clear();
    EXPECT_EQ(s.capacity(), 0u);
}

TEST(FrameworkString, SearchTrimCompare)
{
    SWString abc(L"abcdef");
    EXPECT_EQ(abc.substring(3, 10), L"def");
    EXPECT_TRUE(abc.substring(9, 2).empty());
    EXPECT_EQ(abc.findFirstNotOf(L"ab"), 2);
    EXPECT_EQ(abc.findLastNotOf(L"ef"), 3);
    EXPECT_EQ(abc.findFirstNotOf(L"abcdef"), -1);
    EXPECT_EQ(abc.findFirstNotOf(L"a", 7), -1);
    EXPECT_EQ(SWString().findFirstNotOf(L"a"), -1);

    struct Trim {
        const wchar_t* in;
        const wchar_t* out;
    } trims[] = {{L"\t \"x y\" ", L"x y"}, {L" \t\"\" ", L""}, {L"plain", L"plain"}, {L"", L""}};
    for (const auto& t : trims) {
        SWString s(t.in);
        s.trim();
        EXPECT_EQ(s, t.out) << narrow(SWString(t.in));
    }

    SWString empty, text(L"Text");
    EXPECT_EQ(empty.compare(0, L""), 0);
    EXPECT_EQ(empty.compare(0, L"a"), -1);
    EXPECT_EQ(text.compare(0, L""), 1);
    EXPECT_EQ(text.compare(0, L"TEXT", 1), 0);
    EXPECT_NE(text.compare(0, L"TEXT", 0), 0);
    EXPECT_EQ(text.compare(0, L"Texu"), -1);
    EXPECT_EQ(text.compare(2, L"xt"), 0);
    EXPECT_EQ(text.compare(9, L"xt"), -1);
    EXPECT_EQ(SWString::compareN(L"ABCx", L"abcy", 3), 0);
    EXPECT_EQ(SWString::compareN(L"ABCx", L"abcy", 4), -1);
}

TEST(FrameworkString, Utf8AndCodePage)
{
    SWString s;
    ASSERT_TRUE(s.assignUtf8("a\xC3\xA9\xF0\x9F\x98\x80", 8));
    EXPECT_EQ(std::wstring(s.c_str()), L"a\u00e9\U0001F600");
    EXPECT_FALSE(s.assignUtf8("\xC0\xAF", 2)) << "overlong";
    EXPECT_TRUE(s.empty());

    // The reference conversion's results and cursors.
    struct Case {
        std::string in;
        bool lenient;
        ConversionResult result;
        std::size_t consumed, written;
    } cases[] = {
        {"ab", false, conversionOK, 2, 2},
        {"a\xE2\x82", false, sourceExhausted, 1, 1},
        {"a\x80", false, sourceIllegal, 1, 1},
        {"\xED\xA0\x80", false, sourceIllegal, 0, 0},
        {"\xF4\x90\x80\x80", false, sourceIllegal, 0, 0},
        {"\xF0\x9F\x98\x80", false, conversionOK, 4, 2},
        {"abc", false, targetExhausted, 2, 2},
    };
    for (const auto& c : cases) {
        char16_t out[2];
        const auto* src = reinterpret_cast<const std::uint8_t*>(c.in.data());
        char16_t* dst = out;
        EXPECT_EQ(utf8ToUtf16(&src, src + c.in.size(), &dst, out + 2, c.lenient), c.result) << c.in;
        EXPECT_EQ(static_cast<std::size_t>(src - reinterpret_cast<const std::uint8_t*>(c.in.data())), c.consumed);
        EXPECT_EQ(static_cast<std::size_t>(dst - out), c.written);
    }
    const std::uint8_t good[] = {0xE2, 0x82, 0xAC}, bad[] = {0xE0, 0x80, 0x80};
    EXPECT_TRUE(isLegalUtf8Sequence(good, good + 3));
    EXPECT_FALSE(isLegalUtf8Sequence(good, good + 2));
    EXPECT_FALSE(isLegalUtf8Sequence(bad, bad + 3));

    ASSERT_TRUE(s.assign("caf\xC3\xA9"));
    EXPECT_EQ(std::wstring(s.c_str()), L"caf\u00e9");
    EXPECT_FALSE(s.assign("x", 0));
    SAString n;
    ASSERT_TRUE(s.toNarrow(n));
    EXPECT_STREQ(n.c_str(), "caf\xC3\xA9");
    plat::setSystemCodePage("ISO-8859-1");
    s.assign(L"\u20ac");
    EXPECT_FALSE(s.toNarrow(n)) << "a character the code page cannot hold";
    plat::setSystemCodePage("");
}

TEST(FrameworkHexDump, Forms)
{
    const std::uint8_t three[] = {0x01, 0xAB, 0x00};
    EXPECT_EQ(std::wstring(hexDump(three, 3, 200).c_str()), L"3 bytes: 01 ab 00");
    std::vector<std::uint8_t> many(250, 0x5A);
    std::wstring dump = hexDump(many.data(), 250, 200).c_str();
    EXPECT_EQ(dump.size(), std::wstring(L"250 bytes:").size() + 200 * 3 + 3);
    EXPECT_EQ(dump.substr(dump.size() - 6), L" 5a...");
    EXPECT_EQ(std::wstring(hexDump(nullptr, 0, 200).c_str()), L"0 bytes:");

    std::uint8_t secret[] = {0x10, 0x61, 0x62, 0x20};
    {
        SSecretScope hide(secret + 1, 2);
        EXPECT_EQ(std::wstring(hexDump(secret, 4, 200).c_str()), L"4 bytes: 10 ** ** 20");
    }
    EXPECT_EQ(std::wstring(hexDump(secret, 4, 200).c_str()), L"4 bytes: 10 61 62 20");
}

namespace {

struct Tracked {
    explicit Tracked(std::vector<std::string>& log) : log_(log) {}
    ~Tracked() { log_.push_back("object"); }
    std::vector<std::string>& log_;
};

} // namespace

// A count block that notes when it goes, after the object.
namespace VeltorFramework {
template <>
class SSPCountedImpl<Tracked> final : public SSPCountedBase {
public:
    explicit SSPCountedImpl(Tracked* p) : p_(p), log_(p->log_) {}
    ~SSPCountedImpl() override { log_.push_back("block"); }
    void dispose() override
    {
        delete p_;
        p_ = nullptr;
    }

private:
    Tracked* p_;
    std::vector<std::string>& log_;
};
} // namespace VeltorFramework

TEST(FrameworkSharedPtr, CountsAndOrder)
{
    std::vector<std::string> log;
    {
        SSharedPtr<Tracked> a(new Tracked(log));
        EXPECT_EQ(a.useCount(), 1u);
        SSharedPtr<Tracked> b = a;
        EXPECT_EQ(a.useCount(), 2u);
        EXPECT_EQ(b.get(), a.get());
        SSharedPtr<Tracked> c(std::move(b));
        EXPECT_FALSE(b);
        EXPECT_EQ(c.useCount(), 2u);
        a.reset();
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(c.useCount(), 1u);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"object", "block"}));

    SSharedPtr<int> none(nullptr);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.useCount(), 0u);
    SSharedPtr<int> copy = none;
    EXPECT_FALSE(copy);
}

TEST(FrameworkStopwatch, AcrossTheTickWrap)
{
    qvrtest::ScopedFakeClock clock(0x1'0000'0000ull - 16);
    SStopwatch watch;
    clock->advance(32);
    EXPECT_EQ(plat::tickCount(), 16u);
    EXPECT_EQ(watch.elapsed(), 32u);
    watch.start();
    EXPECT_EQ(watch.elapsed(), 0u);
}
