#include "BasicLogger.h"

#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path home()
{
    return qvrtest::currentHome().root();
}

void writeText(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::wstring readLog(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return plat::fromUtf16LeBytes(ss.str());
}

std::string document(const std::string& dolog, const std::string& components, const std::string& appenders)
{
    return "<logger><logconfig><dolog>" + dolog + "</dolog><components>" + components +
           "</components></logconfig><appender>" + appenders + "</appender></logger>";
}

std::string fileAppender(const std::string& kind, const fs::path& dir)
{
    return "<" + kind + "><path>" + dir.string() + "</path><format>^[COMP]^ ^[LEVEL]^ ^[MSG]^</format></" +
           kind + ">";
}

} // namespace

TEST(BasicLogger, ComponentLevelsFilterAndCaseIsIgnored)
{
    fs::path cfg = home() / "log.xml";
    writeText(cfg, document("1",
                            "<component name=\"UIManager\" level=\"2\"/><!-- note -->"
                            "<component name=\"all\" level=\"0\"/><Component name=\"x\" level=\"4\"/>"
                            "<component name=\"three\" level=\"3x\"/><component name=\"none\" level=\"x3\"/>"
                            "<component name=\"high\" level=\"7\"/>",
                            fileAppender("RollingFileAppender", home() / "out")));
    BasicLogger log(plat::toWide(cfg), 10000);
    EXPECT_FALSE(log.Log(L"UIManager", 3, L"filtered"));
    EXPECT_TRUE(log.Log(L"uimanager", 2, L"kept"));
    EXPECT_TRUE(log.Log(L"UIMANAGER", -5, L"negative"));
    EXPECT_FALSE(log.Log(L"x", 1, L"capital Component is no entry"));
    EXPECT_TRUE(log.Log(L"x", 0, L"default level 0"));
    EXPECT_TRUE(log.Log(L"three", 3, L"3x reads 3"));
    EXPECT_FALSE(log.Log(L"none", 1, L"x3 reads 0"));
    EXPECT_TRUE(log.Log(L"high", 7, L"seven"));
    std::wstring text = readLog(home() / "out" / "CommonLog.log");
    EXPECT_NE(text.find(L" uimanager WARNING kept\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L" high  seven\r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"filtered"), std::wstring::npos);
}

TEST(BasicLogger, AllInAnyCaseSetsTheDefaultLevel)
{
    for (const char* name : {"All", "ALL"}) {
        fs::path cfg = home() / (std::string(name) + ".xml");
        writeText(cfg, document("1", std::string("<component name=\"") + name + "\" level=\"4\"/>", ""));
        BasicLogger log(plat::toWide(cfg), 10000);
        EXPECT_TRUE(log.Log(L"anything", 4, L"m")) << name;
    }
}

TEST(BasicLogger, SwitchOffOrMissingDocumentWritesNothing)
{
    fs::path off = home() / "off.xml";
    writeText(off, document("true", "<component name=\"all\" level=\"4\"/>",
                            fileAppender("RollingFileAppender", home() / "off")));
    BasicLogger a(plat::toWide(off), 10000);
    EXPECT_FALSE(a.Log(L"c", 0, L"m"));
    EXPECT_FALSE(fs::exists(home() / "off" / "CommonLog.log"));

    qvrtest::ScopedFakeClock clock;
    fs::path later = home() / "later.xml";
    BasicLogger b(plat::toWide(later), 10000);
    EXPECT_FALSE(b.Log(L"c", 0, L"before the document exists"));
    writeText(later, document("1", "<component name=\"all\" level=\"4\"/>",
                              fileAppender("RollingFileAppender", home() / "later")));
    clock->advance(10001);
    EXPECT_TRUE(b.Log(L"c", 0, L"accepted but written nowhere"));
    EXPECT_TRUE(b.Appenders().empty());
    EXPECT_FALSE(fs::exists(home() / "later"));
}

TEST(BasicLogger, RefreshReadsTheSwitchAfterTheIntervalButNeverNewAppenders)
{
    qvrtest::ScopedFakeClock clock;
    fs::path cfg = home() / "refresh.xml";
    writeText(cfg, document("1", "<component name=\"all\" level=\"4\"/>",
                            fileAppender("RollingFileAppender", home() / "r1")));
    BasicLogger log(plat::toWide(cfg), 10000);
    EXPECT_TRUE(log.Log(L"c", 4, L"one"));
    writeText(cfg, document("0", "<component name=\"all\" level=\"4\"/>",
                            fileAppender("RollingFileAppender", home() / "r1") +
                                fileAppender("SimpleFileAppender", home() / "r2")));
    clock->advance(10000);
    EXPECT_TRUE(log.Log(L"c", 4, L"still on within the interval"));
    clock->advance(1);
    EXPECT_FALSE(log.Log(L"c", 4, L"off now"));
    writeText(cfg, document("1", "<component name=\"all\" level=\"4\"/>", ""));
    clock->advance(10001);
    EXPECT_TRUE(log.Log(L"c", 4, L"on again"));
    EXPECT_EQ(log.Appenders().size(), 1u);
    EXPECT_FALSE(fs::exists(home() / "r2"));
    std::wstring text = readLog(home() / "r1" / "CommonLog.log");
    EXPECT_NE(text.find(L"on again"), std::wstring::npos);
    EXPECT_EQ(text.find(L"off now"), std::wstring::npos);

    fs::remove(cfg);
    clock->advance(10001);
    EXPECT_FALSE(log.Log(L"c", 1, L"levels cleared while the file is gone"));
    EXPECT_TRUE(log.Log(L"c", 0, L"critical still passes"));
}

TEST(BasicLogger, AppenderKindsAreMatchedWithoutCaseButSettingsWithCase)
{
    fs::path cfg = home() / "kinds.xml";
    writeText(cfg, document("1", "<component name=\"all\" level=\"4\"/>",
                            fileAppender("RollingFileAppender", home() / "a") + "<!-- c -->text<Other/>" +
                                fileAppender("RollingFileAppender", home() / "b") +
                                fileAppender("rollingfileappender", home() / "ignored")));
    BasicLogger log(plat::toWide(cfg), 10000);
    EXPECT_TRUE(log.Log(L"c", 4, L"both"));
    EXPECT_EQ(log.Appenders().size(), 3u);
    EXPECT_NE(readLog(home() / "a" / "CommonLog.log").find(L"both"), std::wstring::npos);
    EXPECT_NE(readLog(home() / "b" / "CommonLog.log").find(L"both"), std::wstring::npos);
    EXPECT_FALSE(fs::exists(home() / "ignored"));
}

TEST(BasicLogger, ConfigurationPathExpandsEnvironmentReferences)
{
    setenv("QVR_LOGGER_TEST_DIR", home().c_str(), 1);
    BasicLogger log(L"%QVR_LOGGER_TEST_DIR%\\cfg\\log.xml", 10000);
    EXPECT_EQ(log.ConfigPath(), plat::toWide(home()) + L"\\cfg\\log.xml");
    writeText(home() / "cfg" / "log.xml", document("1", "", ""));
    EXPECT_TRUE(log.Log(L"c", 0, L"m"));
    unsetenv("QVR_LOGGER_TEST_DIR");
}
