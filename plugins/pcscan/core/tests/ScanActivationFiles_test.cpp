// The activation's per-user files: their exact layout, the protected PIN, defaults of missing
// attributes, and missing and damaged files.
#include "pcscan_fixture.h"

#include "common/FileUtil.h"
#include "pcscan/ScanActivationFiles.h"

#include <gtest/gtest.h>
#include <plat/secret.h>

#include <filesystem>

using namespace pcscantest;
namespace fs = std::filesystem;

namespace {

// Writes a file whole.
void writeFile(const std::wstring& path, const std::string& text)
{
    fs::create_directories(fs::path(plat::toUtf8(path)).parent_path());
    std::ofstream(plat::toUtf8(path), std::ios::binary) << text;
}

} // namespace

TEST(ScanActivationFiles, CredentialsRoundTripWithTheProtectedPin)
{
    const std::wstring path = ScanActivationFiles::CredentialFilePath(FileUtil::GetAllUsersFolder());
    EXPECT_EQ(fs::path(plat::toUtf8(path)).filename(), "pcscanactivationcred.xml");
    ActivationCredentialMap map;
    map[L"192.168.0.10"] = {L"u1 & <me>", L"1&<\"2", L"5", L"AB12"};
    map[L"USB001"] = {L"u2", L"", L"", L""};
    ASSERT_TRUE(ScanActivationFiles::SaveCredentials(path, map));
    const std::string written = readFile(plat::toUtf8(path));
    EXPECT_EQ(written.find("1&amp;&lt;&quot;2"), std::string::npos) << "the PIN is never in the clear";
    MsXmlWrapper doc(path, true);
    std::wstring pin, text;
    doc.SelectAttribute(L"/activationlist/device[1]", L"password", pin);
    EXPECT_TRUE(plat::isProtectedSecret(pin));
    doc.SelectText(L"/activationlist/device[1]", text);
    EXPECT_EQ(text, L"192.168.0.10");
    XmlAttributeMap attrs;
    MsXmlWrapper::GetAttributes(doc.SelectFirst(L"/activationlist/device[1]"), attrs);
    EXPECT_EQ(attrs.size(), 4u);

    ActivationCredentialMap back{{L"stale", {}}};
    ASSERT_TRUE(ScanActivationFiles::LoadCredentials(path, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[L"192.168.0.10"].userid, L"u1 & <me>");
    EXPECT_EQ(back[L"192.168.0.10"].password, L"1&<\"2");
    EXPECT_EQ(back[L"192.168.0.10"].instanceid, L"5");
    EXPECT_EQ(back[L"192.168.0.10"].uniqueid, L"AB12");

    // An older file: a plain PIN is used as it is; a later element of the same device wins.
    writeFile(path,
              "<activationlist><device userid=\"a\" password=\"1111\">10.0.0.1</device>"
              "<device userid=\"b\" password=\"2222\" uniqueid=\"U\">10.0.0.1</device></activationlist>");
    ASSERT_TRUE(ScanActivationFiles::LoadCredentials(path, back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[L"10.0.0.1"].userid, L"b");
    EXPECT_EQ(back[L"10.0.0.1"].password, L"2222");
    EXPECT_EQ(back[L"10.0.0.1"].instanceid, L"");
}

TEST(ScanActivationFiles, ActivatedDevicesExactlyAndTheirDefaults)
{
    const std::wstring path = ScanActivationFiles::ActivatedDeviceFilePath(FileUtil::GetAllUsersFolder());
    ActivationRecordMap map;
    ScanActivationRecord usb;
    usb.usb = true;
    usb.portorip = L"usb001";
    usb.model = L"QVR \"M\" & co";
    usb.vid = L"1a2b";
    usb.pid = L"3c4d";
    usb.isDeviceLCD = false;
    map[L"usb001"] = usb;
    ScanActivationRecord net;
    net.autoauth = true;
    net.portorip = L"scanner.example";
    map[L"scanner.example"] = net;
    ASSERT_TRUE(ScanActivationFiles::SaveActivatedDevices(path, map, true));
    EXPECT_EQ(readFile(plat::toUtf8(path)),
              "<activationlist isupdate=\"1\">\r\n<device is_autoauthenticate=\"1\" "
              "is_usb=\"0\" nonelcd=\"0\" model=\"\" vid=\"\" pid=\"\">SCANNER.EXAMPLE</device><device "
              "is_autoauthenticate=\"0\" is_usb=\"1\" nonelcd=\"1\" model=\"QVR &quot;M&quot; &amp; co\" "
              "vid=\"1a2b\" pid=\"3c4d\">USB001</device>\r\n</activationlist>");

    ActivationRecordMap back;
    ASSERT_TRUE(ScanActivationFiles::LoadActivatedDevices(path, back));
    ASSERT_EQ(back.count(L"USB001"), 1u) << "a key written usb001 comes back as USB001";
    EXPECT_TRUE(back[L"USB001"].usb);
    EXPECT_FALSE(back[L"USB001"].isDeviceLCD);
    EXPECT_EQ(back[L"USB001"].model, L"QVR \"M\" & co");
    EXPECT_EQ(back[L"USB001"].deviceid, L"");
    EXPECT_TRUE(back[L"SCANNER.EXAMPLE"].autoauth);

    // Missing attributes: a USB device with a display that does not authenticate by itself.
    writeFile(path, "<activationlist><device>10.0.0.1</device></activationlist>");
    ASSERT_TRUE(ScanActivationFiles::LoadActivatedDevices(path, back));
    const ScanActivationRecord& bare = back[L"10.0.0.1"];
    EXPECT_TRUE(bare.usb);
    EXPECT_TRUE(bare.isDeviceLCD);
    EXPECT_FALSE(bare.autoauth);
    ASSERT_TRUE(ScanActivationFiles::SaveActivatedDevices(path, back, false));
    EXPECT_NE(readFile(plat::toUtf8(path)).find("isupdate=\"0\""), std::string::npos);
}

TEST(ScanActivationFiles, MissingFilesAreMadeAndDamagedOnesKept)
{
    const std::wstring folder = FileUtil::GetAllUsersFolder() + L"/fresh";
    const std::wstring path = ScanActivationFiles::CredentialFilePath(folder);
    ActivationCredentialMap map{{L"stale", {}}};
    EXPECT_FALSE(ScanActivationFiles::LoadCredentials(path, map));
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(fs::is_regular_file(plat::toUtf8(path)));
    EXPECT_EQ(fs::file_size(plat::toUtf8(path)), 0u);

    // A damaged list is kept aside before anything is written in its place, for both lists.
    const std::wstring damaged = ScanActivationFiles::ActivatedDeviceFilePath(folder);
    writeFile(damaged, "<activationlist><device>");
    ActivationRecordMap records;
    EXPECT_FALSE(ScanActivationFiles::LoadActivatedDevices(damaged, records));
    ScanActivationRecord one;
    one.portorip = L"10.0.0.9";
    records[one.portorip] = one;
    ASSERT_TRUE(ScanActivationFiles::SaveActivatedDevices(damaged, records, false));
    EXPECT_EQ(readFile(plat::toUtf8(damaged) + ".damaged"), "<activationlist><device>");

    writeFile(path, "<activationlist><device userid=\"a\" password=\"1");
    EXPECT_FALSE(ScanActivationFiles::LoadCredentials(path, map));
    EXPECT_EQ(fs::file_size(plat::toUtf8(path)), 0u);
    EXPECT_EQ(readFile(plat::toUtf8(path) + ".damaged"), "<activationlist><device userid=\"a\" password=\"1");
    writeFile(path, "again");
    EXPECT_FALSE(ScanActivationFiles::LoadCredentials(path, map));
    EXPECT_EQ(readFile(plat::toUtf8(path) + ".damaged-2"), "again") << "an earlier one is not replaced";
    EXPECT_FALSE(ScanActivationFiles::LoadCredentials(path, map));
    EXPECT_FALSE(fs::exists(plat::toUtf8(path) + ".damaged-3")) << "the empty list made is no damage";
}

TEST(ScanActivationFiles, RecordOfTheSelectedDevice)
{
    TestUIManager ui;
    freshManager(ui, "flatbed.xml");
    DeviceData d;
    d.isusb = 1;
    d.portname = L"USB002";
    d.modelname = L"QVR F110";
    d.productid = 0x3456;
    d.vendorid = 0xA1B;
    d.deviceid = L"\"MFG:QVR;MDL:QVR F110;\"  ";
    ScanActivationRecord r;
    r.autoauth = true;
    EXPECT_TRUE(ScanActivationFiles::FillScanActivationRecord(d, r));
    EXPECT_EQ(r.portorip, L"USB002");
    EXPECT_EQ(r.model, L"QVR F110");
    EXPECT_EQ(r.pid, L"3456");
    EXPECT_EQ(r.vid, L"0a1b");
    EXPECT_EQ(r.deviceid, L"MFG:QVR;MDL:QVR F110;");
    EXPECT_FALSE(r.isDeviceLCD) << "the panel of the device loaded";
    EXPECT_TRUE(r.autoauth) << "left as it was";
    d.isusb = 0;
    d.ipaddress = L"10.0.0.3";
    d.hostname = L"host";
    d.modelname = L"other";
    ScanActivationFiles::FillScanActivationRecord(d, r);
    EXPECT_EQ(r.portorip, L"10.0.0.3");
    EXPECT_EQ(r.model, L"QVR F110") << "a network device's model is left";
    ScanProfileMgr::DestroyInstance();
}
