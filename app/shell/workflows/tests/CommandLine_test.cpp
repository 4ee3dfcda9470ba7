// Command-line requests: those a second instance hands over, the installer's device requests and
// the removal of every user's data inside temporary homes.
#include "FreshList.h"
#include "SourcesFixture.h"
#include "WorkflowFixture.h"

#include "common/FileUtil.h"
#include "devicelist/CDeviceListUpdater.h"
#include "devicelist/DeviceList.h"
#include "devicelist/PrinterInfo.h"
#include "frame/QVRCommandLineInfo.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "uimanager/HtmlView.h"

#include <filesystem>
#include <fstream>

using wftest::WorkflowTest;

namespace {

const std::wstring kChange =
    L"     Application was requested to change the screen. You will loose any modification. "
    L"Do you want to continue ?";
const std::wstring kChangeHome =
    L"     Application was requested to change the screen. Do you want to continue ?";

// A popup that records how it was ended.
class FakePopup : public IPopupView {
public:
    int ended = 0;
    ScriptCall CallScript(const std::wstring&, DISPPARAMS*, VARIANT*) override { return {}; }
    void Navigate(const std::wstring&) override {}
    void GetClientSize(int& w, int& h) override { w = h = 0; }
    void Repaint() override {}
    void AppendReturnText(const std::wstring&) override {}
    void EndDialog(int code) override { ended = code; }
    long SendMessageToWindow(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
};

// A request with a main command and a tab.
QVRCommandLineInfo request(const std::wstring& command, const std::wstring& tab = L"")
{
    QVRCommandLineInfo r;
    r.m_mainCommand = command;
    r.m_tabRequest = tab;
    return r;
}

} // namespace

TEST_F(WorkflowTest, ProcessCommandLineTabRequests)
{
    FakePopup popup;
    struct Case {
        const char* name;
        int current;
        bool modal;
        int answer;
        std::vector<std::wstring> questions;
        std::vector<std::pair<int, int>> tabs;
        int ended;
    } cases[] = {
        {"tab 1 shows the request at once", 1, false, UIManager::kIdNo, {}, {{3, 1}}, 0},
        {"Yes ends the popups and selects",
         2,
         false,
         UIManager::kIdYes,
         {kChange},
         {{3, 1}},
         UIManager::kIdAbort},
        {"No changes nothing", 2, false, UIManager::kIdNo, {kChange}, {}, 0},
        {"a modal dialog drops the request", 2, true, UIManager::kIdYes, {}, {}, 0},
        {"the tab shown already", 3, false, UIManager::kIdYes, {}, {}, 0},
    };
    for (const Case& c : cases) {
        boxes.clear();
        selected.clear();
        popup.ended = 0;
        ui->RegisterPopup(L"some_popup", &popup);
        currentTab = c.current;
        boxAnswer = c.answer;
        ui->SetModalDlgShown(c.modal ? 1 : 0);
        EXPECT_EQ(ui->ProcessCommandLine(request(L"noshow", L"3"), 1), 0) << c.name;
        ui->SetModalDlgShown(0);
        std::vector<std::wstring> asked;
        for (auto& b : boxes) {
            asked.push_back(b.text);
            EXPECT_EQ(b.type, 0x24u);
        }
        EXPECT_EQ(asked, c.questions) << c.name;
        EXPECT_EQ(selected, c.tabs) << c.name;
        EXPECT_EQ(popup.ended, c.ended) << c.name;
        ui->UnregisterPopup(L"some_popup");
    }

    // The home screen asks once and hands the tab to its controller.
    auto& home = logic(L"wexhomecodecntrl");
    ui->EnterUIMode(2);
    boxes.clear();
    boxAnswer = UIManager::kIdYes;
    ui->ProcessCommandLine(request(L"noshow", L"4"), 1);
    ui->EnterUIMode(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kChangeHome);
    auto switched = home.of(L"WexHomeCodeCntrl", L"switchto_advanced");
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0].data, L"4");

    // Only another instance's request is acted on.
    boxes.clear();
    selected.clear();
    EXPECT_EQ(ui->ProcessCommandLine(request(L"show", L"3"), 0), 0);
    EXPECT_TRUE(selected.empty());
}

