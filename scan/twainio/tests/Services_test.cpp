// The TWAIN modules' services: loggers switched by Debug.ini, their prefixes and outputs, the
// settings reader, Log.txt, and verification reports.
#include "Services/Logger.h"
#include "Services/PreferencesStorage.h"
#include "Services/ShellFolderHelpers.h"
#include "Services/Verification.h"
#include "TestConfig.h"

#include "plat/trace.h"

#include <gtest/gtest.h>
#include <regex>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The whole of a file.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(TwainServices, DebugIniLevelsAndFormatKeys)
{
    struct Case {
        const char* ini;
        const char* announce;  // the words after "Module Scan"
        const char* debugLine; // the line "hello" gives on the debugger output (regex), or empty
        const char* fileText;  // what Log.txt gets (regex), or empty
    };
    const Case cases[] = {
        {"", " does not log", "", ""},
        {"[Modules]\nScan=1\n", " logs to debug console", "hello", ""},
        {"[Modules]\nScan=2\n", " logs to file", "hello", "hello\r\n"},
        {"[Modules]\nScan=2\n[Format]\nShowTime=1\nShowModule=1\nShowThread=1\n", " logs to file",
         R"(\[\d\d:\d\d:\d\d\] Scan \{[0-9A-F]+\}: hello)",
         R"(\[\d\d:\d\d:\d\d\] Scan \{[0-9A-F]+\}: hello\r\n)"},
        {"[Modules]\nScan=1\n[Format]\nShowModule=1\n", " logs to debug console", "Scan: hello", ""},
        {"[Modules]\nScan=1\n[Format]\nShowThread=1\nShowModule=0\n", " logs to debug console",
         R"(\{[0-9A-F]+\}: hello)", ""},
        {"[Modules]\nOther=2\n", " does not log", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        const fs::path dir = twainiotest::writeDebugIni(c.ini);
        fs::remove(dir / "Log.txt");
        plat::TraceCapture trace;
        {
            Logger<PrintingPolicyFile> logger("Scan");
            logger.Log("%s", "hello");
        }
        const std::vector<std::string> lines = trace.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], std::string("Module Scan") + c.announce +
                                ". For settings see: " + (dir / "Debug.ini").string());
        if (*c.debugLine) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_TRUE(std::regex_match(lines[1], std::regex(c.debugLine))) << lines[1];
        } else {
            EXPECT_EQ(lines.size(), 1u);
        }
        EXPECT_TRUE(std::regex_match(slurp(dir / "Log.txt"), std::regex(*c.fileText ? c.fileText : "")));
        EXPECT_EQ(fs::status(dir / "Log.txt").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        fs::remove(dir / "Debug.ini");
    }
}

TEST(TwainServices, WithoutItsFolderNothingIsWrittenAndLinesStillReachTheDebugger)
{
    const fs::path dir = qvrtest::currentHome().dataHome() / "Tolvane";
    ASSERT_FALSE(fs::exists(dir));
    plat::TraceCapture trace;
    Logger<PrintingPolicyFile> logger("Scan");
    logger.Log("a line with no log to take it"); // text no folder's path holds
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(
        trace.contains("Module Scan does not log. For settings see: " + (dir / "Debug.ini").string()));
    EXPECT_TRUE(trace.contains("Expression  IsValid()  failed!"));
    EXPECT_FALSE(trace.contains("a line with no log to take it"));
    EXPECT_EQ(DebugIniPath(), (dir / "Debug.ini").string());
    EXPECT_EQ(JoinPath("", {"Tolvane", "Log.txt"}), "");
}

TEST(TwainServices, AnOlderLogIsNarrowedToItsOwnerAndLinesAppend)
{
    const fs::path dir = twainiotest::writeDebugIni("[Modules]\nA=2\nB=2\n");
    std::ofstream(dir / "Log.txt") << "old\r\n";
    fs::permissions(dir / "Log.txt", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    {
        Logger<PrintingPolicyFile> a("A");
        Logger<PrintingPolicyFile> b("B");
        a.Log("first");
        b.LogRaw("raw\nline\n");
        a.Log("%s", std::string(2000, 'x').c_str());
    }
    EXPECT_EQ(fs::status(dir / "Log.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string text = slurp(dir / "Log.txt");
    EXPECT_EQ(text.substr(0, 30), "old\r\nfirst\r\nraw\r\nline\r\nxxxxxxx");
    // The long line is cut to the line buffer with its line end.
    EXPECT_EQ(text.size(), 5 + 7 + 11 + 1023u);
    EXPECT_EQ(text.substr(text.size() - 3), "x\r\n");
}

TEST(TwainServices, SettingsReaderTellsAbsentKeysApart)
{
    const fs::path dir = twainiotest::writeDebugIni("[S]\nsix=6844\nzero=0\nword=abc\nneg=-3\n");
    PreferencesStorage prefs((dir / "Debug.ini").string());
    int v = 42;
    EXPECT_TRUE(prefs.ReadInt("S", "six", &v));
    EXPECT_EQ(v, 6844);
    EXPECT_TRUE(prefs.ReadInt("S", "zero", &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(prefs.ReadInt("S", "word", &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(prefs.ReadInt("S", "neg", &v));
    EXPECT_EQ(v, -3);
    v = 42;
    EXPECT_FALSE(prefs.ReadInt("S", "missing", &v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(prefs.ReadInt(nullptr, "six", &v));
    EXPECT_EQ(prefs.lastError(), 87);
    PreferencesStorage none("");
    EXPECT_FALSE(none.ReadInt("S", "six", &v));
    EXPECT_EQ(none.lastError(), 13);
}

TEST(TwainServices, AReportNamesTheExpressionTheContextAndWhereTheCheckFailed)
{
    plat::TraceCapture trace;
    EXPECT_TRUE(TWAINIO_VERIFY(odsLogger(), 1 == 1, "never", "unused"));
    EXPECT_FALSE(TWAINIO_VERIFY(odsLogger(), false, "(data_buffer)", "check parameters"));
    std::vector<std::string> lines = trace.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(R"(ODS \{[0-9A-F]+\}: Expression  \(data_buffer\)  failed!\nContext: check parameters \n)"
                   R"(.*TestBody.*,\n.*Services_test\.cpp\(\d+\))")))
        << lines[0];
    EXPECT_EQ(SystemMessage(2), "No such file or directory");
    EXPECT_EQ(SystemMessage(77777), "UNKNOWN ERROR 0x12FD1!");
}
