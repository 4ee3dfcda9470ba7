// The device-manager port: its calls of the device-manager library (time-outs handed on only when
// they change, a device that does not open after the port was acquired, a library that is missing
// or lacks a function), and the installed modules over the stand-in library and the USB port module
// against the simulated device's USB side.
#include "DmScript.h"
#include "IoHub/IOManager.h"
#include "TestConfig.h"

#include "devsim/device.h"
#include "devsim/scanner.h"
#include "plat/library.h"
#include "plat/trace.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using twainiotest::dmScript;
using twainiotest::TestConfig;

namespace {

// The port of the IoDirect copy in one test folder ("full", "partial", "none"), with its module.
struct DirectCopy {
    plat::SharedLibrary module;
    std::unique_ptr<DevicePort> port;

    explicit DirectCopy(const std::string& variant)
    {
        const std::filesystem::path dir = std::filesystem::path(TWAINIO_DIRECT_TEST_DIR) / variant;
        if (!module.load(dir / "libiodirect2.so"))
            return;
        if (auto create = module.function<CreateDevicePortFunction>("CreateDevicePort"))
            port.reset(create());
    }
    ~DirectCopy() { port.reset(); }
};

class IoDirectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        twainiotest::writeDebugIni("[Modules]\nIOManager=1\nIODM=1\n");
        dmScript().reset();
    }
    plat::TraceCapture trace_;
    // A vendor id wider than 16 bits is handed on cut and logged whole.
    TestConfig config_ = TestConfig::local(0x11234, 0x5678, "QVR Scanner", 2);
};

} // namespace

TEST_F(IoDirectTest, OpensVendorFirstAndHandsOnOnlyChangedTimeOuts)
{
    {
        DirectCopy direct("full");
        ASSERT_TRUE(direct.port);
        ASSERT_TRUE(direct.port->open(&config_));
        EXPECT_TRUE(
            trace_.contains("open: port opened (select:2, port:4, PID:5678, VID:11234, 'QVR Scanner')"));
        char buffer[16];
        unsigned long n = 0;
        EXPECT_TRUE(direct.port->write(buffer, 10, &n, 0));
        EXPECT_EQ(n, 10u);
        for (unsigned long timeout : {5000ul, 5000ul, 7000ul})
            EXPECT_TRUE(direct.port->read(buffer, sizeof buffer, &n, timeout));
        EXPECT_TRUE(trace_.contains("read: done (16 bytes, spent"));
        EXPECT_FALSE(direct.port->executeEP0(0, 0, 0, 0, 0, 0, 0, 0));
        EXPECT_TRUE(direct.port->close());
    }
    EXPECT_EQ(dmScript().taken(),
              (std::vector<std::string>{"PortAcquire 153", "DeviceOpen 2 4 4660 22136 QVR Scanner",
                                        "DeviceWrite 10", "SetDeviceTimeout 5000", "DeviceRead 16",
                                        "DeviceRead 16", "SetDeviceTimeout 7000", "DeviceRead 16",
                                        "DeviceClose 4", "PortRelease 153"}));
}

TEST_F(IoDirectTest, ADeviceThatDoesNotOpenKeepsThePortAcquiredUntilTheEnd)
{
    dmScript().openFails = true;
    {
        DirectCopy direct("full");
        ASSERT_TRUE(direct.port);
        EXPECT_FALSE(direct.port->open(&config_));
        EXPECT_TRUE(trace_.contains(
            "open: can't open port (select:2, port:4, PID:5678, VID:11234, 'QVR Scanner'; error:"));
        unsigned long n = 7;
        char buffer[4];
        EXPECT_FALSE(direct.port->read(buffer, sizeof buffer, &n, 100));
        EXPECT_EQ(n, 0u);
        // A second open tries the device again without acquiring again.
        EXPECT_FALSE(direct.port->open(&config_));
    }
    EXPECT_EQ(dmScript().taken(),
              (std::vector<std::string>{"PortAcquire 153", "DeviceOpen 2 4 4660 22136 QVR Scanner",
                                        "DeviceOpen 2 4 4660 22136 QVR Scanner", "PortRelease 153"}));
}

