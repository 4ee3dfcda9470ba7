#include "UIManager.h"

#include <gtest/gtest.h>

TEST(UIManager, SelectedDeviceIsCopiedWithTheModelNameTrimmed)
{
    UIManager* ui = UIManager::Instance();
    ASSERT_EQ(ui, UIManager::Instance());
    DeviceData entry;
    entry.uniqueid = 7;
    entry.modelname = L"  QX 4200 Series  ";
    entry.ipaddress = L"192.0.2.9";
    entry.devicecaps.bisscanner = 1;
    ui->SetSelectedDevice(entry);

    DeviceData d;
    EXPECT_EQ(ui->GetSelectedDevice(d), 1);
    EXPECT_EQ(d.modelname, L"QX 4200 Series");
    EXPECT_EQ(d.ipaddress, L"192.0.2.9");
    EXPECT_EQ(d.uniqueid, 7);
    EXPECT_EQ(d.devicecaps.bisscanner, 1u);
    ui->ClearSelectedDevice();
}

TEST(UIManager, NoSelectionChangesOnlyTheUniqueId)
{
    UIManager* ui = UIManager::Instance();
    ui->ClearSelectedDevice();
    DeviceData d;
    d.uniqueid = 42;
    d.ipaddress = L"kept";
    d.devicecaps.timeoutms = 3000;
    d.status = 2;
    EXPECT_EQ(ui->GetSelectedDevice(d), 0);
    EXPECT_EQ(d.uniqueid, 0);
    EXPECT_EQ(d.ipaddress, L"kept");
    EXPECT_EQ(d.devicecaps.timeoutms, 3000u);
    EXPECT_EQ(d.status, 2u);
}
