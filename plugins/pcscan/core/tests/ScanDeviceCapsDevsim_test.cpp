// The capabilities of a simulated device read through the UI manager's device documents: the main
// application caches the capability document over HTTP or USB, the reader takes its path.
#include "UIManager.h"
#include "common/DeviceData.h"
#include "devsim/device.h"
#include "pcscan/ScanDeviceCaps.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>
#include <plat/text.h>

#include <cstdlib>
#include <memory>

namespace {

// A device serving the full capability document, over HTTP on its own address or over USB.
std::unique_ptr<devsim::Device> startDevice(const devsim::Options& options)
{
    const std::string xml =
        "<device model=\"QVR M5521cdn\"><http>"
        "<path name=\"/QVR/CAP.XML\" file=\"CAP.XML\" type=\"text/xml\"/></http>"
        "<snmp><firmware>V1_2.34</firmware><uptime>100</uptime></snmp>"
        "<usb vendor=\"0x1A2B\" product=\"0x3C4D\" deviceid=\"MFG:QVR;MDL:QVR M5521cdn;\"/>"
        "</device>";
    auto device =
        std::make_unique<devsim::Device>(devsim::parseDescription(xml, QVR_DEVSIM_FIXTURES), options);
    device->start();
    return device;
}

// What the reader took from the full document.
void expectFullDocument(const ScanDeviceCaps& caps)
{
    EXPECT_EQ(caps.GetProductKey(), L"1A2B3C4D");
    EXPECT_TRUE(caps.customSizeSupported_);
    EXPECT_EQ(caps.scanSizeIds_.size(), 5u);
    EXPECT_EQ(caps.GetEnumDefault(CAPS_DARKNESS), L"DARKNESS_NORMAL");
    EXPECT_FALSE(caps.GetDependenciesXml().empty());
}

} // namespace

TEST(ScanDeviceCapsDevsim, NetworkDeviceOverHttp)
{
    qvrtest::LoopbackAddress address;
    devsim::Options o = devsim::Options::at(address.ip());
    o.rawPort = 0;
    o.snmpResponder = true;
    auto device = startDevice(o);
    DeviceData record;
    record.ipaddress = plat::fromUtf8(address.ip());
    record.deviceid = L"MFG:QVR;MDL:QVR M5521cdn;";
    UIManager ui;
    IUIManager* manager = &ui;
    ScanDeviceCaps caps;
    // Nothing cached yet: the path-only request finds no document and reads nothing.
    caps.Load(manager, record);
    EXPECT_TRUE(caps.scanSizeIds_.empty());
    bool renewed = false;
    ASSERT_FALSE(manager->GetDeviceData(record, L"CAP", &renewed, false).empty());
    caps.Load(manager, record);
    expectFullDocument(caps);
    device->stop();
}

TEST(ScanDeviceCapsDevsim, UsbDeviceDocument)
{
    devsim::Options o;
    o.httpPort = 0;
    o.rawPort = 0;
    o.usbSocket = qvrtest::currentHome().tmp() / "devsim.usb";
    auto device = startDevice(o);
    ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    DeviceData record;
    record.isusb = 1;
    record.portname = L"USB001";
    record.vendorid = 0x1A2B;
    record.productid = 0x3C4D;
    record.deviceid = L"MFG:QVR;MDL:QVR M5521cdn;";
    UIManager ui;
    IUIManager* manager = &ui;
    bool renewed = false;
    ASSERT_FALSE(manager->GetDeviceData(record, L"CAP", &renewed, false).empty());
    ScanDeviceCaps caps;
    caps.Load(manager, record);
    expectFullDocument(caps);
    ::unsetenv("QVR_USB_BACKEND");
    device->stop();
}