TEST_F(WorkflowTest, ProcessCommandLineWindowAndScanRequests)
{
    window->showMinimized();
    EXPECT_EQ(ui->ProcessCommandLine(request(L"show"), 1), 1);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->messages.empty()); // nothing else happens

    QVRCommandLineInfo show = request(L"show");
    show.m_addresses = L"10.1.2.3";
    ui->ProcessCommandLine(show, 1);
    ASSERT_EQ(window->messages.size(), 1u);
    EXPECT_EQ(window->messages[0].type, UIManager::kShowAddressEvent);
    EXPECT_EQ(window->messages[0].address, L"10.1.2.3");

    auto& scan = logic(L"pcscansettings");
    for (auto [action, wParam] : {std::pair{L"upd", 1u}, std::pair{L"chg", 1u}, std::pair{L"del", 0u}}) {
        window->messages.clear();
        scan.setupRequests.clear();
        QVRCommandLineInfo udl = request(L"udl");
        udl.m_udlAction = action;
        EXPECT_EQ(ui->ProcessCommandLine(udl, 1), 0);
        ASSERT_EQ(window->messages.size(), 1u);
        EXPECT_EQ(window->messages[0].type, UIManager::kReloadDeviceListEvent);
        EXPECT_EQ(window->messages[0].wParam, wParam);
        EXPECT_EQ(window->messages[0].lParam, 1);
        EXPECT_EQ(scan.setupRequests, (std::vector<std::pair<int, std::wstring>>{{1, L""}}));
    }

    // "dblscn": the user of the LED-device file and the model of the device at its port.
    PrinterInfo usb;
    usb.uniqueid = 5;
    usb.isusb = 1;
    usb.portname = L"USB002";
    usb.modelname = L"QVR M5";
    usb.status = 0;
    DeviceList::CreateInstance()->AddEntry(usb, true);
    std::filesystem::path folder = plat::toPath(FileUtil::GetAllUsersFolder()) / "ScanConfig";
    std::filesystem::create_directories(folder);
    for (auto [port, model] : {std::pair{"usb002", L"QVR M5"}, std::pair{"10.9.9.9", L""}}) {
        std::ofstream(folder / "pcscan_leddevice_data.xml")
            << "<root><CurrentUser><u userid=\"dora\" Port=\"" << port << "\"/></CurrentUser></root>";
        boxes.clear();
        ui->ProcessCommandLine(request(L"dblscn"), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  L"Currently dora is using Scan to PC so that your Scan to PC activation for " +
                      std::wstring(model) + L" has been disabled.");
        EXPECT_EQ(boxes[0].type, 0x30u);
    }
    DeviceList::DeleteInstance();
}

TEST_F(WorkflowTest, AddAndRemoveDevices)
{
    qvrtest::LoopbackAddress address;
    const std::wstring ip = plat::fromUtf8(address.ip());
    std::wstring out;
    EXPECT_EQ(ui->CheckDeviceAddress(ip, L"", out), UIManager::kAddressIPv4);
    EXPECT_EQ(out, ip);
    EXPECT_EQ(ui->CheckDeviceAddress(L"fe80::1", L"", out), UIManager::kAddressLinkLocal);
    EXPECT_EQ(ui->CheckDeviceAddress(L"010.1.1.1", L"", out) & UIManager::kAddressIPv4, 0);
    // A name that cannot be looked up (a label over 63 characters never leaves the resolver).
    const std::wstring bad = std::wstring(64, L'a') + L".test";
    EXPECT_EQ(ui->CheckDeviceAddress(bad, L"", out), 0);
    EXPECT_EQ(out, L"");
    EXPECT_EQ(ui->CheckDeviceAddress(L"", L"", out), 0);

    EXPECT_EQ(ui->AddOrRemoveDevice(bad, true), 0);
    EXPECT_EQ(ui->AddOrRemoveDevice(ip, true), 1);

    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo listed;
    listed.uniqueid = 7;
    listed.ipaddress = L"10.7.7.7";
    listed.status = 0;
    list->AddEntry(listed, true);
    // The requests load the saved list first.
    list->SaveDeviceListToConfig(false);
    EXPECT_EQ(ui->CheckDeviceAddress(L"10.7.7.7", L"", out),
              UIManager::kAddressIPv4 | UIManager::kAddressListed);
    // Removing an address that is not listed changes nothing; a listed one goes.
    EXPECT_EQ(ui->AddOrRemoveDevice(L"10.8.8.8", false), 1);
    EXPECT_TRUE(list->IsNetworkPrinterExitsInList(L"10.7.7.7", L""));
    EXPECT_EQ(ui->AddOrRemoveDevice(L"10.7.7.7", false), 1);
    EXPECT_FALSE(list->IsNetworkPrinterExitsInList(L"10.7.7.7", L""));
    DeviceList::DeleteInstance();
}

