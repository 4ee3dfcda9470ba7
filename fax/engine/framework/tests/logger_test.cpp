// The framework logger: preferences beside the module, the two outputs and the line forms.
#include "core/SLogger.h"

#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace VeltorFramework;

namespace {

// The framework's module as the test sees it: a name under the test's home, with its preferences.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = qvrtest::currentHome().root() / "FaxCore.so";
        Logger::setModulePathForTesting(module_);
    }
    void TearDown() override { Logger::setModulePathForTesting({}); }
    void preferences(const std::string& text) { std::ofstream(fs::path(module_).replace_extension(".ini")) << text; }
    // The log file's text, read back from UTF-16LE.
    std::wstring logText() const
    {
        std::ifstream in(fs::path(module_).replace_extension(".log"), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return plat::fromUtf16LeBytes(bytes.str());
    }
    fs::path logPath() const { return fs::path(module_).replace_extension(".log"); }

    fs::path module_;
};

} // namespace

TEST_F(LoggerTest, WithoutPreferencesNothingIsLoggedButTheFileExists)
{
    plat::TraceCapture trace;
    Logger::getLogModule(L"VF_CMN_NET").print(L"SUCCESS: %ts", L"STCPDevicePort::open");
    EXPECT_TRUE(trace.lines().empty());
    ASSERT_TRUE(fs::exists(logPath()));
    EXPECT_EQ(fs::file_size(logPath()), 0u);
    struct stat st{};
    ASSERT_EQ(::stat(logPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LoggerTest, ModesPerModuleAndLineForms)
{
    preferences("[Modules]\nVF_CMN_NET=3\nVF_FAX_SDK=4\nVF_CMN_DEVICE=2\nVF_NET_SDK=6844\n"
                "[Format]\nShowModule=1\nShowThread=1\n");
    plat::TraceCapture trace;
    Logger::SLogModule& net = Logger::getLogModule(L"VF_CMN_NET");
    EXPECT_EQ(&Logger::getLogModule(L"VF_CMN_NET"), &net);
    net.print(L"SUCCESS: STCPDevicePort::%ts %d", L"open", 7);
    Logger::SLogModule& fax = Logger::getLogModule(L"VF_FAX_SDK");
    EXPECT_FALSE(fax.active());
    fax.print(L"never");
    Logger::getLogModule(L"VF_CMN_USB").print(L"silent");
    Logger::getLogModule(L"VF_CMN_DEVICE").print(L"file only");
    EXPECT_EQ(Logger::getLogModule(L"VF_NET_SDK").mode(), 6844);

    std::string ini = fs::path(module_).replace_extension(".ini").string();
    EXPECT_TRUE(trace.contains("Module VF_CMN_NET logs to debug console logs to file. For settings see: " + ini));
    EXPECT_TRUE(trace.contains("Module VF_FAX_SDK beeps. For settings see: " + ini));
    EXPECT_TRUE(trace.contains("Module VF_CMN_USB does not log. For settings see: " + ini));
    EXPECT_TRUE(trace.contains("VF_CMN_NET {"));
    EXPECT_TRUE(trace.contains("}: SUCCESS: STCPDevicePort::open 7"));
    EXPECT_FALSE(trace.contains("never"));
    EXPECT_FALSE(trace.contains("silent"));
    EXPECT_FALSE(trace.contains("file only"));

    std::wstring log = logText();
    EXPECT_NE(log.find(L"VF_CMN_NET {"), std::wstring::npos);
    EXPECT_NE(log.find(L"}: SUCCESS: STCPDevicePort::open 7\r\n"), std::wstring::npos);
    EXPECT_NE(log.find(L"VF_CMN_DEVICE {"), std::wstring::npos);
    EXPECT_NE(log.find(L"file only\r\n"), std::wstring::npos);
    EXPECT_EQ(log.find(L"never"), std::wstring::npos);
}

TEST_F(LoggerTest, TimeAndBareLinesAndCaseDistinctTags)
{
    preferences("[Modules]\nVF_CMN_NET=2\n[Format]\nShowTime=1\n");
    Logger::SLogModule& upper = Logger::getLogModule(L"VF_CMN_NET");
    Logger::SLogModule& lower = Logger::getLogModule(L"vf_cmn_net");
    EXPECT_NE(&upper, &lower);
    EXPECT_EQ(std::wstring(upper.moduleName().c_str()), L"VF_CMN_NET");
    EXPECT_EQ(std::wstring(lower.moduleName().c_str()), L"vf_cmn_net");
    upper.print(L"stamped");
    std::wstring log = logText();
    ASSERT_GE(log.size(), 11u);
    EXPECT_EQ(log[0], L'[');
    EXPECT_EQ(log[3], L':');
    EXPECT_EQ(log.substr(9), L"]: stamped\r\n");

    Logger::setModulePathForTesting(module_);
    preferences("[Modules]\nVF_CMN_NET=2\n");
    Logger::getLogModule(L"VF_CMN_NET").print(L"%ts", std::wstring(3000, L'x').c_str());
    std::wstring bare = logText().substr(log.size());
    EXPECT_EQ(bare.size(), 1024u - 1) << "a long message is cut inside the line buffer";
    EXPECT_EQ(bare.substr(bare.size() - 3), L"x\r\n");
}
