// The framework device, the device-manager port and the USB device information against the
// simulated device.
#include "usb_fixture.h"

#include "deviceio/QVRDMDevPort.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/SDevice.h"
#include "deviceio/UsbPrintPort.h"

#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/child.h"
#include "qvrtest/fakeclock.h"

#include <chrono>

#include <thread>

namespace {

using devsim::fromHex;
using K = devsim::UsbRecord::Kind;
using QVR::DeviceIO::QVRDMDevPort;
using QVR::DeviceIO::QVRUSBDevInfo;
using usbtest::kProduct;
using usbtest::kVendor;

// A port for the description, opened as asked.
QVRDMDevPort* portFor(QVRUSBDevInfo& info)
{
    return static_cast<QVRDMDevPort*>(info.CreatePort());
}

TEST(UsbFramework, DeviceOpensByIdsAndMovesWholeBuffers)
{
    auto d = usbtest::description();
    d.usb.documents[0xF5].bytes = std::string(70000, 'q');
    usbtest::SimulatedUsb sim(d);
    VeltorFramework::Common::SDevice dev;
    VeltorFramework::Common::DM::SDMDeviceInfo other(kVendor, 0x0001, L"", 0, L"x", 0);
    EXPECT_EQ(dev.open(other), VeltorFramework::Common::SDevice::kNoDevice);
    EXPECT_FALSE(dev.isOpened());

    VeltorFramework::Common::DM::SDMDeviceInfo info(kVendor, kProduct, L"", 0, L"x", 0);
    dev.setWholeTimeout(2200);
    dev.setWriteCommandTimeout(1000);
    ASSERT_EQ(dev.open(info), 0);
    const std::string ask = fromHex("1B 24 F5 01 00 00 00 00 00 00");
    std::uint32_t n = 0;
    ASSERT_EQ(dev.write(ask.data(), 10, n, true), 0);
    EXPECT_EQ(n, 10u);
    std::string doc(70010, '\0');
    ASSERT_EQ(dev.read(doc.data(), 70010, n, true), 0); // what came before the time-out
    EXPECT_EQ(n, 70000u);
    EXPECT_EQ(dev.read(doc.data(), 10, n, true), VeltorFramework::Common::SDevice::kTimeout);
    EXPECT_TRUE(dev.close());
    EXPECT_EQ(dev.write(ask.data(), 10, n, true), VeltorFramework::Common::SDevice::kNotOpen);

    auto t = sim.records(K::Timeouts);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().whole, 2200u);
    EXPECT_EQ(t.back().write, 1000u);
}

TEST(UsbDevInfo, IdentificationReadAtConstruction)
{
    struct Case {
        std::optional<std::string> deviceId;
        std::wstring expected;
    };
    const Case cases[] = {
        {std::string("MFG:QVR;MDL:QVR T100;"), L"MFG:QVR;MDL:QVR T100;"},
        {std::string("\0MFG:QVR;", 9), L"*MFG:QVR;"}, // a leading zero byte shows as "*"
        {std::string(), L""},                         // nothing read: empty, not an error
        {std::nullopt, L""},                          // every control code fails
    };
    for (const auto& c : cases) {
        auto d = usbtest::description();
        d.usb.deviceId = c.deviceId;
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        EXPECT_EQ(info.GetDeviceId(), c.expected);
        EXPECT_FALSE(info.HasPortOpenError());
        // The port was given back: the device was closed and another user can acquire it.
        EXPECT_EQ(sim.records(K::Open).size(), sim.records(K::Close).size());
    }
}

TEST(UsbDevInfo, AbsentDeviceOrLibraryGivesPortOpenError)
{
    usbtest::SimulatedUsb sim(usbtest::description());
    QVRUSBDevInfo absent(kVendor, 0x0BAD, L"QVR T100");
    EXPECT_TRUE(absent.HasPortOpenError());
    EXPECT_EQ(absent.GetDeviceId(), L"");

    QVRUSBDevInfo plain;
    EXPECT_EQ(plain.GetDeviceId(), L" ");
    EXPECT_FALSE(plain.HasPortOpenError());
}

TEST(UsbDevPort, OpenWithoutAcquisitionIsNotOpenForTransfers)
{
    usbtest::SimulatedUsb sim(usbtest::description());
    QVRUSBDevInfo info(VeltorFramework::Common::DM::SDMDeviceInfo(kVendor, kProduct, L"", 0, L"QVR T100", 0));
    QVRDMDevPort* port = portFor(info);
    std::uint32_t n = 0;
    char buf[4] = {};
    EXPECT_EQ(port->write("ab", 2, n, 1000), QVRDMDevPort::kMisuse); // not open: no traffic
    EXPECT_EQ(port->open(false), QVRDMDevPort::kOk);                 // opened, but the port is not acquired
    EXPECT_FALSE(port->isOpened());
    EXPECT_EQ(port->read(buf, 4, n, 1000), QVRDMDevPort::kMisuse);
    EXPECT_TRUE(sim.records(K::Write).empty());
    EXPECT_EQ(sim.records(K::Open).size(), 1u); // the device did open

    EXPECT_EQ(port->open(true), QVRDMDevPort::kOk);
    EXPECT_TRUE(port->isOpened());
    const std::string ask = fromHex("1B 23 00 00 00 04 41 4C 4C 3F");
    EXPECT_EQ(port->write(ask.data(), 10, n, 3000), QVRDMDevPort::kOk);
    EXPECT_EQ(port->write(ask.data(), 10, n, 3000), QVRDMDevPort::kOk);
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(port->requestOnEndpointZero(0, 0, 0, 0, nullptr, 0, n, 0), 1);
    EXPECT_TRUE(port->releasePort());
    auto writes = sim.records(K::Write);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].timeoutMs, 3000u); // the port's time-out reaches the device
    EXPECT_EQ(sim.records(K::Close).size(), 1u);
}

