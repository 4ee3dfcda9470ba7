#include "plat/trace.h"

#include "qvrtest/home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The sink follows every change of the environment made before a line, whatever else changed with
// it, on the thread that changed it and on one that traced before.
TEST(Trace, SinkFollowsTheEnvironment)
{
    const auto dir = qvrtest::currentHome().tmp();
    const auto lines = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);)
            out.push_back(l.substr(l.find("] ") + 2));
        return out;
    };
    const std::string a = (dir / "a.log").string(), b = (dir / "b.log").string();
    plat::trace("off at first");
    setenv("QVR_TRACE_NEIGHBOUR", "1", 1);
    plat::trace("off with a variable added");
    setenv("QVR_TRACE", ("file:" + a).c_str(), 1);
    plat::trace("a: set");
    unsetenv("QVR_TRACE_NEIGHBOUR");
    setenv("QVR_TRACE_OTHER", "2", 1);
    plat::trace("a: others changed");
    setenv("QVR_TRACE", ("file:" + b).c_str(), 1);
    plat::trace("b: overwritten");
    std::thread([] { plat::trace("b: another thread"); }).join();
    unsetenv("QVR_TRACE");
    plat::trace("off: unset");
    unsetenv("QVR_TRACE_OTHER");
    setenv("QVR_TRACE", "", 1);
    plat::trace("off: empty");
    std::thread waiting([&] {
        plat::trace("off: before");
        setenv("QVR_TRACE", ("file:" + a).c_str(), 1);
        plat::trace("a: the thread's own change");
    });
    waiting.join();
    plat::trace("a: changed by another thread");
    unsetenv("QVR_TRACE");
    plat::trace("off at last");
    EXPECT_EQ(lines(a), (std::vector<std::string>{"a: set", "a: others changed", "a: the thread's own change",
                                                  "a: changed by another thread"}));
    EXPECT_EQ(lines(b), (std::vector<std::string>{"b: overwritten", "b: another thread"}));
}
