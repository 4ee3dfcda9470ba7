// The debug trace: scopes, the line writer with its prefix, listings and the text of values.
#include "CTraceScope.h"
#include "DebugTrace.h"
#include "VariantToString.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <gtest/gtest.h>

using imagemill::CTraceScope;

namespace {

// The prefix for the life of a test.
struct Prefix {
    explicit Prefix(const wchar_t* text) { imagemill::SetTracePrefix(text); }
    ~Prefix() { imagemill::SetTracePrefix(L""); }
};

} // namespace

TEST(Trace, ScopesWriteOnlyWhenEnabled)
{
    plat::TraceCapture capture;
    {
        HRESULT hr = E_POINTER;
        CTraceScope off("CKiln::Start", nullptr, false, &hr);
        off.Print(L"lFlags=%i\n", 5);
        off.Print(nullptr);
    }
    EXPECT_TRUE(capture.lines().empty());

    Prefix prefix(L"[Kiln] ");
    int object = 0;
    {
        HRESULT hr = S_OK;
        CTraceScope on("CKiln::Start", nullptr, true, &hr, &object);
        on.Print(L"lFlags=%i\n", 5);
        hr = E_POINTER;
    }
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[Kiln] ");
    EXPECT_EQ(lines[1].rfind("[Kiln] ENTER CKiln::Start() PID=", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" this="), std::string::npos);
    EXPECT_EQ(lines[1].back(), 'h');
    EXPECT_EQ(lines[2], "[Kiln] lFlags=5");
    EXPECT_EQ(lines[3].rfind("[Kiln] LEAVE CKiln::Start() PID=", 0), 0u);
    EXPECT_NE(lines[3].find(" hr=80004003h"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "[Kiln] ");

    // No names: no ENTER or LEAVE, only what is printed; a wide name when there is no narrow one.
    capture.clear();
    {
        CTraceScope anonymous(nullptr, nullptr, true);
        anonymous.Print(L"%ls=%hs\n", L"Name", "x");
    }
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[Kiln] Name=x"});
    capture.clear();
    {
        CTraceScope wide(nullptr, L"CEngAbs::Connect", true);
    }
    ASSERT_EQ(capture.lines().size(), 4u);
    EXPECT_NE(capture.lines()[1].find("ENTER CEngAbs::Connect() PID="), std::string::npos);
    EXPECT_NE(capture.lines()[2].find("LEAVE CEngAbs::Connect() PID="), std::string::npos);
    EXPECT_EQ(capture.lines()[2].find("hr="), std::string::npos);
}

TEST(Trace, LinesKeepTheirLineFeedsAndAreCut)
{
    Prefix prefix(L"[Kiln] ");
    plat::TraceCapture capture;
    imagemill::WriteDebugLines(L"a\n\nb");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[Kiln] a", "[Kiln] ", "[Kiln] b"}));
    capture.clear();
    imagemill::WriteDebugLines(L"");
    imagemill::WriteDebugLines(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[Kiln] "});
    capture.clear();
    CTraceScope scope(nullptr, nullptr, true);
    scope.Print(L"%ls", std::wstring(600, L'x').c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "[Kiln] " + std::string(511 - 7, 'x'));
    // A print longer than its buffer is cut there.
    capture.clear();
    scope.Print(L"%ls", (std::wstring(40000, L'y') + L"\n").c_str());
    EXPECT_EQ(capture.lines().size(), 1u);
    // The prefix keeps at most 63 characters.
    imagemill::SetTracePrefix(std::wstring(70, L'p'));
    EXPECT_EQ(imagemill::TracePrefix().size(), 63u);
}

TEST(Trace, ListingsNumberTheirLines)
{
    plat::TraceCapture capture;
    imagemill::TraceListing(L"local a = 1\nprint(a)\n", true);
    imagemill::TraceListing(L"x\ny", false);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[#0001]local a = 1", "[#0002]print(a)", "x", "y"}));
}

TEST(Trace, ValueTexts)
{
    auto typed = [](VARTYPE vt) {
        VARIANT v;
        v.vt = vt;
        return v;
    };
    VARIANT i1 = typed(VT_I1), ui1 = typed(VT_UI1), boolTrue(true), names{SAFEARRAY(VT_BSTR)};
    i1.lVal = 65;
    ui1.ulVal = 65;
    VARIANT unknown(ComPtr<IUnknown>(nullptr));
    struct Case {
        VARIANT v;
        const wchar_t* text;
    } cases[] = {
        {VARIANT(), L"VT_EMPTY"},
        {VARIANT(LONG(300)), L"300(VT_I4)"},
        {VARIANT(L"abc"), L"abc(VT_BSTR)"},
        {VARIANT::fromError(E_FAIL), L"hr=-2147467259(VT_ERROR)"},
        {VARIANT::byRef(VT_I4, nullptr), L"<UNKNOWN TYPE>(VT_I4|BYREF)"},
        {VARIANT::null(), L"<UNKNOWN TYPE>(VT_NULL)"},
        {i1, L"A(VT_I1)"},
        {ui1, L"65(VT_UI1)"},
        {boolTrue, L"-1(VT_BOOL)"},
        {VARIANT(0.1), L"0.1(VT_R8)"},
        {names, L"<UNKNOWN TYPE>(VT_BSTR|ARRAY)"},
        {typed(15), L"<UNKNOWN TYPE>(unknown type)"},
        {typed(VT_I8), L"<UNKNOWN TYPE>(VT_I8)"},
        {VARIANT::fromUI4(4294967295u), L"4294967295(VT_UI4)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imagemill::VariantToString(c.v), c.text) << plat::toUtf8(c.text);
    EXPECT_NE(imagemill::VariantToString(unknown).find(L"(VT_UNKNOWN)"), std::wstring::npos);
}
