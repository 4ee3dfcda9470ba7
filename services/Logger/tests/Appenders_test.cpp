#include "DebugViewAppender.h"
#include "RollingFileAppender.h"
#include "SimpleFileAppender.h"

#include "plat/folders.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

loggersys::LocalTime g_time{2013, 3, 5, 23, 59, 0, 0};
loggersys::LocalTime fixedTime()
{
    return g_time;
}

std::string readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::wstring settings(const wchar_t* kind, const fs::path& dir, const std::wstring& extra)
{
    return std::wstring(L"<") + kind + L"><path>" + plat::toWide(dir) + L"</path><format>^[MSG]^</format>" +
           extra + L"</" + kind + L">";
}

fs::path logDir()
{
    return qvrtest::currentHome().root() / "logs";
}

} // namespace

TEST(RollingFileAppender, WritesUtf16LeLinesWithoutByteOrderMark)
{
    RollingFileAppender a;
    ASSERT_TRUE(a.Configure(settings(L"RollingFileAppender", logDir(), L"<filename>App</filename>")));
    ASSERT_TRUE(a.Append(L"qvr.ui", 3, L"one"));
    ASSERT_TRUE(a.Append(L"qvr.ui", 3, L"\u00e9t\u00e9"));
    std::string bytes = readBytes(logDir() / "App.log");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_NE(bytes.substr(0, 2), std::string("\xff\xfe"));
    std::wstring text = plat::fromUtf16LeBytes(bytes);
    std::wstring tid = L"TID: " + std::to_wstring(loggersys::currentThreadId()) + L" ";
    EXPECT_EQ(text, tid + L"one\r\n" + tid + L"\u00e9t\u00e9\r\n");
    // The log is this user's alone.
    EXPECT_EQ(fs::status(logDir() / "App.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(RollingFileAppender, RollsAFullFileIntoTheFirstFreeNumber)
{
    RollingFileAppender a;
    ASSERT_TRUE(a.Configure(settings(L"RollingFileAppender", logDir(), L"<maxsize>1</maxsize>")));
    writeBytes(logDir() / "CommonLog.log", std::string(1024, 'x'));
    writeBytes(logDir() / "CommonLog_1.log", "old");
    ASSERT_TRUE(a.Append(L"c", 0, L"fresh"));
    EXPECT_EQ(readBytes(logDir() / "CommonLog_1.log"), "old");
    EXPECT_EQ(readBytes(logDir() / "CommonLog_2.log"), std::string(1024, 'x'));
    std::wstring text = plat::fromUtf16LeBytes(readBytes(logDir() / "CommonLog.log"));
    EXPECT_NE(text.find(L"fresh\r\n"), std::wstring::npos);
    EXPECT_LT(text.size(), 100u);
}

TEST(RollingFileAppender, WithAllTenTakenTheRollReplacesTheTenth)
{
    for (int n = 1; n <= 10; ++n)
        writeBytes(logDir() / ("CommonLog_" + std::to_string(n) + ".log"), "n" + std::to_string(n));
    writeBytes(logDir() / "CommonLog.log", std::string(2000, 'c'));
    RollingFileAppender a;
    ASSERT_TRUE(a.Configure(settings(L"RollingFileAppender", logDir(), L"<maxsize>1</maxsize>")));
    ASSERT_TRUE(a.Append(L"c", 0, L"x"));
    EXPECT_EQ(readBytes(logDir() / "CommonLog_10.log"), std::string(2000, 'c'));
    EXPECT_EQ(readBytes(logDir() / "CommonLog_9.log"), "n9");
    EXPECT_EQ(readBytes(logDir() / "CommonLog_1.log"), "n1");
}

TEST(RollingFileAppender, GrowingPastTheLimitRollsAtTheNextWrite)
{
    RollingFileAppender a;
    ASSERT_TRUE(a.Configure(settings(L"RollingFileAppender", logDir(), L"<maxsize>1</maxsize>")));
    // Each line is "TID: n " + 20 characters + CRLF; write until more than 1024 bytes went out.
    int lines = 0;
    while (!fs::exists(logDir() / "CommonLog_1.log") && lines < 100) {
        ASSERT_TRUE(a.Append(L"c", 0, L"01234567890123456789"));
        ++lines;
    }
    ASSERT_TRUE(fs::exists(logDir() / "CommonLog_1.log"));
    EXPECT_GE(fs::file_size(logDir() / "CommonLog_1.log"), 1024u);
    EXPECT_LT(fs::file_size(logDir() / "CommonLog_1.log"), 1024u + 200u);
    EXPECT_GT(fs::file_size(logDir() / "CommonLog.log"), 0u);
}

TEST(RollingFileAppender, ZeroLimitPutsEveryLineInAFreshFile)
{
    RollingFileAppender a;
    ASSERT_TRUE(a.Configure(settings(L"RollingFileAppender", logDir(), L"<maxsize>0</maxsize>")));
    ASSERT_TRUE(a.Append(L"c", 0, L"first"));
    ASSERT_TRUE(a.Append(L"c", 0, L"second"));
    std::wstring current = plat::fromUtf16LeBytes(readBytes(logDir() / "CommonLog.log"));
    EXPECT_EQ(current.find(L"first"), std::wstring::npos);
    EXPECT_NE(current.find(L"second"), std::wstring::npos);
    EXPECT_NE(plat::fromUtf16LeBytes(readBytes(logDir() / "CommonLog_2.log")).find(L"first"),
              std::wstring::npos);
}

TEST(RollingFileAppender, DateModeNamesTheFileOnceAndKeepsItPastMidnight)
{
    RollingFileAppender a;
    a.Engine().SetTimeSource(&fixedTime);
    ASSERT_TRUE(
        a.Configure(settings(L"RollingFileAppender", logDir(), L"<type>DATE</type><maxsize>0</maxsize>")));
    g_time = {2013, 3, 5, 23, 59, 0, 0};
    ASSERT_TRUE(a.Append(L"c", 0, L"before"));
    g_time = {2013, 3, 6, 0, 1, 0, 0};
    ASSERT_TRUE(a.Append(L"c", 0, L"after"));
    std::wstring text = plat::fromUtf16LeBytes(readBytes(logDir() / "CommonLog_5.3.2013.log"));
    EXPECT_NE(text.find(L"before"), std::wstring::npos);
    EXPECT_NE(text.find(L"after"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(logDir() / "CommonLog_1.log"));
}

TEST(RollingFileAppender, FolderEndingInBackslashAndDefaultFolder)
{
    RollingFileAppender a;
    ASSERT_TRUE(a.Configure(L"<RollingFileAppender><path>" + plat::toWide(logDir()) +
                            L"\\</path></RollingFileAppender>"));
    EXPECT_EQ(a.CurrentFile(), logDir() / "CommonLog.log");

    if (std::getenv("APPDATA") == nullptr) {
        RollingFileAppender d;
        EXPECT_EQ(d.CurrentFile(), plat::userDataDir() / "Veltor" / "CommonLog.log");
    }
    EXPECT_FALSE(a.Configure(L"<RollingFileAppender><path>"));
}

TEST(RollingFileAppender, UnwritableFolderAnswersFalseAndTriesAgain)
{
    fs::create_directories(logDir());
    writeBytes(logDir() / "blocker", "file, not a folder");
    RollingFileAppender a;
    ASSERT_TRUE(a.Configure(settings(L"RollingFileAppender", logDir() / "blocker" / "sub", L"")));
    EXPECT_FALSE(a.Append(L"c", 0, L"lost"));
    fs::remove(logDir() / "blocker");
    EXPECT_TRUE(a.Append(L"c", 0, L"kept"));
    EXPECT_TRUE(fs::exists(logDir() / "blocker" / "sub" / "CommonLog.log"));
}

TEST(SimpleFileAppender, LimitEmptiesTheFileAndNoLimitKeepsGrowing)
{
    writeBytes(logDir() / "Simple.log", std::string(2000, 's'));
    {
        SimpleFileAppender a;
        ASSERT_TRUE(a.Configure(
            settings(L"SimpleFileAppender", logDir(), L"<filename>Simple</filename><maxsize>1</maxsize>")));
        ASSERT_TRUE(a.Append(L"c", 0, L"new"));
    }
    std::wstring text = plat::fromUtf16LeBytes(readBytes(logDir() / "Simple.log"));
    EXPECT_EQ(text, L"TID: " + std::to_wstring(loggersys::currentThreadId()) + L" new\r\n");
    EXPECT_FALSE(fs::exists(logDir() / "Simple_1.log"));

    writeBytes(logDir() / "Big.log", std::string(5000, 'b'));
    SimpleFileAppender b;
    ASSERT_TRUE(b.Configure(settings(L"SimpleFileAppender", logDir(), L"<filename>Big</filename>")));
    ASSERT_TRUE(b.Append(L"c", 0, L"more"));
    EXPECT_GT(fs::file_size(logDir() / "Big.log"), 5000u);
    // A log made before, readable by all, and one emptied at its limit are this user's alone.
    for (const char* name : {"Simple.log", "Big.log"})
        EXPECT_EQ(fs::status(logDir() / name).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
}

TEST(DebugViewAppender, SendsTheFormattedLineToTheTrace)
{
    plat::TraceCapture cap;
    DebugViewAppender a;
    ASSERT_TRUE(a.Configure(L"<DebugViewAppender><format>^[APPNAME]^ ^[COMP]^ ^[LEVEL]^ ^[MSG]^</format>"
                            L"<appname>Suite</appname></DebugViewAppender>"));
    ASSERT_TRUE(a.Append(L"qvr.devio", 1, L"broken"));
    EXPECT_TRUE(cap.contains("Suite qvr.devio ERROR broken"));
}
