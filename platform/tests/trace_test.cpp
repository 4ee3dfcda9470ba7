#include "plat/trace.h"

#include "qvrtest/home.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Switches the trace sink for one scope.
class TraceEnv {
public:
    explicit TraceEnv(const std::string& value) { setenv("QVR_TRACE", value.c_str(), 1); }
    ~TraceEnv() { unsetenv("QVR_TRACE"); }
};

} // namespace

TEST(Trace, CaptureSeesEveryFormOneLineEach)
{
    plat::TraceCapture cap;
    plat::trace("narrow \xC3\xA9");
    plat::trace(L"wide \u00fc\U0001F600");
    plat::trace(std::string("from std::string\r\n"));
    plat::tracef("%s=%d", "n", 42);
    plat::tracefW(L"%ls:%d:%ls", L"w", 7, L"\u65e5");
    plat::trace("bad \xFF byte");
    const std::vector<std::string> expected = {
        "narrow \xC3\xA9",  "wide \xC3\xBC\xF0\x9F\x98\x80", "from std::string", "n=42",
        "w:7:\xE6\x97\xA5", "bad \xEF\xBF\xBD byte",
    };
    EXPECT_EQ(cap.lines(), expected);
    EXPECT_TRUE(cap.contains("n=42"));
    EXPECT_FALSE(cap.contains("absent"));
}

TEST(Trace, NestedCapturesAndLifetime)
{
    plat::TraceCapture outer;
    plat::trace("one");
    {
        plat::TraceCapture inner;
        plat::trace("two");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
    }
    plat::trace("three");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "two", "three"}));
    outer.clear();
    EXPECT_TRUE(outer.lines().empty());
}

TEST(Trace, CaptureIsThreadSafe)
{
    plat::TraceCapture cap;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 250; ++i)
                plat::tracef("t%d i%d", t, i);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(cap.lines().size(), 1000u);
    EXPECT_TRUE(cap.contains("t3 i249"));
}

TEST(Trace, LongFormattedLinesAreWhole)
{
    plat::TraceCapture cap;
    const std::string big(5000, 'x');
    plat::tracef("<%s>", big.c_str());
    const std::wstring wbig(3000, L'\u00e9');
    plat::tracefW(L"<%ls>", wbig.c_str());
    ASSERT_EQ(cap.lines().size(), 2u);
    EXPECT_EQ(cap.lines()[0], "<" + big + ">");
    EXPECT_EQ(cap.lines()[1].size(), 2u + 2 * wbig.size());
}

TEST(Trace, FileSinkAppendsLinesWithPid)
{
    const auto path = qvrtest::currentHome().tmp() / "trace.log";
    {
        TraceEnv env("file:" + path.string());
        plat::trace("first");
        plat::tracef("second %d", 2);
    }
    plat::trace("not written: sink is off");
    std::ifstream in(path);
    std::string a, b, c;
    std::getline(in, a);
    std::getline(in, b);
    const std::string prefix = "[" + std::to_string(getpid()) + "] ";
    EXPECT_EQ(a, prefix + "first");
    EXPECT_EQ(b, prefix + "second 2");
    EXPECT_FALSE(std::getline(in, c));
}

TEST(Trace, StderrSink)
{
    TraceEnv env("stderr");
    testing::internal::CaptureStderr();
    plat::trace(L"to standard error");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("] to standard error\n"), std::string::npos);
}
