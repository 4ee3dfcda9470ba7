// The main program's uninstall and upgrade commands reaching the fax settings' hooks: two users'
// data folders named by the UI manager's own list, each with fax tasks on the device-task
// server's daemon; "us" removes the tasks, "up" makes new ones from each folder's records.
#include "RADorSettingsLogic.h"
#include "RaDorTestFiles.h"
#include "TavBusFixture.h"
#include "UIManager.h"
#include "common/TavTaskManager.h"
#include "pluginframe/PluginModule.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// The product's tasks of this user, in creation order.
std::vector<ULONG> productTasks()
{
    ComPtr<ITavTaskManager> manager;
    ULONG ids[64] = {};
    ULONG count = 0;
    if (FAILED(CreateTavTaskManager(manager)) ||
        FAILED(manager->EnumTasks(TAV_TASK_FILTER_ALL, GUID_WEX_PRODUCT, 64, ids, &count)))
        return {};
    return std::vector<ULONG>(ids, ids + count);
}

// A network device of a user's list.
DeviceData device(const wchar_t* address)
{
    DeviceData d;
    d.ipaddress = address;
    d.modelname = L"QVR M5521cdn";
    d.uniqueid = 1;
    return d;
}

} // namespace

TEST(FaxShellHooks, UpgradeCommandsGiveEveryListedUserNewTasksAndLeaveNoOldOne)
{
    qvrtest::qtApp("rador_shell_tests");
    tavtest::TavBusFixture bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    UIManager* ui = UIManager::Instance();
    std::vector<fs::path> homes;
    for (const char* name : {"alice", "bob"})
        homes.push_back(qvrtest::currentHome().root() / "homes" / name);
    ui->SetUserHomes([&] { return homes; });
    ui->SetInstallerCheck([] { return true; });
    ui->SetUninstallSignal([] {});

    RADorSettingsLogic logic;
    logic.initLogicClass(ui);
    logic.Settings()->callbackClassId_ = L"{23D1814C-09BE-461B-9812-E26BE5B0AE1E}";
    // Each user has one device with a task, recorded in that user's data folder.
    std::vector<ULONG> old;
    const wchar_t* addresses[] = {L"10.0.0.21", L"10.0.0.22"};
    for (std::size_t i = 0; i < homes.size(); ++i) {
        ASSERT_EQ(logic.ActivateFaxForDevice(device(addresses[i]), true, L""), 1);
        const ULONG id = static_cast<ULONG>(std::stoul(logic.TaskMap()[addresses[i]]));
        old.push_back(id);
        const fs::path config =
            fs::path(plat::toUtf8(FileUtil::GetUserDataFolderOf(plat::fromUtf8(homes[i].string())))) /
            "FaxConfig";
        radortest::writeFile(config / "tav.xml", "<tavdata><_" + plat::toUtf8(addresses[i]) + ">" +
                                                     std::to_string(id) + "</_" + plat::toUtf8(addresses[i]) +
                                                     "></tavdata>");
        radortest::writeFile(
            config / "FaxActivatedDeviceInfo.xml",
            "<activationlist><device is_usb=\"0\" model=\"QVR M5521cdn\" vid=\"0000\" pid=\"0000\">" +
                plat::toUtf8(addresses[i]) + "</device></activationlist>");
        radortest::writeFile(config / "pcfaxconfig.xml", "<pcfaxconfig/>");
    }
    ASSERT_EQ(productTasks(), old);

    EXPECT_EQ(ui->CleanUpUserData(L"us"), 1);
    EXPECT_TRUE(productTasks().empty());
    EXPECT_EQ(ui->NotifyProfileUpdate(L"up"), 1);
    const std::vector<ULONG> now = productTasks();
    EXPECT_EQ(now.size(), 2u);
    for (ULONG id : old)
        EXPECT_EQ(std::count(now.begin(), now.end(), id), 0) << id;
    for (std::size_t i = 0; i < homes.size(); ++i) {
        TavDataFile::TaskMap tasks;
        ASSERT_TRUE(TavDataFile::Load(FaxActivationFiles::TaskFilePath(
                                          FileUtil::GetUserDataFolderOf(plat::fromUtf8(homes[i].string()))),
                                      tasks));
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks.begin()->first, addresses[i]);
        EXPECT_EQ(std::count(now.begin(), now.end(), std::stoul(tasks.begin()->second)), 1);
    }

    logic.unInitLogicClass();
    ui->SetUserHomes({});
    ui->SetInstallerCheck({});
    ui->SetUninstallSignal({});
}
