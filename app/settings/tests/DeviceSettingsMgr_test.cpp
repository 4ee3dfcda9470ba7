// The settings manager fetches the selected device's configuration document from the simulated
// device, over the network and over USB.
#include "settings/DeviceSettingsMgr.h"

#include "UIManager.h"
#include "devsim/device.h"
#include "qvrtest/loopback.h"
#include "usb_fixture.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using QVR::DevSett::DeviceSettingsMgr;

namespace {

const std::string kDocument = "<?xml version=\"1.0\"?><root><XMLVersion>3</XMLVersion><QVRInfo/></root>";

} // namespace

TEST(DeviceSettingsMgr, FetchesTheNetworkDevicesDocument)
{
    qvrtest::LoopbackAddress address;
    fs::path served = qvrtest::currentHome().root() / "served";
    fs::create_directories(served);
    std::ofstream(served / "QVR.XML") << kDocument;
    devsim::Options o = devsim::Options::at(address.ip());
    o.rawPort = 0;
    devsim::Device device(
        devsim::parseDescription("<device model=\"QVR T1\"><http><path name=\"/QVR/QVR.XML\" "
                                 "file=\"QVR.XML\" type=\"text/xml\"/></http></device>",
                                 served),
        o);
    device.start();
    DeviceData selected;
    selected.uniqueid = 3;
    selected.ipaddress = plat::fromUtf8(address.ip());
    UIManager::Instance()->SetSelectedDevice(selected);
    std::wstring text = L"old";
    DeviceSettingsMgr::Instance()->FetchDeviceDocument(text);
    EXPECT_EQ(text, plat::fromUtf8(kDocument));
    device.stop();
    DeviceSettingsMgr::Instance()->FetchDeviceDocument(text);
    EXPECT_EQ(text, L"");
    UIManager::Instance()->ClearSelectedDevice();
    text = L"old";
    DeviceSettingsMgr::Instance()->FetchDeviceDocument(text);
    EXPECT_EQ(text, L"");
    DeviceSettingsMgr::DestroyInstance();
}

TEST(DeviceSettingsMgr, FetchesTheUsbDevicesDocument)
{
    devsim::Description d = usbtest::description();
    d.usb.documents[0xF5].bytes = kDocument;
    usbtest::SimulatedUsb sim(std::move(d));
    DeviceData selected;
    selected.uniqueid = 4;
    selected.isusb = 1;
    selected.portname = L"USB001";
    selected.vendorid = usbtest::kVendor;
    selected.productid = usbtest::kProduct;
    selected.modelname = L"QVR T100";
    UIManager::Instance()->SetSelectedDevice(selected);
    std::wstring text;
    DeviceSettingsMgr::Instance()->FetchDeviceDocument(text);
    EXPECT_EQ(text, plat::fromUtf8(kDocument));
    UIManager::Instance()->ClearSelectedDevice();
    DeviceSettingsMgr::DestroyInstance();
}
