// A USB device in power save gets the longer time-out profiles, as the simulated device records them.
#include "usb_fixture.h"

#include "deviceio/QVRDevice.h"

#include "UIManager.h"
#include "plat/text.h"
#include "pwrnap/control.h"

#include <fstream>

namespace {

using K = devsim::UsbRecord::Kind;
using QVR::DeviceIO::QVRDevice;
using QVR::DeviceIO::QVRUSBDevInfo;

// The whole content of a file.
std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The last time-out profile set before the exchange's first write, and that write's time-out.
struct Seen {
    bool found = false;
    devsim::UsbRecord profile;
    std::uint32_t writeTimeout = 0;
};

Seen profileOf(usbtest::SimulatedUsb& sim)
{
    Seen s;
    auto recs = sim.records();
    auto write = std::find_if(recs.begin(), recs.end(), [](auto& r) { return r.kind == K::Write; });
    if (write == recs.end())
        return s;
    auto profile = std::find_if(std::make_reverse_iterator(write), recs.rend(),
                                [](auto& r) { return r.kind == K::Timeouts; });
    if (profile == recs.rend())
        return s;
    s.found = true;
    s.profile = *profile;
    s.writeTimeout = write->timeoutMs;
    return s;
}

} // namespace

TEST(UsbPowerSave, SleepingDeviceGetsTheSleepingProfilesUntilItIsWoken)
{
    devsim::Description d = usbtest::description();
    d.usb.documents[0xF5].bytes = "<root/>";
    d.usb.documents[0xF4].bytes = "<DeviceCapability/>";
    d.usb.settings = "<PrinterSettingsInfo/>";
    d.usb.picture = fileText(std::filesystem::path(USB_TEST_FIXTURES) / "printer.png");
    usbtest::SimulatedUsb sim(d);
    QVRDevice dev;
    ASSERT_TRUE(dev.Initialize(QVRUSBDevInfo(VeltorFramework::Common::DM::SDMDeviceInfo(
        usbtest::kVendor, usbtest::kProduct, L"", 0, L"QVR T100", 0))));

    pwrnaptest::PowerSaveState power;
    power.sleepUsb("USB001");
    DeviceData selected;
    selected.uniqueid = 1;
    selected.isusb = 1;
    selected.vendorid = usbtest::kVendor;
    selected.productid = usbtest::kProduct;
    selected.modelname = L"QVR T100";
    selected.portname = L"usb001";
    UIManager::Instance()->SetSelectedDevice(selected);

    struct Case {
        const char* name;
        std::function<bool()> exchange;
        std::uint32_t whole, write, read, between;
        std::int32_t retries;
    };
    std::wstring text;
    int flag = 0;
    auto picture = qvrtest::currentHome().tmp() / "printer.png";
    const Case sleeping[] = {
        {"settings", [&] { return dev.GetDeviceSettings(text, flag); }, 7200, 3500, 3500, 200, -1},
        {"picture", [&] { return dev.GetPrintImage(plat::fromUtf8(picture.string())); }, 16000, 7500, 7500,
         1000, 0},
        {"document", [&] { return dev.GetQVRXML(text, flag); }, 25000, 9500, 12500, 2000, 1},
        {"capability", [&] { return dev.GetCapablity(text, flag); }, 17000, 7500, 7500, 2000, 0},
    };
    for (const auto& c : sleeping) {
        sim.clear();
        power.clearCalls();
        EXPECT_TRUE(c.exchange()) << c.name;
        Seen s = profileOf(sim);
        ASSERT_TRUE(s.found) << c.name;
        EXPECT_EQ(s.profile.whole, c.whole) << c.name;
        EXPECT_EQ(s.profile.write, c.write) << c.name;
        EXPECT_EQ(s.profile.read, c.read) << c.name;
        EXPECT_EQ(s.profile.between, c.between) << c.name;
        if (c.retries >= 0) {
            EXPECT_EQ(s.profile.retries, c.retries) << c.name;
        }
        EXPECT_EQ(s.writeTimeout, c.write) << c.name;
        auto calls = power.calls();
        ASSERT_FALSE(calls.empty()) << c.name;
        EXPECT_EQ(calls[0].entry, "isMicroPowerSaveMode_USB") << c.name;
        EXPECT_EQ(calls[0].second, "USB001") << c.name;
    }

    // woken, the device is back on the standard profile
    UIManager::Instance()->WakeUpUSBDevice();
    EXPECT_FALSE(power.usbAsleep("USB001"));
    sim.clear();
    EXPECT_TRUE(dev.GetDeviceSettings(text, flag));
    Seen s = profileOf(sim);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.profile.whole, 2200u);
    EXPECT_EQ(s.writeTimeout, 1000u);
    UIManager::Instance()->ClearSelectedDevice();
}
