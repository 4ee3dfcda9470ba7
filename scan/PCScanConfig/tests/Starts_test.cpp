// The library copied beside the launch probe as "Tandry.exe": the fax methods that end a device's
// fax task start the companion with its command, and only with a task number.
#include "PCScanConfig/IFaxConfig_CALDER.h"
#include "PCScanConfig/IWexConfig_CALDER.h"

#include "common/FileUtil.h"
#include "plat/library.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The launch log once it holds `lines` lines, or what it holds after five seconds.
std::string waitForLines(const fs::path& log, std::size_t lines)
{
    for (int i = 0; i < 500; ++i) {
        std::string text = readFile(log);
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readFile(log);
}

class Starts : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::path root = qvrtest::currentHome().root();
        server_ = root / "server";
        fs::create_directories(server_);
        fs::copy_file(QVR_PCSCANCONFIG_LIBRARY, server_ / "QVRPCScanConfig.so");
        fs::copy_file(LAUNCHPROBE_PROGRAM, server_ / "Tandry.exe");
        log_ = root / "launch.log";
        ::setenv("QVR_LAUNCH_LOG", log_.c_str(), 1);
        static plat::SharedLibrary lib((server_ / "QVRPCScanConfig.so").string());
        ASSERT_TRUE(lib.loaded()) << lib.error();
        ASSERT_EQ(lib.function<InstallFunction>("DllInstall")(TRUE, L"user"), S_OK);
    }
    fs::path server_;
    fs::path log_;
};

} // namespace

TEST_F(Starts, SwitchingFaxOffDeletesTheDevicesOwnTask)
{
    const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    writeFile(
        data / "FaxConfig" / "tav.xml",
        "<tavdata>\r\n<_10.0.0.5>5</_10.0.0.5><_10.0.0.6>6</_10.0.0.6><_PRN-7>5;touch x</_PRN-7></tavdata>");
    writeFile(
        data / "FaxConfig" / "pcfaxconfig.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><pcfaxconfig><common><fromname>F</fromname>"
        "<openwithappid>viewer</openwithappid></common><receivinginfo><devicelist><device>10.0.0.5</device>"
        "<device>prn-7</device></devicelist></receivinginfo></pcfaxconfig>");
    writeFile(data / "FaxConfig" / "pcfaxactivationcred.xml",
              "<activationlist>\r\n<device userid=\"o'neil &amp; co\" instanceid=\"3\" "
              "uniqueid=\"Q\">10.0.0.5</device>"
              "\r\n</activationlist>");

    ComPtr<IFaxConfig_CALDER> fax;
    ASSERT_EQ(CoCreateInstance(CLSID_QVRFaxConfig, nullptr, CLSCTX_ALL, fax), S_OK);
    ComPtr<IWexConfig_CALDER> wex;
    ASSERT_EQ(CoCreateInstance(CLSID_WexConfig, nullptr, CLSCTX_ALL, wex), S_OK);

    EXPECT_EQ(fax->EnableRADor(L"10.0.0.5", 1), S_FALSE);
    EXPECT_EQ(fax->EnableRADor(L"10.0.0.5", 0), S_OK);
    EXPECT_EQ(waitForLines(log_, 1), "Tandry.exe\t/FAX2PC_DELETETASK=5\n");
    EXPECT_EQ(fax->EnableRADor(L"10.0.0.5", 0), S_FALSE);
    std::string settings = readFile(data / "FaxConfig" / "pcfaxconfig.xml");
    EXPECT_NE(settings.find("<devicelist><device>prn-7</device></devicelist>"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("<openwithappid>viewer</openwithappid>"), std::string::npos);

    // A task text that is not a number starts nothing; the status call always answers S_FALSE.
    EXPECT_EQ(fax->EnableRADor(L"PRN-7", 0), S_OK);
    EXPECT_EQ(wex->SetFaxEnableStatus(L"PRN-7", L"0"), S_FALSE);
    EXPECT_EQ(wex->SetFaxEnableStatus(L"10.0.0.6", L"1"), S_FALSE);
    EXPECT_EQ(wex->SetFaxEnableStatus(L"10.0.0.6", L"0"), S_FALSE);
    EXPECT_EQ(waitForLines(log_, 2), "Tandry.exe\t/FAX2PC_DELETETASK=5\nTandry.exe\t/FAX2PC_DELETETASK=6\n");

    BSTR agent;
    ASSERT_EQ(wex->GetFaxAgentInfo(&agent, L"10.0.0.5"), S_OK);
    EXPECT_EQ(agent.str(),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><F2PC_Regi UserID=\"o&apos;neil &amp; "
              L"co\" UniqueID=\"Q\" RegiType=\"ADD\"/></root>");
    ASSERT_EQ(wex->GetFaxAgentInfo(&agent, L"10.0.0.9"), S_OK);
    EXPECT_EQ(agent.str(), L"");
    tagQVR_FAX_PROFILE record{};
    EXPECT_EQ(fax->GetFaxSetting(&record, 0, L"prn-7"), S_OK);
    EXPECT_EQ(record.bFaxEnable, 0);
    BSTR profile;
    ASSERT_EQ(wex->GetFaxProfile(&profile, L"prn-7"), S_OK);
    EXPECT_EQ(profile.str().rfind(L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><pcfaxsettings><saveto>", 0),
              0u);
}
