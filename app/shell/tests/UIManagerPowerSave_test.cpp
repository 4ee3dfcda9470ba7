// The UI manager's power-save services, against the library's stand-in driven through its state
// file.
#include "UIManager.h"
#include "deviceio/PwrnapLibrary.h"

#include "pwrnap/control.h"

#include <gtest/gtest.h>

namespace {

using pwrnaptest::PowerSaveState;

const std::wstring kModel = L"Calder QX 10 Series";

// Selects a device record for the UI manager's services while it lives.
struct Selected {
    Selected(bool usb, std::uint32_t status = 0)
    {
        DeviceData d;
        d.uniqueid = 3;
        d.isusb = usb ? 1 : 0;
        d.modelname = L" " + kModel + L" ";
        d.portname = L"usb002";
        d.ipaddress = L"127.0.0.9";
        d.status = status;
        UIManager::Instance()->SetSelectedDevice(d);
    }
    ~Selected() { UIManager::Instance()->ClearSelectedDevice(); }
};

} // namespace

TEST(UIManagerPowerSave, ServicesAskTheLibraryAboutTheSelectedDevice)
{
    PowerSaveState state;
    UIManager* ui = UIManager::Instance();
    state.sleepUsb("USB002", 5);
    state.sleepNetwork("127.0.0.9");
    {
        Selected usb(true);
        EXPECT_TRUE(ui->IsUSBDeviceInPowerSave());
        EXPECT_FALSE(ui->IsNetworkDeviceInPowerSave());
        EXPECT_EQ(ui->WakeUpUSBDevice(), 5);
        EXPECT_FALSE(ui->IsUSBDeviceInPowerSave());
        EXPECT_EQ(ui->WakeUpUSBDevice(), 0); // awake: asked, not woken
    }
    auto calls = state.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].second, "USB002");
    EXPECT_EQ(calls[2].entry, "WakeUpAndWait_USB");
    EXPECT_EQ(calls[4].entry, "isMicroPowerSaveMode_USB");

    state.clearCalls();
    {
        Selected network(false);
        EXPECT_TRUE(ui->IsNetworkDeviceInPowerSave());
        EXPECT_FALSE(ui->IsUSBDeviceInPowerSave());
        EXPECT_EQ(ui->WakeUpUSBDevice(), 0);
    }
    ASSERT_EQ(state.calls().size(), 1u);
    EXPECT_EQ(state.calls()[0].entry, "isMicroPowerSaveMode_Network");

    // a network device that does not answer, or no device at all, is not asked
    state.clearCalls();
    {
        Selected gone(false, 5);
        EXPECT_FALSE(ui->IsNetworkDeviceInPowerSave());
    }
    EXPECT_FALSE(ui->IsNetworkDeviceInPowerSave());
    EXPECT_FALSE(ui->IsUSBDeviceInPowerSave());
    EXPECT_EQ(ui->WakeUpUSBDevice(), 0);
    EXPECT_TRUE(state.calls().empty());

    // shut-down frees the library; the next question loads it again
    EXPECT_EQ(ui->UnInitialize(0), 1);
    Selected usb(true);
    EXPECT_FALSE(ui->IsUSBDeviceInPowerSave());
    EXPECT_EQ(g_pwrnapUnavailable.load(), 0);
}