namespace {

// The printer names of a list, in order.
std::vector<std::wstring> names(const std::vector<PrinterInfo>& list)
{
    std::vector<std::wstring> out;
    for (const PrinterInfo& p : list)
        out.push_back(p.printername);
    return out;
}

// A fresh configuration with legacy device lists, device list and list builder.
struct LegacyConfig : FreshList {
    LegacyConfig()
        : FreshList("<section id=\"legacydevicelist\"><models><model name=\"QL-9\"/></models>"
                    "<unsupportedmodels/></section>")
    {
        CDeviceListUpdater::DeleteInstance();
    }
    ~LegacyConfig() { CDeviceListUpdater::DeleteInstance(); }
};

} // namespace

TEST_F(WorkflowTest, HandedOverAddReachesTheDevice)
{
    LegacyConfig fresh;
    sources::NetDevice sim;
    QVRCommandLineInfo add;
    add.m_listAction = L"add";
    add.m_addresses = sim.ip();
    ui->ProcessCommandLine(add, 1);
    std::vector<PrinterInfo> active;
    DeviceList* list = DeviceList::CreateInstance();
    list->GetActiveDeviceList(active);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].ipaddress, sim.ip());
    EXPECT_EQ(active[0].isqvrsupported, 1u);
    EXPECT_NE(active[0].status, 5u);
    EXPECT_EQ(active[0].bissilentinstall, 1u);
    EXPECT_TRUE(list->IsNetworkPrinterExitsInList(sim.ip(), L""));
    // Adding it again changes nothing.
    EXPECT_EQ(ui->AddOrRemoveDevice(sim.ip(), true), 1);
    active.clear();
    list->GetActiveDeviceList(active);
    EXPECT_EQ(active.size(), 1u);
}

TEST_F(WorkflowTest, InstallerAddressIsAddedAndRebuildKeepsSupportedAndLegacy)
{
    LegacyConfig fresh;
    sources::NetDevice sim;
    EXPECT_EQ(ui->UpdateDeviceListForInstaller(L"upd", sim.ip()), 1);
    DeviceList* list = DeviceList::CreateInstance();
    EXPECT_TRUE(list->IsNetworkPrinterExitsInList(sim.ip(), L""));
    DeviceList::DeleteInstance();

    // The rebuild asks every saved device: the answering supported one is active, the silent
    // legacy one inactive, the silent one of no known model dropped.
    qvrtest::LoopbackAddress silent;
    auto entry = [&](const wchar_t* name, const std::wstring& ip, const wchar_t* model) {
        PrinterInfo p;
        p.printername = name;
        p.ipaddress = ip;
        p.modelname = model;
        return p;
    };
    const std::wstring nobody = plat::fromUtf8(silent.ip());
    list = DeviceList::CreateInstance();
    std::wstring text = list->BuildDeviceListXml({entry(L"answers", sim.ip(), L"QL-100"),
                                                  entry(L"legacy", nobody, L"QL-9 Pro"),
                                                  entry(L"unknown", nobody, L"Other 1")},
                                                 {});
    UIConfigMgr::Instance()->SetConfigDataEx(1, L"UI", L"devicelist", text);
    EXPECT_EQ(ui->UpdateDeviceListForInstaller(L"CHG", L""), 1);
    std::vector<PrinterInfo> active, inactive;
    list->GetActiveDeviceList(active);
    list->GetInactiveDeviceList(inactive);
    EXPECT_EQ(names(active), std::vector<std::wstring>{L"answers"});
    EXPECT_EQ(names(inactive), std::vector<std::wstring>{L"legacy"});
    EXPECT_FALSE(list->GetSpoolerSyncFlag());
    list->WaitForDeviceInfoThreads();
}

