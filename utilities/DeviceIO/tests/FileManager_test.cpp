// The device file manager's picture and status-monitor document against devsim's web server and
// SNMP responder, and its USB side; the picture front CQVRPrinterImage.
#include "DeviceIO/CQVRPrinterImage.h"
#include "DeviceIO/QVRDeviceFileMgr.h"

#include "NetworkDevice_fixture.h"
#include "UsbDevice_fixture.h"

#include "common/FileUtil.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "pwrnap/control.h"

#include <fstream>

using namespace Alert::DevIO;

namespace {

namespace fs = std::filesystem;

// The user's data folder's subfolder.
fs::path dataFolder(const char* name)
{
    return fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / name;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names of the files in a folder.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

const std::string kDocument = "<StatusMonitorInfo><Status/></StatusMonitorInfo>";

class FileManagerNetwork : public devio_test::NetworkDevice {
protected:
    void startDevice()
    {
        std::ofstream(qvrtest::currentHome().tmp() / "t100.gif", std::ios::binary)
            << "GIF89a picture of a T100";
        start("<value oid=\"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9.1\" type=\"string\" value=\"t100.gif\"/>",
              "<path name=\"/images/t100.gif\" file=\"../t100.gif\"/>"
              "<path name=\"/Glintpad/sm.xml\"><answer status=\"200\" body=\"" +
                  std::string("&lt;StatusMonitorInfo&gt;&lt;Status/&gt;&lt;/StatusMonitorInfo&gt;") +
                  "\"/></path>",
              true);
        device->snmpResponder()->setUpTime(360000); // an hour
    }
    QVRDeviceFileMgr manager()
    {
        QVRDeviceFileMgr m;
        DEV_INFO info = record();
        info.modelName = L"Calder QX 10 Series";
        info.preferredModelName.clear();
        m.Initialize(info);
        return m;
    }
};

class FileManagerUsb : public devio_test::UsbDevice {};

} // namespace

TEST_F(FileManagerNetwork, PictureFetchedOnceThenCached)
{
    startDevice();
    QVRDeviceFileMgr files = manager();
    const fs::path expected = dataFolder("IMG_DB") / (address.ip() + ".gif");
    EXPECT_EQ(plat::toUtf8(files.GetDeviceImageFile()), expected.string());
    EXPECT_EQ(readFile(expected), "GIF89a picture of a T100");
    EXPECT_EQ(plat::toUtf8(files.GetDeviceImageFile()), expected.string());
    EXPECT_EQ(device->records().httpTo("/images/t100.gif").size(), 1u);

    // A longer id is another device's: 10.0.0.1 does not take 10.0.0.12's picture.
    std::ofstream(dataFolder("IMG_DB") / "10.0.0.12.gif") << std::string(40, 'x');
    std::ofstream(dataFolder("IMG_DB") / "fe80__1.png") << std::string(40, 'y');
    for (const auto& [address, wanted] : {std::pair<std::wstring, std::string>{L"10.0.0.1", "default"},
                                          {L"fe80::1%4", "fe80__1.png"},
                                          {L"10.0.0.12", "10.0.0.12.gif"}}) {
        QVRDeviceFileMgr other;
        DEV_INFO info;
        info.ipAddress = address;
        info.connectionType = 0;
        other.Initialize(info);
        const std::string path = plat::toUtf8(other.GetDeviceImageFile());
        if (wanted == "default")
            EXPECT_EQ(path, (dataFolder("UIScripts") / "IMG_DB" / "default.gif").string());
        else
            EXPECT_EQ(path, (dataFolder("IMG_DB") / wanted).string());
    }

    // The picture front ignores its number.
    CQVRPrinterImage image;
    std::wstring first, second;
    EXPECT_EQ(image.GetPrinterImage(0, record(), first), 1);
    EXPECT_EQ(image.GetPrinterImage(42, record(), second), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(plat::toUtf8(first), expected.string());
}

TEST(FileManager, UnreachableDeviceGivesTheDefaultPictureAndLeavesNothing)
{
    qvrtest::LoopbackAddress nobody;
    DEV_INFO info;
    info.ipAddress = plat::fromUtf8(nobody.ip());
    info.readCommunity = L"public";
    info.connectionType = 0;
    QVRDeviceFileMgr files;
    files.Initialize(info);
    EXPECT_EQ(plat::toUtf8(files.GetDeviceImageFile()),
              (dataFolder("UIScripts") / "IMG_DB" / "default.gif").string());
    EXPECT_TRUE(filesIn(dataFolder("IMG_DB")).empty());
    EXPECT_EQ(files.GetDeviceSMFile(), L"");
    EXPECT_TRUE(filesIn(dataFolder("SM")).empty());
}

TEST_F(FileManagerNetwork, DocumentFollowsTheDevicesStart)
{
    startDevice();
    QVRDeviceFileMgr files = manager();
    const std::wstring first = files.GetDeviceSMFile();
    ASSERT_FALSE(first.empty());
    const std::string name = fs::path(plat::toUtf8(first)).filename().string();
    EXPECT_EQ(name.rfind("QX 10_" + address.ip() + "_", 0), 0u) << name;
    EXPECT_EQ(readFile(plat::toUtf8(first)), kDocument);
    // Asked again a little later: the same start, the same copy.
    EXPECT_EQ(files.GetDeviceSMFile(), first);
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), 1u);
    // The device restarted: a new copy under the new start, the old one gone.
    device->snmpResponder()->setUpTime(100);
    const std::wstring second = files.GetDeviceSMFile();
    EXPECT_NE(second, first);
    EXPECT_EQ(device->records().httpTo("/Glintpad/sm.xml").size(), 2u);
    EXPECT_EQ(filesIn(dataFolder("SM")).size(), 1u);
    // The device stops answering: its copy stays in use.
    device->snmpResponder()->dropNext(1000);
    EXPECT_EQ(files.GetDeviceSMFile(), second);
}

