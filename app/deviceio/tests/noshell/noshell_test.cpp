// A program that links the device I/O library without the shell: its classes ask the UI manager's
// services and get the answers of a program that has no UI manager, never a null pointer.
#include "common/DeviceData.h"
#include "deviceio/DeviceDataCache.h"
#include "deviceio/NWJobAccComm.h"
#include "deviceio/PjlOperations.h"
#include "snmpd_agent.h"
#include "uimanager/IUIManagerServices.h"

#include <gtest/gtest.h>

TEST(NoShell, TheServicesAnswerAsAProgramWithoutAUIManager)
{
    IUIManagerServices* ui = IUIManagerServices::Instance();
    ASSERT_NE(ui, nullptr);
    DeviceData device;
    device.uniqueid = 7;
    EXPECT_EQ(ui->GetSelectedDevice(device), 0);
    EXPECT_EQ(device.uniqueid, 0);
    EXPECT_FALSE(ui->IsUSBDeviceInPowerSave());
    EXPECT_FALSE(ui->IsNetworkDeviceInPowerSave());
    EXPECT_EQ(ui->WakeUpUSBDevice(), 0);
    EXPECT_EQ(ui->ShowMessageBox(L"Retry?", 4, nullptr), 0); // neither Yes nor No
    EXPECT_TRUE(ui->GetSnmpCommunity().empty());
    std::wstring listed;
    EXPECT_LT(ui->IsSupportedManufacturer(L"Any", listed), 0); // the OEM description lists no such maker
    EXPECT_EQ(ui->GetSharedStatus(), nullptr);
    EXPECT_EQ(ui->LocalizedString(L"Ready"), L"Ready");
}

TEST(NoShell, DeviceQueriesAskWithTheDefaultCommunity)
{
    snmptest::SnmpdAgent agent(std::string("override ") + NWJobAccComm::kJobAccountingOid + " integer 2\n");
    ASSERT_TRUE(agent.ready()) << agent.log();
    const std::wstring address(agent.ip().begin(), agent.ip().end());
    NWJobAccComm accounting;
    EXPECT_EQ(accounting.ReadAccountingOid(address), 1);

    QVR::DeviceIO::DeviceDataCache cache;
    DeviceData record;
    record.ipaddress = address;
    cache.SetDevice(record);
    std::wstring version;
    cache.ReadVersionOid(version);             // the agent has no firmware object: only the asking matters
    ShowPjlMessage(L"The download finished."); // there is no box to show
}
