// pcfaxconfig.xml: its exact layout, defaults, keys, the readers' edge cases and the application
// list across a restart.
#include "RaDorConfig.h"
#include "RaDorTestFiles.h"
#include "plat/folders.h"

#include <gtest/gtest.h>

using radortest::faxFile;
using radortest::readFile;
using radortest::writeFile;

namespace {

// The documents folder the defaults name.
std::string documents()
{
    return (plat::homeDir() / "Documents").string();
}

} // namespace

TEST(RaDorConfig, FirstSaveWritesTheDefaultsInTheFileLayout)
{
    RaDorConfig config(nullptr);
    EXPECT_TRUE(config.Load());
    EXPECT_EQ(config.openWithAppId_, L"Default_Item");
    config.SetCurrentDevice(L"10.0.0.5");
    config.currentReceiving_ = 1;
    config.currentIsDefault_ = 1;
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(
        readFile(faxFile("pcfaxconfig.xml")),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<pcfaxconfig><applicationlist/><common><fromname/>"
        "<fromno/><skipcoverpage>0</skipcoverpage><addressbook>AddressBookSelection_Outlook</addressbook>"
        "<defaultdevice>10.0.0.5</defaultdevice><saveinfo><imagetype>PDF</imagetype><location>" +
            documents() +
            "/FAX</location><prefix>FAX</prefix><nameformat>PDT</nameformat></saveinfo><printfax>0</printfax>"
            "<alertonfax>0</alertonfax><openonfax>0</openonfax><donothing>0</donothing>"
            "<openwithappid>Default_Item</openwithappid></common><receivinginfo><devicelist>"
            "<device>10.0.0.5</device></devicelist></receivinginfo></pcfaxconfig>\n");
    EXPECT_TRUE(std::filesystem::is_directory(documents()));

    // Switched off, the device leaves the list; the list itself stays.
    config.currentReceiving_ = 0;
    ASSERT_TRUE(config.Save());
    const std::string text = readFile(faxFile("pcfaxconfig.xml"));
    EXPECT_NE(text.find("<receivinginfo><devicelist/></receivinginfo>"), std::string::npos) << text;
}

TEST(RaDorConfig, KeysAreStoredLowerCasedAndMatchedAsStored)
{
    writeFile(faxFile("pcfaxconfig.xml"),
              "<pcfaxconfig><receivinginfo><devicelist><device>USB002</device><device>usb003</device>"
              "</devicelist></receivinginfo></pcfaxconfig>");
    RaDorConfig config(nullptr);
    config.Load();
    EXPECT_FALSE(config.IsReceivingDevice(L"USB002"));
    EXPECT_TRUE(config.IsReceivingDevice(L"USB003"));
    config.SetCurrentDevice(L"USB001");
    EXPECT_EQ(config.currentReceiving_, 0);
    config.currentReceiving_ = 1;
    config.Save();
    RaDorConfig again(nullptr);
    again.Load();
    EXPECT_EQ(again.receivingDevices_, (std::list<std::wstring>{L"USB002", L"usb003", L"usb001"}));
    again.SetCurrentDevice(L"Usb001");
    EXPECT_EQ(again.currentReceiving_, 1);
}

TEST(RaDorConfig, ReadersKeepWhatTheFileLeavesOutOrEmpty)
{
    // An empty skipcoverpage keeps its value; a common part without saveinfo keeps the save fields
    // as they were (empty after construction), not at the defaults.
    writeFile(faxFile("pcfaxconfig.xml"),
              "<pcfaxconfig><common><fromname>Ann &amp; Co</fromname><skipcoverpage></skipcoverpage>"
              "<printfax> 1</printfax><donothing>x</donothing></common></pcfaxconfig>");
    RaDorConfig config(nullptr);
    config.skipCoverPage_ = 1;
    config.Load();
    EXPECT_EQ(config.fromName_, L"Ann & Co");
    EXPECT_EQ(config.skipCoverPage_, 1);
    EXPECT_EQ(config.printFax_, 1);
    EXPECT_EQ(config.doNothing_, 0);
    EXPECT_EQ(config.saveFolder_, L"");
    EXPECT_EQ(config.imageType_, L"");
    EXPECT_EQ(config.addressBook_, L"");
    EXPECT_TRUE(config.receivingDevices_.empty());

    // A file that does not parse gives the defaults.
    writeFile(faxFile("pcfaxconfig.xml"), "<pcfaxconfig><common>");
    RaDorConfig broken(nullptr);
    broken.Load();
    EXPECT_EQ(broken.imageType_, L"PDF");
    EXPECT_EQ(broken.prefix_, L"FAX");
}

TEST(RaDorConfig, ApplicationListSurvivesARestartAndValuesAreEscaped)
{
    RaDorConfig config(nullptr);
    config.Load();
    config.ApplyApplicationList(
        L"<applicationlist><application id=\"viewer\" isdefault=\"1\" nameonly=\"0\">"
        L"<NAME>View &lt;it&gt;</NAME><Location>/usr/bin</Location><cmdline>-a \"%1\"</cmdline>"
        L"</application><application id=\"2nd\"><name>Two</name></application></applicationlist>");
    config.ApplyApplicationList(L"<applicationlist>"); // does not parse: the list stays
    ASSERT_EQ(config.applications_.size(), 2u);
    config.prefix_ = L"A<B&C";
    ASSERT_TRUE(config.Save());

    RaDorConfig restarted(nullptr);
    restarted.Load();
    ASSERT_EQ(restarted.applications_.size(), 2u);
    EXPECT_EQ(restarted.applications_[0].name, L"View <it>");
    EXPECT_EQ(restarted.applications_[0].location, L"/usr/bin");
    EXPECT_EQ(restarted.applications_[0].cmdline, L"-a \"%1\"");
    EXPECT_EQ(restarted.applications_[0].isdefault, L"1");
    EXPECT_EQ(restarted.applications_[1].id, L"2nd");
    EXPECT_EQ(restarted.prefix_, L"A<B&C");
    EXPECT_EQ(restarted.BuildApplicationListXml(), config.BuildApplicationListXml());
    EXPECT_EQ(restarted.GetSupportedAppList(L"pdf"),
              L"<applicationlist><application>Default program</application></applicationlist>");
}
