// The device-manager binding: the stand-in library from the build's library folder over simulated
// USB printers, the firmware request only as the identification's "FWV" rule says.
#include "statusmon/DeviceManagerBinding.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "devsim/device.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

namespace {

// The vendor requests with code 0x56 the device took.
int firmwareRequests(devsim::Device& dev)
{
    int n = 0;
    for (const devsim::UsbRecord& r : dev.records().usb())
        n += r.kind == devsim::UsbRecord::Kind::Vendor && static_cast<std::uint8_t>(r.data[0]) == 0x56;
    return n;
}

} // namespace

TEST(DeviceManager, FirmwareVersionAsTheFwvRuleSays)
{
    ASSERT_FALSE(LocateDeviceManagerLibrary().empty());
    struct Printer {
        const char* id;
        const char* serial;
        std::string reply;
    } printers[] = {
        {"MFG:Veltor;MDL:Alpha;", "A", "56 39"},               // the maker's, no FWV: not asked
        {"MFG:Veltor;MDL:Beta;FWV:1;", "B", "56 31 5F 32 00"}, // the maker's with FWV: asked
        {"MFG:Other;MDL:Gamma;", "C", std::string()},          // another maker: asked
    };
    std::vector<std::unique_ptr<qvrtest::LoopbackAddress>> addresses;
    std::vector<std::unique_ptr<devsim::Device>> devices;
    std::string list = "loopback:";
    for (Printer& p : printers) {
        if (p.reply.empty())
            for (int i = 0; i < 64; ++i)
                p.reply += "67 ";
        addresses.push_back(std::make_unique<qvrtest::LoopbackAddress>());
        devsim::Options o = devsim::Options::at(addresses.back()->ip());
        o.httpPort = o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / (std::string(p.serial) + ".usb");
        devices.push_back(std::make_unique<devsim::Device>(
            devsim::parseDescription(std::string("<device model=\"m\"><usb serial=\"") + p.serial +
                                         "\" deviceid=\"" + p.id + "\"><vendor code=\"0x56\" reply=\"" +
                                         p.reply + "\"/></usb></device>",
                                     "."),
            o));
        devices.back()->start();
        list += devices.back()->usbSocket().string() + ";";
    }
    setenv("QVR_USB_BACKEND", list.c_str(), 1);

    std::wstring version = L"unchanged";
    GetFirmwareVersionThroughUSB(version, L"Alpha");
    EXPECT_EQ(version, L"unchanged");
    EXPECT_EQ(firmwareRequests(*devices[0]), 0);

    GetFirmwareVersionThroughUSB(version, L"Beta");
    EXPECT_EQ(version, L"V1_2");
    EXPECT_EQ(firmwareRequests(*devices[1]), 1);

    GetFirmwareVersionThroughUSB(version, L"Gamma");
    EXPECT_EQ(version, std::wstring(64, L'g')) << "64 bytes without a terminating zero";
    EXPECT_EQ(firmwareRequests(*devices[2]), 1);

    version = L"unchanged";
    GetFirmwareVersionThroughUSB(version, L"Delta");
    EXPECT_EQ(version, L"unchanged");
    EXPECT_EQ(CallPortRelease(0x80), 0) << "no library is loaded after the read";
    unsetenv("QVR_USB_BACKEND");
}
