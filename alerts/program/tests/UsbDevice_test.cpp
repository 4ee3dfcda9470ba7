// The USB device classes against a simulated device on the loopback USB backend.
#include "alertcore/CQVRPrinterImage.h"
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
    void start(const std::string& pictureAttributes, const std::string& deviceId = "MFG:Calder;MDL:QVR T100;")
    {
        fs::path dir = qvrtest::currentHome().tmp() / "usbdevice";
        fs::create_directories(dir);
        std::ofstream(dir / "abc.gif", std::ios::binary) << kGif;
        document = "<sm>" + std::string(591, 'x') + "</sm>";
        std::ofstream(dir / "sm.xml", std::ios::binary) << document;
        std::string xml = "<device model=\"QVR T100\"><usb vendor=\"0x0A5F\" product=\"0x0123\" "
                          "deviceid=\"" +
                          deviceId +
                          "\">"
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
        d.auxText1 = L"0A5F";
        d.auxText0 = L"0123";
        d.portName = L"USB001";
        d.modelName = L"QVR T100";
        d.connectionType = 1;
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
    other.auxText0 = L"0999";
    USBAlDeviceIO2 io;
    EXPECT_NE(io.OpenDevice(other), 0);
    unsigned char status[8];
    EXPECT_EQ(io.GetDevStatus(status), kDeviceFailure);
    other.auxText1 = L"zz";
    EXPECT_EQ(io.OpenDevice(other), kDeviceFailure);
    QVRDeviceFileMgr files;
    files.Initialize(other);
    EXPECT_EQ(files.GetDeviceSMFile(), QVRDeviceFileMgr::Folder(L"SM"));
    EXPECT_FALSE(fs::exists(plat::toUtf8(QVRDeviceFileMgr::Folder(L"SM") + L"USB001.xml")));
}

TEST_F(AlertUsbDevice, DeviceIdsAndTheModelsPicture)
{
    start("", "MFG:Calder;MDL:QVR T100;EXT:1;");
    device->setUsbVendorReply(0xE0, 0x0100, std::string("EXTID:calder-x1\0junk", 20));
    USBAlDeviceIO2 io;
    std::wstring id;
    EXPECT_EQ(io.GetDeviceID(id), kNoDevice);
    EXPECT_EQ(io.GetDeviceExtID(id), kNoDevice);
    ASSERT_EQ(io.OpenDevice(record()), 0);
    EXPECT_EQ(io.GetDeviceID(id), 0);
    EXPECT_EQ(id, L"MFG:Calder;MDL:QVR T100;EXT:1;");
    std::wstring ext;
    EXPECT_EQ(io.GetDeviceExtID(ext), 0);
    EXPECT_EQ(ext, L"EXTID:calder-x1");

    // The model's picture is fetched once into IMG_DB under the model's name.
    std::wstring path;
    EXPECT_EQ(CQVRPrinterImage::GetPrinterImage(record(), path), 1);
    EXPECT_EQ(path, QVRDeviceFileMgr::Folder(L"IMG_DB") + L"QVR T100.gif");
    EXPECT_EQ(readFile(plat::toUtf8(path)), kGif);
    DEV_INFO unknown = record();
    unknown.modelName = L"../QVR T100";
    EXPECT_EQ(CQVRPrinterImage::GetPrinterImage(unknown, path), 1);
    EXPECT_EQ(path, QVRDeviceFileMgr::Folder(L"UIScripts") + L"IMG_DB/default.gif");
}

TEST_F(AlertUsbDevice, NoExtendedIdWithoutItsMark)
{
    start("");
    device->setUsbVendorReply(0xE0, 0x0100, std::string("EXTID:never"));
    USBAlDeviceIO2 io;
    ASSERT_EQ(io.OpenDevice(record()), 0);
    std::wstring ext = L"kept";
    EXPECT_EQ(io.GetDeviceExtID(ext), 0);
    EXPECT_EQ(ext, L"kept");
}
