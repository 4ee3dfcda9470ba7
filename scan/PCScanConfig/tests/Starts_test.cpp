// The library copied beside the launch probe as "Tandry.exe": the fax methods that end a device's
// fax task start the companion with its command, and only with a task number.
#include "PCScanConfig/IFaxConfig_CALDER.h"
#include "PCScanConfig/IWexConfig_CALDER.h"

#include "ServerFixture.h"

#include "common/FileUtil.h"
#include "plat/text.h"

namespace {
using namespace serverfixture;
using Starts = InstalledServer;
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
    // The file as the settings writer left it: its application list written, empty.
    EXPECT_EQ(profile.str().rfind(
                  L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><pcfaxsettings><applicationlist/><saveto>", 0),
              0u)
        << plat::toUtf8(profile.str());
}