TEST_F(FileManagerNetwork, FailedDocumentFetchLeavesNothing)
{
    start("", "<path name=\"/Glintpad/sm.xml\"><answer status=\"404\" body=\"missing\"/></path>", true);
    QVRDeviceFileMgr files = manager();
    EXPECT_EQ(files.GetDeviceSMFile(), L"");
    EXPECT_TRUE(filesIn(dataFolder("SM")).empty());
}

TEST_F(FileManagerUsb, DocumentAsksTheFirmwareEveryTimeAndWakesTheDeviceOnce)
{
    devsim::Description d = description();
    d.usb.vendor[0x56u << 16] = "ABC_V1.23 2012";
    d.usb.chunked[0x0D].bytes = kDocument;
    start(d);
    pwrnaptest::PowerSaveState state;
    state.sleepUsb("USB001");
    QVRDeviceFileMgr files;
    DEV_INFO info = record();
    files.Initialize(info);
    const std::wstring first = files.GetDeviceSMFile();
    ASSERT_FALSE(first.empty());
    const std::string name = fs::path(plat::toUtf8(first)).filename().string();
    EXPECT_EQ(name.rfind("QX 10_USB001_V1.23^", 0), 0u) << name;
    EXPECT_EQ(readFile(plat::toUtf8(first)), kDocument);
    std::size_t wakes = 0;
    for (const auto& c : state.calls())
        wakes += c.entry == "WakeUpAndWait_USB";
    EXPECT_EQ(wakes, 1u);
    EXPECT_FALSE(state.usbAsleep("USB001"));

    auto firmwareAsks = [&] {
        std::size_t n = 0;
        for (const std::string& r : vendorRequests())
            n += r[0] == 'V';
        return n;
    };
    EXPECT_EQ(files.GetDeviceSMFile(), first);
    EXPECT_EQ(firmwareAsks(), 2u);
    // New firmware: a new copy, the old one gone.
    device->setUsbVendorReply(0x56, 0, std::string("ABC_V2.0"));
    const std::wstring second = files.GetDeviceSMFile();
    EXPECT_NE(second, first);
    EXPECT_NE(plat::toUtf8(second).find("_V2.0^"), std::string::npos);
    EXPECT_EQ(filesIn(dataFolder("SM")).size(), 1u);
}

TEST_F(FileManagerUsb, FailedPictureLeavesNoFile)
{
    devsim::Description d = description();
    d.usb.picture = "GIF89a";
    d.usb.pictureLength = 600; // announced, never sent whole
    start(d);
    QVRDeviceFileMgr files;
    DEV_INFO info = record();
    files.Initialize(info);
    EXPECT_EQ(plat::toUtf8(files.GetDeviceImageFile()),
              (dataFolder("UIScripts") / "IMG_DB" / "default.gif").string());
    EXPECT_TRUE(filesIn(dataFolder("IMG_DB")).empty());
}
