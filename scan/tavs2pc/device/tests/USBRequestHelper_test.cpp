// The USB request helper over devsim's scan-to-PC USB side, through the device-manager library.
#include "USBRequestHelper.h"

#include "ProgramFolder.h"

#include <devsim/device.h>
#include <devsim/scan2pc.h>
#include <qvrtest/home.h>
#include <qvrtest/loopback.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <orvellog/orvellog.h>
#include <plat/named.h>

namespace {

const char* kDevice = R"(<device model="QVR M300">
  <usb vendor="0x1A2B" product="0x3C4D" deviceid="MFG:QVR;MDL:QVR M300;CLS:PRINTER;"/>
</device>)";

// A device with its USB side and the backend pointed at it.
struct UsbDevice : ::testing::Test {
    qvrtest::LoopbackAddress addr;
    std::filesystem::path socket = qvrtest::currentHome().tmp() / "s2pc.usb";
    devsim::Device dev{devsim::parseDescription(kDevice, DEVSIM_FIXTURES), Options()};
    std::shared_ptr<devsim::Scan2Pc> s2pc = devsim::Scan2Pc::attach(dev);

    devsim::Options Options()
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = socket;
        return o;
    }
    void SetUp() override
    {
        ::setenv("QVR_USB_BACKEND", ("loopback:" + socket.string()).c_str(), 1);
        s2pc::SetProgramFolder(std::filesystem::path(ORVELDEVM_LIBRARY).parent_path());
        dev.start();
    }
    void TearDown() override
    {
        s2pc::SetProgramFolder({});
        ::unsetenv("QVR_USB_BACKEND");
    }
};

TEST_F(UsbDevice, ApplicationListFrames)
{
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    const std::string list(300, 'L');
    EXPECT_EQ(usb.SendApplicationList(list), 0);
    EXPECT_EQ(s2pc->appList(), list);
    const std::string written = dev.records().usbWritten();
    ASSERT_EQ(written.size(), 308u);
    EXPECT_EQ(written.substr(0, 8), std::string("\x1B\x9A\x00\x01\x00\x00\x01\x2C", 8));
    EXPECT_EQ(usb.SendApplicationList(""), 0);
    EXPECT_EQ(dev.records().usbWritten().substr(308), std::string("\x1B\x9A\x00\x01\x00\x00\x00\x00", 8));
    EXPECT_EQ(s2pc->appListsTaken(), 2);
}

TEST_F(UsbDevice, Selection)
{
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    std::string doc = "kept";
    EXPECT_EQ(usb.getDeviceOption(doc), 0u) << "size 0 before a choice";
    EXPECT_EQ(doc, "");
    EXPECT_EQ(dev.records().usbWritten(),
              std::string("\x1B\x9A\x01\x01\0\0\0\0\x1B\x9A\x02\x01\0\0\0\0", 16));

    s2pc->choose(2, {{"Resolution", "DPI_600"}, {"FileName", std::string(1400, 'n')}});
    const std::string expected = s2pc->selection();
    ASSERT_GT(expected.size(), 1500u);
    EXPECT_EQ(usb.getDeviceOption(doc), expected.size());
    EXPECT_EQ(doc, expected);
}

TEST_F(UsbDevice, WrongDeviceAndNoLibrary)
{
    {
        USBApplicationList usb;
        usb.SetDeviceName("Other model");
        std::string doc;
        EXPECT_EQ(usb.getDeviceOption(doc), 0u);
        EXPECT_EQ(usb.SendApplicationList("x"), -1);
    }
    s2pc::SetProgramFolder(qvrtest::currentHome().tmp() / "empty");
    USBApplicationList none;
    none.SetDeviceName("QVR M300");
    std::string doc;
    EXPECT_EQ(none.getDeviceOption(doc), 0u);
    EXPECT_EQ(none.SendApplicationList("x"), -1);
    EXPECT_EQ(none.WriteData("x", 1), 0u);
    EXPECT_TRUE(dev.records().usbWritten().empty());
}

TEST_F(UsbDevice, PortHeldElsewhere)
{
    // Another user of the port holds its lock past the library's wait: nothing is sent.
    plat::NamedMutex held;
    std::atomic<bool> release{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        ASSERT_EQ(held.create(L"Global\\orveldevm.port.153", true), ERROR_SUCCESS);
        holding = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held.release();
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    orvellog::LogCapture log;
    USBApplicationList usb;
    usb.SetDeviceName("QVR M300");
    EXPECT_EQ(usb.SendApplicationList("list"), -1);
    release = true;
    holder.join();
    EXPECT_TRUE(log.contains("[TavS2PC] DeviceWrite - Port Aquire fail"));
    EXPECT_TRUE(dev.records().usbWritten().empty());
}

} // namespace