// Two user homes inside the test's temporary home, each with the suite's data of that user.
class CleanUpTest : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        MakeFolders();
        ui->SetUserHomes([this] { return homes; });
        ui->SetUninstallSignal([this] { ++uninstallSignals; });
        ui->SetInstallerCheck([this] { return installer; });
    }
    // The users' data folders, their files and a file of the common data folder.
    void MakeFolders()
    {
        homes.clear();
        folders.clear();
        for (const char* name : {"alice", "bob"}) {
            std::filesystem::path home = qvrtest::currentHome().root() / "homes" / name;
            homes.push_back(home);
            // This user's data folder lies outside the test's home: other users get the default.
            std::filesystem::path appData = plat::toUtf8(FileUtil::GetAppDataFolder());
            ASSERT_TRUE(appData.is_absolute());
            // The suite keeps a user's data in the OEM's folder of the desktop's data folder.
            std::filesystem::path data = home / ".local" / "share" / "Calder" / "Wexley";
            folders.push_back(data);
            std::filesystem::create_directories(data / "UIScripts");
            std::ofstream(data / "UIScripts" / "page.html") << "p";
            std::ofstream(data / "SpoolerMon.xml") << "<s/>";
            std::ofstream(data / "Config.xml") << "<c/>";
            std::ofstream(home / "notes.txt") << "mine";
        }
        common = FileUtil::GetCommonAllUsersFolder();
        ASSERT_FALSE(common.empty());
        std::ofstream(plat::toPath(common) / "shared.xml") << "<x/>";
    }
    void TearDown() override
    {
        ui->SetUserHomes({});
        ui->SetUninstallSignal({});
        ui->SetInstallerCheck({});
        WorkflowTest::TearDown();
    }
    bool exists(const std::filesystem::path& p) { return std::filesystem::exists(p); }

    std::vector<std::filesystem::path> homes, folders;
    std::wstring common;
    int uninstallSignals = 0;
    bool installer = true;
};

TEST_F(CleanUpTest, RemovalsTouchOnlyWhatTheyName)
{
    auto& alerts = logic(L"alertsettings");
    auto& other = logic(L"otherlogic");
    struct Case {
        const wchar_t* command;
        bool uiScripts, spooler, folder;
    } cases[] = {
        {L"us", false, true, true},
        {L"u", false, false, true},
        {L"ur", false, false, false},
    };
    for (const Case& c : cases) {
        MakeFolders();
        uninstallSignals = 0;
        alerts.setupRequests.clear();
        alerts.profileRequests.clear();
        other.setupRequests.clear();
        other.profileRequests.clear();
        EXPECT_EQ(ui->CleanUpUserData(c.command), 1);
        EXPECT_EQ(uninstallSignals, 1);
        for (std::size_t i = 0; i < homes.size(); ++i) {
            EXPECT_EQ(exists(folders[i] / "UIScripts"), c.uiScripts) << plat::toUtf8(c.command);
            EXPECT_EQ(exists(folders[i] / "SpoolerMon.xml"), c.spooler) << plat::toUtf8(c.command);
            EXPECT_EQ(exists(folders[i]), c.folder) << plat::toUtf8(c.command);
            EXPECT_TRUE(exists(homes[i] / "notes.txt"));
        }
        EXPECT_FALSE(exists(plat::toPath(common) / "shared.xml"));
        std::wstring list = plat::toWide(folders[0]) + L"|" + plat::toWide(folders[1]) + L"|";
        if (std::wstring(c.command) == L"us") {
            EXPECT_EQ(alerts.profileRequests, (std::vector<std::pair<int, std::wstring>>{{1, list}}));
            EXPECT_TRUE(other.profileRequests.empty());
            EXPECT_TRUE(other.setupRequests.empty());
        } else {
            EXPECT_EQ(alerts.setupRequests, (std::vector<std::pair<int, std::wstring>>{{0, list}}));
            EXPECT_EQ(other.setupRequests, (std::vector<std::pair<int, std::wstring>>{{0, list}}));
        }
    }
}

TEST_F(CleanUpTest, OnlyTheInstallerMayRemoveEveryUsersData)
{
    installer = false;
    EXPECT_EQ(ui->CleanUpUserData(L"ur"), 0);
    EXPECT_EQ(uninstallSignals, 0);
    for (const auto& f : folders)
        EXPECT_TRUE(exists(f / "UIScripts"));
    EXPECT_TRUE(exists(plat::toPath(common) / "shared.xml"));

    // "up" hands the folders to the three settings classes only.
    installer = true;
    auto& scan = logic(L"pcscansettings");
    auto& other = logic(L"otherlogic");
    EXPECT_EQ(ui->NotifyProfileUpdate(L"up"), 1);
    EXPECT_EQ(scan.profileRequests.size(), 1u);
    EXPECT_EQ(scan.profileRequests[0].first, 0);
    EXPECT_TRUE(other.profileRequests.empty());
    EXPECT_EQ(ui->NotifyProfileUpdate(L"us"), 0);
    ui->SetUserHomes([] { return std::vector<std::filesystem::path>{}; });
    EXPECT_EQ(ui->NotifyProfileUpdate(L"up"), 0);
}
