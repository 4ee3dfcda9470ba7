// The three activation files: exact layouts, keys written as element names, the readers' forms
// of vid and pid, and devices without "is_usb".
#include "FaxActivationFiles.h"
#include "RaDorTestFiles.h"
#include "common/TavDataFile.h"

#include <gtest/gtest.h>

using radortest::faxFile;
using radortest::readFile;
using radortest::writeFile;

namespace {

// The user's data folder.
std::wstring data()
{
    return FileUtil::GetAllUsersFolder();
}

} // namespace

TEST(FaxActivationFiles, TheThreeFilesAsTheyAreWritten)
{
    TavDataFile::TaskMap tasks{{L"10.0.0.7", L"12"}, {L"USB001", L"3"}, {L"_odd", L"4"}};
    ASSERT_TRUE(TavDataFile::Save(FaxActivationFiles::TaskFilePath(data()), tasks));
    EXPECT_EQ(readFile(faxFile("tav.xml")),
              "<tavdata>\r\n<_10.0.0.7>12</_10.0.0.7><_USB001>3</_USB001><_odd>4</_odd></tavdata>");
    TavDataFile::TaskMap back;
    ASSERT_TRUE(TavDataFile::Load(FaxActivationFiles::TaskFilePath(data()), back));
    EXPECT_EQ(back, (TavDataFile::TaskMap{{L"10.0.0.7", L"12"}, {L"USB001", L"3"}, {L"odd", L"4"}}));

    FaxCredentialMap credentials{{L"host-b", {L"PC1", L"u-1", L"7"}}, {L"10.0.0.7", {L"A&B", L"", L"\""}}};
    ASSERT_TRUE(
        FaxActivationFiles::SaveCredentials(FaxActivationFiles::CredentialFilePath(data()), credentials));
    EXPECT_EQ(
        readFile(faxFile("pcfaxactivationcred.xml")),
        "<activationlist>\r\n<device userid=\"A&amp;B\" uniqueid=\"\" instanceid=\"&quot;\">10.0.0.7</device>"
        "<device userid=\"PC1\" uniqueid=\"u-1\" instanceid=\"7\">host-b</device>\r\n</activationlist>");
    FaxCredentialMap credentialsBack;
    ASSERT_TRUE(
        FaxActivationFiles::LoadCredentials(FaxActivationFiles::CredentialFilePath(data()), credentialsBack));
    ASSERT_EQ(credentialsBack.size(), 2u);
    EXPECT_EQ(credentialsBack[L"10.0.0.7"].userid, L"A&B");
    EXPECT_EQ(credentialsBack[L"10.0.0.7"].instanceid, L"\"");
    EXPECT_EQ(credentialsBack[L"host-b"].uniqueid, L"u-1");

    DeviceData usb;
    usb.isusb = 1;
    usb.portname = L"usb001";
    usb.modelname = L"QVR M5521cdn";
    usb.vendorid = 0x0A2B;
    usb.productid = 0x3C4D;
    DeviceData net;
    net.ipaddress = L"10.0.0.7";
    net.modelname = L"QVR <net>";
    FaxDeviceMap devices{{L"usb001", usb}, {L"myhost", net}};
    ASSERT_TRUE(FaxActivationFiles::SaveDevices(FaxActivationFiles::DeviceFilePath(data()), devices));
    EXPECT_EQ(readFile(faxFile("FaxActivatedDeviceInfo.xml")),
              "<activationlist>\r\n<device is_usb=\"0\" model=\"QVR &lt;net&gt;\" vid=\"0000\" "
              "pid=\"0000\">MYHOST</device>"
              "<device is_usb=\"1\" model=\"QVR M5521cdn\" vid=\"0a2b\" "
              "pid=\"3c4d\">USB001</device>\r\n</activationlist>");

    // Read back: keys upper-cased; the host-name device carries its name as address.
    FaxDeviceMap devicesBack;
    ASSERT_TRUE(FaxActivationFiles::LoadDevices(FaxActivationFiles::DeviceFilePath(data()), devicesBack));
    ASSERT_EQ(devicesBack.count(L"MYHOST"), 1u);
    EXPECT_EQ(devicesBack[L"MYHOST"].isusb, 0u);
    EXPECT_EQ(devicesBack[L"MYHOST"].ipaddress, L"MYHOST");
    EXPECT_EQ(devicesBack[L"USB001"].portname, L"USB001");
    EXPECT_EQ(devicesBack[L"USB001"].vendorid, 0x0A2B);
    // The lookups of the plug-in find either case.
    EXPECT_NE(FaxActivationFiles::Find(devicesBack, L"usb001"), devicesBack.end());
    EXPECT_NE(FaxActivationFiles::Find(devicesBack, L"USB001"), devicesBack.end());
    EXPECT_EQ(FaxActivationFiles::Find(devicesBack, L"usb00"), devicesBack.end());
}