TEST(UsbDevPort, ReleaseGivesUpWhenThePortCannotBeReleased)
{
    usbtest::SimulatedUsb sim(usbtest::description());
    qvrtest::ScopedFakeClock clock;
    QVRUSBDevInfo info(VeltorFramework::Common::DM::SDMDeviceInfo(kVendor, kProduct, L"", 0, L"QVR T100", 0));
    QVRDMDevPort* port = portFor(info);
    // Acquired on another thread, the port lock cannot be given back from this one.
    std::thread([&] { EXPECT_EQ(port->open(true), QVRDMDevPort::kOk); }).join();
    EXPECT_TRUE(port->releasePort());
    auto sleeps = clock->sleeps();
    EXPECT_GE(sleeps.size(), std::size_t(QVRDMDevPort::kMaxCloseAttempts - 1));
    EXPECT_LE(sleeps.size(), std::size_t(2 * QVRDMDevPort::kMaxCloseAttempts));
    for (auto ms : sleeps)
        EXPECT_EQ(ms, 500u);
}

// The child side: holds the USB port of the parent's device until it is killed.
TEST(UsbDevPortChild, DISABLED_Holder)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    QVRUSBDevInfo info(VeltorFramework::Common::DM::SDMDeviceInfo(kVendor, kProduct, L"", 0, L"QVR T100", 0));
    QVRDMDevPort* port = portFor(info);
    ASSERT_EQ(port->open(true), QVRDMDevPort::kOk);
    qvrtest::childSay("holding");
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

TEST(UsbDevPort, AcquisitionExcludesOtherProcesses)
{
    usbtest::SimulatedUsb sim(usbtest::description("MFG:QVR;"));
    qvrtest::Child holder;
    ASSERT_TRUE(holder.startSelf(
        "UsbDevPortChild.DISABLED_Holder",
        {{"QVR_CHILD_ROLE", "holder"}, {"QVR_USB_BACKEND", std::getenv("QVR_USB_BACKEND")}}));
    ASSERT_TRUE(holder.waitForOutput("holding", 20000)) << holder.output();
    sim.clear();
    {
        qvrtest::ScopedFakeClock clock; // the wait for the port passes at once
        QVRUSBDevInfo busy(kVendor, kProduct, L"QVR T100");
        EXPECT_TRUE(busy.HasPortOpenError());
    }
    EXPECT_TRUE(sim.records(K::Open).empty()); // the device was not opened without the port
    holder.kill();
    QVRUSBDevInfo after(kVendor, kProduct, L"QVR T100"); // the holder's port was abandoned
    EXPECT_FALSE(after.HasPortOpenError());
    EXPECT_EQ(after.GetDeviceId(), L"MFG:QVR;");
}

TEST(UsbDevPort, TraceLinesNameTheDevice)
{
    usbtest::SimulatedUsb sim(usbtest::description("MFG:QVR;"));
    QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
    plat::TraceCapture capture;
    QVRDMDevPort* port = portFor(info);
    ASSERT_EQ(port->open(), QVRDMDevPort::kOk);
    port->releasePort();
    EXPECT_TRUE(capture.contains("]:[QVRDM]:[Constructor]"));
    EXPECT_TRUE(capture.contains("]:[QVRDM]:[open]: deviceid:MFG:QVR;, res:0"));
    EXPECT_TRUE(
        capture.contains("]:[QVRDM]:[open(bAquirePort)]:[Attempt Open]: deviceid:MFG:QVR;, m_bAcquired:1, "
                         "bAquirePort:1, m_bOpened:0, strModelName:QVR T100"));
    EXPECT_TRUE(capture.contains("]:[QVRDM]:[releasePort]: deviceid:MFG:QVR;, m_bAcquired:0, m_bOpened:0, "
                                 "FinalAttempt:1"));
    EXPECT_TRUE(capture.contains("]:[QVRDM]:[Destructor]"));
    EXPECT_EQ(capture.lines().front().rfind("[T", 0), 0u);
}

TEST(UsbPrintPortTest, OpenCommandAndClose)
{
    auto d = usbtest::description();
    d.usb.vendor[0x02u << 16] = fromHex("01 02 03 04 05 06 07 08");
    usbtest::SimulatedUsb sim(d);
    UsbPrintPort port;
    EXPECT_EQ(port.Close(), UsbPrintPort::kNoHandle); // never opened: nothing to do
    char reply[255] = {};
    std::uint32_t got = 0;
    const std::uint8_t req[3] = {0x02, 0, 0};
    EXPECT_EQ(port.VendorGet(req, 3, reply, sizeof reply, &got), UsbPrintPort::kNoHandle);
    DeviceData rec;
    rec.vendorid = kVendor;
    rec.productid = 0x0BAD;
    EXPECT_EQ(port.Open(rec), UsbPrintPort::kNoInterface);
    rec.productid = kProduct;
    rec.portname = L"USB001";
    ASSERT_EQ(port.Open(rec), UsbPrintPort::kOk);
    EXPECT_EQ(port.VendorGet(req, 3, reply, sizeof reply, &got), UsbPrintPort::kOk);
    EXPECT_EQ(std::string(reply, got), fromHex("01 02 03 04 05 06 07 08"));
    const std::uint8_t unknown[3] = {0x77, 0, 0};
    EXPECT_EQ(port.VendorGet(unknown, 3, reply, sizeof reply, &got), UsbPrintPort::kCallFailed);
    EXPECT_EQ(port.Close(), UsbPrintPort::kOk);
    EXPECT_EQ(port.Close(), UsbPrintPort::kNoHandle);
}

} // namespace
