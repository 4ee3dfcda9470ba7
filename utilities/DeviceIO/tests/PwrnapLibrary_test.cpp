// The power-save library's one binding in the suite, against the library's stand-in driven through
// its state file: loaded only from the program's folders, each entry or none, model codes from the
// OEM description, upper-case ports, the stored community or "public".
#include "deviceio/PwrnapLibrary.h"

#include <OEMFramework/COEMManager.h>

#include "plat/registry.h"
#include "pwrnap/control.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using pwrnaptest::PowerSaveState;

const std::wstring kModel = L"Calder QX 10 Series";

// The OEM manager's model code for kModel.
std::string modelCode()
{
    COEMManager oem;
    oem.Initialize();
    std::wstring code;
    oem.GetModelCode(kModel, code);
    oem.UnInitialize();
    return std::string(code.begin(), code.end());
}

// Stores the SNMP community where the suite keeps it.
void storeCommunity(const std::wstring& community)
{
    COEMManager oem;
    oem.Initialize();
    std::wstring keyPath, valueName;
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname", keyPath);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", valueName);
    oem.UnInitialize();
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, keyPath), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(valueName, community), ERROR_SUCCESS);
}

} // namespace

TEST(PwrnapLibrary, MissingLibraryOrEntryMakesEveryCallUnavailable)
{
    PowerSaveState state;
    state.sleepUsb("USB001");
    state.sleepNetwork("127.0.0.9");
    // no library at all; a library that lacks only the network query
    for (const char* name : {"libpwrnap-absent.so", "libpwrnap_nonet.so"}) {
        PwrnapLibrary lib(name);
        EXPECT_EQ(g_pwrnapUnavailable.load(), 1) << name;
        EXPECT_EQ(lib.IsUSBInPowerSave(kModel, L"USB001"), -1) << name;
        EXPECT_EQ(lib.WakeUpUSB(L"QX 10", L"USB001"), -1) << name;
        EXPECT_EQ(lib.WakeUpUSBIfAsleep(kModel, L"USB001"), -1) << name;
        EXPECT_FALSE(lib.IsNetworkInPowerSave(L"127.0.0.9")) << name;
    }
    EXPECT_TRUE(state.calls().empty());
    EXPECT_TRUE(state.usbAsleep("USB001"));
}

TEST(PwrnapLibrary, UsbQueryAndWakeUpReachTheLibraryWithCodeAndUpperCasePort)
{
    PowerSaveState state;
    PwrnapLibrary* lib = PwrnapLibrary::Instance();
    ASSERT_EQ(lib, PwrnapLibrary::Instance());
    ASSERT_EQ(g_pwrnapUnavailable.load(), 0);
    const std::string code = modelCode();
    ASSERT_FALSE(code.empty());
    ASSERT_NE(std::wstring(code.begin(), code.end()), kModel);

    EXPECT_EQ(lib->IsUSBInPowerSave(kModel, L"usb001"), 0);
    state.sleepUsb("USB001", 7);
    EXPECT_EQ(lib->IsUSBInPowerSave(kModel, L"usb001"), 1);
    auto calls = state.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].entry, "isMicroPowerSaveMode_USB");
    EXPECT_EQ(calls[1].first, code);
    EXPECT_EQ(calls[1].second, "USB001");

    // empty texts never reach the library
    state.clearCalls();
    EXPECT_EQ(lib->IsUSBInPowerSave(L"", L"usb001"), 122);
    EXPECT_EQ(lib->IsUSBInPowerSave(kModel, L""), 122);
    EXPECT_EQ(lib->WakeUpUSB(L"", L"usb001"), 122);
    EXPECT_EQ(lib->WakeUpUSBIfAsleep(kModel, L""), 122);
    EXPECT_TRUE(state.calls().empty());

    // an awake device is only asked; a sleeping one is woken and the wake answer handed back
    EXPECT_EQ(lib->WakeUpUSBIfAsleep(kModel, L"usb003"), 0);
    ASSERT_EQ(state.calls().size(), 1u);
    EXPECT_EQ(state.calls()[0].entry, "isMicroPowerSaveMode_USB");
    state.clearCalls();
    EXPECT_EQ(lib->WakeUpUSBIfAsleep(kModel, L"usb001"), 7);
    calls = state.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].entry, "WakeUpAndWait_USB");
    EXPECT_EQ(calls[1].first, code);
    EXPECT_EQ(calls[1].second, "USB001");
    EXPECT_FALSE(state.usbAsleep("USB001"));
    EXPECT_EQ(lib->IsUSBInPowerSave(kModel, L"usb001"), 0);

    PwrnapLibrary::DestroyInstance();
    PwrnapLibrary::DestroyInstance();
}

TEST(PwrnapLibrary, NetworkQueryPassesTheStoredCommunityOrPublic)
{
    PowerSaveState state;
    state.sleepNetwork("127.0.0.9", "public");
    state.sleepNetwork("127.0.0.11", "qvr-read");
    PwrnapLibrary* lib = PwrnapLibrary::Instance();
    EXPECT_TRUE(lib->IsNetworkInPowerSave(L"127.0.0.9"));
    EXPECT_FALSE(lib->IsNetworkInPowerSave(L"127.0.0.10"));
    EXPECT_FALSE(lib->IsNetworkInPowerSave(L"127.0.0.11"));
    storeCommunity(L"qvr-read");
    EXPECT_FALSE(lib->IsNetworkInPowerSave(L"127.0.0.9"));
    EXPECT_TRUE(lib->IsNetworkInPowerSave(L"127.0.0.11"));
    auto calls = state.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].entry, "isMicroPowerSaveMode_Network");
    EXPECT_EQ(calls[0].first, "127.0.0.9");
    EXPECT_EQ(calls[1].first, "127.0.0.10");
    // The community never reaches the library's log.
    EXPECT_EQ(state.callLog().find("qvr-read"), std::string::npos);
    EXPECT_EQ(state.callLog().find("public"), std::string::npos);
    for (const auto& c : calls)
        EXPECT_EQ(c.second, "");
}

TEST(PwrnapLibrary, LoadsByTheSuitesRuleNeverTheLoadersSearch)
{
    const std::filesystem::path library(QVR_PWRNAP_LIBRARY);
    PwrnapLibrary searched("libm.so.6"); // only the loader's search would find it
    EXPECT_EQ(g_pwrnapUnavailable.load(), 1);
    EXPECT_FALSE(searched.Load());
    PwrnapLibrary byName(library.filename().string()); // in the library folder beside the program's
    EXPECT_EQ(g_pwrnapUnavailable.load(), 0);
    PwrnapLibrary absolute(library.string());
    EXPECT_EQ(g_pwrnapUnavailable.load(), 0);
}
