// The USB device classes against a simulated device on the loopback USB backend.
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/USBAlDeviceIO.h"

#include "DeviceTestSupport.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

using namespace Alert;
using alerttest::kGif;
using alerttest::readFile;

namespace {

namespace fs = std::filesystem;

class AlertUsbDevice : public ::testing::Test {
protected:
    // A USB device with the picture (announcing its length, when given) and a 600-byte document.
    void start(const std::string& pictureAttributes)
    {
        fs::path dir = qvrtest::currentHome().tmp() / "usbdevice";
        fs::create_directories(dir);
        std::ofstream(dir / "abc.gif", std::ios::binary) << kGif;
        document = "<sm>" + std::string(591, 'x') + "</sm>";
        std::ofstream(dir / "sm.xml", std::ios::binary) << document;
        std::string xml = "<device model=\"QVR T100\"><usb vendor=\"0x0A5F\" product=\"0x0123\" "
                          "deviceid=\"MFG:Calder;MDL:QVR T100;\">"
                          "<picture file=\"abc.gif\" " +
                          pictureAttributes +
                          "/><chunked code=\"0x0D\" file=\"sm.xml\"/>"
                          "<vendor code=\"0x02\" reply=\"04 00 00 00 32 00 00 00\"/></usb></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / "alert.usb";
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, dir), o);
        device->start();
        ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    }
    void TearDown() override { ::unsetenv("QVR_USB_BACKEND"); }
    static DEV_INFO record()
    {
        DEV_INFO d;
        d.vendorId = L"0A5F";
        d.productId = L"0123";
        d.port = L"USB001";
        d.model = L"QVR T100";
        d.isUSB = 1;
        return d;
    }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
    std::string document;
};

} // namespace

TEST_F(AlertUsbDevice, StatusDocumentAndPicture)
{
    start("");
    USBAlDeviceIO2 io;
    ASSERT_EQ(io.OpenDevice(record()), 0);
    unsigned char status[8] = {};
    ASSERT_EQ(io.GetDevStatus(status), 0);
    EXPECT_EQ(status[0], 0x04);
    EXPECT_EQ(status[4], 0x32);
    fs::path out = qvrtest::currentHome().tmp() / "sm.out";
    ASSERT_EQ(io.GetSMXML(plat::fromUtf8(out.string())), 0);
    EXPECT_EQ(readFile(out), document);
    fs::path picture = qvrtest::currentHome().tmp() / "p.gif";
    EXPECT_EQ(io.GetPrinterImage2(plat::fromUtf8(picture.string())), 0);
    EXPECT_EQ(readFile(picture), kGif);

    // The document manager names the USB device's files by its port.
    QVRDeviceFileMgr files;
    files.Initialize(record());
    std::wstring sm = files.GetDeviceSMFile();
    EXPECT_EQ(sm, QVRDeviceFileMgr::Folder(L"SM") + L"USB001.xml");
    EXPECT_EQ(readFile(plat::toUtf8(sm)), document);
    EXPECT_EQ(files.GetDeviceImageFile(), QVRDeviceFileMgr::Folder(L"IMG_DB") + L"USB001.gif");
}

TEST_F(AlertUsbDevice, OversizedPictureIsRefusedAndNotCached)
{
    start("length=\"100001\"");
    USBAlDeviceIO2 io;
    ASSERT_EQ(io.OpenDevice(record()), 0);
    fs::path picture = qvrtest::currentHome().tmp() / "p.gif";
    std::ofstream(picture) << "";
    EXPECT_EQ(io.GetPrinterImage2(plat::fromUtf8(picture.string())), E_FAIL);
    EXPECT_EQ(fs::file_size(picture), 0u);
    QVRDeviceFileMgr files;
    files.Initialize(record());
    EXPECT_EQ(files.GetDeviceImageFile(), QVRDeviceFileMgr::Folder(L"IMG_DB"));
    EXPECT_FALSE(fs::exists(plat::toUtf8(QVRDeviceFileMgr::Folder(L"IMG_DB") + L"USB001.gif")));
}

TEST_F(AlertUsbDevice, NoDeviceNoFile)
{
    start("");
    DEV_INFO other = record();
    other.productId = L"0999";
    USBAlDeviceIO2 io;
    EXPECT_NE(io.OpenDevice(other), 0);
    unsigned char status[8];
    EXPECT_EQ(io.GetDevStatus(status), kDeviceFailure);
    other.vendorId = L"zz";
    EXPECT_EQ(io.OpenDevice(other), kDeviceFailure);
    QVRDeviceFileMgr files;
    files.Initialize(other);
    EXPECT_EQ(files.GetDeviceSMFile(), QVRDeviceFileMgr::Folder(L"SM"));
    EXPECT_FALSE(fs::exists(plat::toUtf8(QVRDeviceFileMgr::Folder(L"SM") + L"USB001.xml")));
}