TEST(FaxActivationFiles, KeysThatNeedMoreThanAPlainElementName)
{
    // A key already beginning with "_" is its own element name and reads back without the "_"; one no
    // element name can hold still round-trips.
    TavDataFile::TaskMap tasks{{L"_usb", L"1"}, {L"fe80::1%eth0", L"2"}, {L"my host", L"3"}};
    ASSERT_TRUE(TavDataFile::Save(FaxActivationFiles::TaskFilePath(data()), tasks));
    EXPECT_NE(readFile(faxFile("tav.xml")).find("<_usb>1</_usb>"), std::string::npos);
    TavDataFile::TaskMap back;
    ASSERT_TRUE(TavDataFile::Load(FaxActivationFiles::TaskFilePath(data()), back));
    EXPECT_EQ(back, (TavDataFile::TaskMap{{L"usb", L"1"}, {L"fe80::1%eth0", L"2"}, {L"my host", L"3"}}));
    // Keys that differ in case are two entries; a search without case finds the first in key order.
    TavDataFile::TaskMap two{{L"usb001", L"8"}, {L"USB001", L"9"}};
    EXPECT_EQ(FaxActivationFiles::FindNoCase(two, L"usb001")->second, L"9");
    EXPECT_EQ(FaxActivationFiles::FindNoCase(two, L"Usb001")->second, L"9");
}

TEST(FaxActivationFiles, VendorAndProductIdsAndDevicesWithoutIsUsb)
{
    EXPECT_EQ(FaxActivationFiles::WriteHex(0x00AB), L"00ab");
    EXPECT_EQ(FaxActivationFiles::WriteHex(0xFFFF), L"ffff");

    writeFile(faxFile("FaxActivatedDeviceInfo.xml"),
              "<activationlist><device model=\"M\" vid=\"0X1A2B\" pid=\"3c4d\">USB004</device>"
              "<device is_usb=\"yes\" vid=\"12345\">USB005</device></activationlist>");
    FaxDeviceMap devices;
    ASSERT_TRUE(FaxActivationFiles::LoadDevices(FaxActivationFiles::DeviceFilePath(data()), devices));
    EXPECT_EQ(devices[L"USB004"].isusb, 1u);
    EXPECT_EQ(devices[L"USB004"].portname, L"USB004");
    EXPECT_EQ(devices[L"USB004"].vendorid, 0x1A2B); // "X" is no "x": its digit value 0 comes first
    EXPECT_EQ(devices[L"USB005"].isusb, 1u);
    EXPECT_EQ(devices[L"USB005"].vendorid, 0x2345); // cut to 16 bits

    // A missing list is made empty; one that does not load is kept aside before a list is saved in its
    // place, so the other devices' records are not lost.
    std::filesystem::remove(faxFile("pcfaxactivationcred.xml"));
    FaxCredentialMap credentials{{L"x", {}}};
    EXPECT_FALSE(
        FaxActivationFiles::LoadCredentials(FaxActivationFiles::CredentialFilePath(data()), credentials));
    EXPECT_TRUE(credentials.empty());
    EXPECT_TRUE(std::filesystem::exists(faxFile("pcfaxactivationcred.xml")));
    EXPECT_FALSE(std::filesystem::exists(faxFile("pcfaxactivationcred.xml.damaged")));
    writeFile(faxFile("FaxActivatedDeviceInfo.xml"), "<activationlist><device>");
    EXPECT_FALSE(FaxActivationFiles::LoadDevices(FaxActivationFiles::DeviceFilePath(data()), devices));
    devices[L"USB009"].isusb = 1;
    ASSERT_TRUE(FaxActivationFiles::SaveDevices(FaxActivationFiles::DeviceFilePath(data()), devices));
    EXPECT_EQ(readFile(faxFile("FaxActivatedDeviceInfo.xml.damaged")), "<activationlist><device>");
    writeFile(faxFile("pcfaxactivationcred.xml"), "<activationlist><device userid=");
    EXPECT_FALSE(
        FaxActivationFiles::LoadCredentials(FaxActivationFiles::CredentialFilePath(data()), credentials));
    EXPECT_EQ(readFile(faxFile("pcfaxactivationcred.xml.damaged")), "<activationlist><device userid=");
    EXPECT_EQ(readFile(faxFile("pcfaxactivationcred.xml")), "");
}
