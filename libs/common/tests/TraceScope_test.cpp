// The trace scope and its line writer with the process-wide prefix.
#include "common/TraceScope.h"

#include "plat/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The prefix for the life of a test.
struct Prefix {
    explicit Prefix(const wchar_t* text) { SetTracePrefix(text); }
    ~Prefix() { SetTracePrefix(L""); }
};

} // namespace

TEST(TraceScope, ScopesWriteOnlyWhenEnabled)
{
    plat::TraceCapture capture;
    {
        HRESULT hr = E_POINTER;
        TraceScope off("CKiln::Start", nullptr, false, &hr);
        off.Print(L"lFlags=%i\n", 5);
        off.Print(nullptr);
    }
    EXPECT_TRUE(capture.lines().empty());

    Prefix prefix(L"[Kiln] ");
    int object = 0;
    {
        HRESULT hr = S_OK;
        TraceScope on("CKiln::Start", nullptr, true, &hr, &object);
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
        TraceScope anonymous(nullptr, nullptr, true);
        anonymous.Print(L"%ls=%hs\n", L"Name", "x");
    }
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[Kiln] Name=x"});
    capture.clear();
    {
        TraceScope wide(nullptr, L"CEngAbs::Connect", true);
    }
    ASSERT_EQ(capture.lines().size(), 4u);
    EXPECT_NE(capture.lines()[1].find("ENTER CEngAbs::Connect() PID="), std::string::npos);
    EXPECT_NE(capture.lines()[2].find("LEAVE CEngAbs::Connect() PID="), std::string::npos);
    EXPECT_EQ(capture.lines()[2].find("hr="), std::string::npos);
}

TEST(TraceScope, LinesKeepTheirLineFeedsAndAreCut)
{
    Prefix prefix(L"[Kiln] ");
    plat::TraceCapture capture;
    WriteDebugLines(L"a\n\nb");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"[Kiln] a", "[Kiln] ", "[Kiln] b"}));
    capture.clear();
    WriteDebugLines(L"");
    WriteDebugLines(static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[Kiln] "});
    capture.clear();
    TraceScope scope(nullptr, nullptr, true);
    scope.Print(L"%ls", std::wstring(600, L'x').c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "[Kiln] " + std::string(511 - 7, 'x'));
    // A print longer than its buffer is cut there.
    capture.clear();
    scope.Print(L"%ls", (std::wstring(40000, L'y') + L"\n").c_str());
    EXPECT_EQ(capture.lines().size(), 1u);
    // The prefix keeps at most 63 characters.
    SetTracePrefix(std::wstring(70, L'p'));
    EXPECT_EQ(TracePrefix().size(), 63u);
}