TEST_F(IoDirectTest, AMissingLibraryOrFunctionLeavesTheModuleDetached)
{
    struct Case {
        const char* variant;
        const char* line;
    };
    for (const Case& c :
         {Case{"none", "LoadDM - <liborveldevm.so> missing!"},
          Case{"partial", "LoadDM - at least one of <liborveldevm.so> functions not resolved!"}}) {
        trace_.clear();
        DirectCopy direct(c.variant);
        ASSERT_TRUE(direct.port) << c.variant;
        EXPECT_TRUE(trace_.contains(c.line)) << c.variant;
        EXPECT_FALSE(direct.port->open(&config_));
        EXPECT_TRUE(trace_.contains("open: attempt to use detached module!"));
        EXPECT_FALSE(direct.port->open(nullptr));
        EXPECT_TRUE(trace_.contains("open: bad configuration interface!"));
        unsigned long n = 1;
        EXPECT_FALSE(direct.port->write("x", 1, &n, 0));
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(direct.port->close());
    }
    EXPECT_EQ(dmScript().taken(), std::vector<std::string>{});
}

namespace {

const char* kScanner = R"(<device model="QVR S200">
  <usb vendor="0x1A2B" product="0x3C4D" deviceid="MFG:QVR;MDL:QVR S200;"/>
</device>)";

// An environment variable set for the life of the object.
struct EnvSetting {
    std::string name;
    EnvSetting(std::string n, const std::string& value) : name(std::move(n))
    {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~EnvSetting() { ::unsetenv(name.c_str()); }
};

// A simulated device whose USB side plays the scanner script, with the USB backend pointed at it.
struct UsbScanner {
    qvrtest::LoopbackAddress addr;
    std::shared_ptr<devsim::ScannerScript> script;
    devsim::Device dev;
    EnvSetting backend;

    explicit UsbScanner(std::vector<devsim::ScannerExchange> exchanges)
        : script(std::make_shared<devsim::ScannerScript>(std::move(exchanges))),
          dev(devsim::parseDescription(kScanner, DEVSIM_FIXTURES), options()),
          backend("QVR_USB_BACKEND", "loopback:" + (qvrtest::currentHome().tmp() / "scanner.usb").string())
    {
        dev.addUsbHandler([s = script] { return devsim::makeScannerUsbHandler(s); });
        dev.start();
    }
    devsim::Options options()
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / "scanner.usb";
        return o;
    }
};

} // namespace

TEST_F(IoDirectTest, TheInstalledModulesReachTheSimulatedScannerOverUsb)
{
    UsbScanner scanner({devsim::ScannerExchange::whole("SCAN\x01", "READY"),
                        devsim::ScannerExchange::whole("DATA\x02", std::string(70000, 'p')),
                        devsim::ScannerExchange::whole("PING", "PONG")});
    TestConfig config = TestConfig::local(0x1A2B, 0x3C4D, "QVR S200");
    {
        IOManager m;
        ASSERT_TRUE(m.Open(&config));
        EXPECT_TRUE(trace_.contains("libiodirect2.so'"));
        char reply[8] = {};
        unsigned long size = 5;
        ASSERT_TRUE(m.Execute("SCAN\x01", 5, reply, &size));
        EXPECT_EQ(std::string(reply, 5), "READY");
        std::string data(70000, '\0');
        size = 70000;
        ASSERT_TRUE(m.Execute("DATA\x02", 5, data.data(), &size));
        EXPECT_EQ(data, std::string(70000, 'p'));
        EXPECT_TRUE(m.Close());
    }
    EXPECT_EQ(scanner.script->requests(), (std::vector<std::string>{"SCAN\x01", "DATA\x02"}));

    // The USB port module on its own, as the manager takes it when the device-manager port fails.
    plat::SharedLibrary usb;
    ASSERT_TRUE(usb.load(std::filesystem::path(TWAINIO_LIB_DIR) / "libiousb.so"));
    auto create = usb.function<CreateDevicePortFunction>("CreateDevicePort");
    ASSERT_TRUE(create);
    std::unique_ptr<DevicePort> port(create());
    TestConfig wrong = TestConfig::local(0x1A2B, 0x9999);
    EXPECT_FALSE(port->open(&wrong));
    ASSERT_TRUE(port->open(&config));
    unsigned long n = 0;
    ASSERT_TRUE(port->write("PING", 4, &n, 1000));
    EXPECT_EQ(n, 4u);
    char pong[8] = {};
    ASSERT_TRUE(port->read(pong, sizeof pong, &n, 1000));
    EXPECT_EQ(std::string(pong, n), "PONG");
    EXPECT_TRUE(port->close());
}
