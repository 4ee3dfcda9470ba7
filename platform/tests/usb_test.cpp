// The USB interface without a device: both backends report it cleanly.
#include "plat/usb.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Usb, BackendsReportNoDeviceWhenNoneIsThere)
{
    // No printer with these ids is attached here.
    auto real = plat::makeLibusbDevice();
    EXPECT_EQ(real->open(0x1A2B, 0x3C4D), plat::UsbStatus::NoDevice);
    EXPECT_FALSE(real->isOpen());

    auto loop = plat::makeLoopbackUsbDevice("/nonexistent/devsim.usb");
    EXPECT_EQ(loop->open(0x1A2B, 0x3C4D), plat::UsbStatus::NoDevice);

    for (auto* dev : {real.get(), loop.get()}) {
        char buf[8];
        std::size_t n = 99;
        std::string id;
        EXPECT_EQ(dev->write("x", 1, n, 100), plat::UsbStatus::NotOpen);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(dev->read(buf, sizeof buf, n, 100), plat::UsbStatus::NotOpen);
        EXPECT_EQ(dev->deviceId(id), plat::UsbStatus::NotOpen);
        EXPECT_EQ(dev->vendorRequest({0x02, 0, 0}, buf, sizeof buf, n), plat::UsbStatus::NotOpen);
        dev->close(); // harmless
    }
    EXPECT_STREQ(plat::usbStatusText(plat::UsbStatus::NoDevice), "no device");
}

TEST(Usb, TheEnvironmentChoosesTheBackend)
{
    setenv("QVR_USB_BACKEND", "loopback:/nonexistent/devsim.usb", 1);
    auto dev = plat::makeUsbDevice();
    unsetenv("QVR_USB_BACKEND");
    EXPECT_EQ(dev->open(1, 2), plat::UsbStatus::NoDevice);
    EXPECT_NE(plat::makeUsbDevice(), nullptr);
}

} // namespace
