// The settings logic over a fake UI manager: its screens, the main page built once per device and
// its document.
#include "PCScanSettingsLogic.h"
#include "pcscan_fixture.h"

#include "common/FileUtil.h"
#include "common/TavDataFile.h"
#include "pcscan/ScanActivationFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace pcscantest;
using namespace std::chrono_literals;

namespace {

using SelectingUIManager = TestUIManager;

// The page the logic answers for a screen; empty when it answers none.
std::wstring pageOf(PCScanSettingsLogic& logic, const wchar_t* screen)
{
    std::vector<wchar_t> page(PluginFrame::kPagePathChars, 0);
    return logic.initialize(screen, page.data()) == 1 ? std::wstring(page.data()) : std::wstring();
}

// A network device shown by its address.
DeviceData networkDevice(const wchar_t* printer, const wchar_t* ip)
{
    DeviceData d;
    d.printername = printer;
    d.ipaddress = ip;
    d.hostname = L"scanner.example";
    d.isusb = 0;
    d.displayhostname = 0;
    return d;
}

} // namespace

TEST(PCScanSettingsLogic, ScreensAndTheMainPageBuiltOncePerDevice)
{
    SelectingUIManager ui;
    ui.capsPath = capFixture("CAP.XML");
    ui.selected = networkDevice(L"QVR M5521cdn", L"192.168.0.5");
    PCScanSettingsLogic logic(5s);
    logic.initLogicClass(&ui);
    EXPECT_EQ(ui.classes.size(), 4u);
    EXPECT_EQ(ui.classes.count(L"pcscansettings.basic.formatoption"), 1u);

    const std::wstring data = FileUtil::GetAllUsersFolder();
    EXPECT_EQ(pageOf(logic, L"PCSCANSAVELOCATION"), data + L"/UIScripts/pcscansavelocation.htm");
    EXPECT_EQ(pageOf(logic, L"pcscanappcmdline"), data + L"/UIScripts/addapplicationparam.htm");
    EXPECT_TRUE(ui.documentRequests.empty()) << "no main page built for them";

    // Two requests, one of them on the prefetch worker: one build.
    std::wstring fromWorker;
    std::thread prefetch([&] { fromWorker = pageOf(logic, L"pcscansettings"); });
    const std::wstring page = pageOf(logic, L"pcscansettings");
    prefetch.join();
    EXPECT_EQ(page, data + L"/UIScripts/pcscansettings.xml");
    EXPECT_EQ(fromWorker, page);
    EXPECT_EQ(ui.documentRequests.size(), 1u);

    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    EXPECT_EQ(mgr->configFilePath_, data + L"/ScanConfig/PCScanConfig/192.168.0.5.xml");
    EXPECT_EQ(mgr->selectedProfileName_, L"My Documents~1") << "the first profile the page lists";
    const std::string written = readFile(plat::toUtf8(page));
    EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?xml-stylesheet "
                            "href=\"PCScanSettings.xslt\" type=\"text/xsl\"?>\n<pcscansettings>",
                            0),
              0u)
        << written.substr(0, 200);
    EXPECT_NE(written.find("<scanactivation>0</scanactivation></pcscansettings>"), std::string::npos);

    // "ResetPrefetch" for the same device keeps the page; for another one it is built again.
    std::vector<wchar_t> answer(PluginFrame::kAnswerChars, 0);
    logic.OnEvent(L"pcscansettings", L"ResetPrefetch", L"change", answer.data());
    EXPECT_EQ(pageOf(logic, L"pcscansettings"), page);
    EXPECT_EQ(ui.documentRequests.size(), 1u);
    ui.selected = networkDevice(L"QVR F110", L"192.168.0.6");
    ui.selected.displayhostname = 1;
    ui.capsPath = capFixture("flatbed.xml");
    logic.OnEvent(L"pcscansettings", L"ResetPrefetch", L"change", answer.data());
    EXPECT_EQ(pageOf(logic, L"pcscansettings"), page);
    EXPECT_EQ(ui.documentRequests.size(), 2u);
    EXPECT_EQ(mgr->configFilePath_, data + L"/ScanConfig/PCScanConfig/scanner.example.xml");
    EXPECT_NE(readFile(plat::toUtf8(page)).find("<DeviceUIType Value=\"NON_LCD\"/>"), std::string::npos);
    // A build whose device reads were stopped: the same device's page is built again.
    logic.OnEvent(L"pcscansettings", L"ResetPrefetch", L"stopped", answer.data());
    EXPECT_EQ(pageOf(logic, L"pcscansettings"), page);
    EXPECT_EQ(ui.documentRequests.size(), 3u);

    // Shown: the page gets the configuration document.
    std::vector<wchar_t> unused(PluginFrame::kAnswerChars, 0);
    logic.OnShow(L"", unused.data());
    ASSERT_EQ(ui.scripts.size(), 1u);
    EXPECT_EQ(ui.scripts[0], L"main/LoadFromXml/" + mgr->GetSettingsXml());

    logic.unInitLogicClass();
    EXPECT_TRUE(ui.classes.empty());
}

TEST(PCScanSettingsLogic, PageCarriesTheActivationState)
{
    SelectingUIManager ui;
    ui.capsPath = capFixture("CAP.XML");
    ui.selected = networkDevice(L"QVR M5521cdn", L"192.168.0.5");
    const std::wstring data = FileUtil::GetAllUsersFolder();
    ASSERT_TRUE(
        TavDataFile::Save(data + L"/ScanConfig/tav.xml", {{L"192.168.0.5", L"17"}, {L"usb001", L"18"}}));
    PCScanSettingsLogic logic(5s);
    logic.initLogicClass(&ui);
    // A network device activated without stored credentials: an empty user.
    const std::wstring page = pageOf(logic, L"pcscansettings");
    EXPECT_NE(readFile(plat::toUtf8(page))
                  .find("<scanactivation>1</scanactivation><scanactcred/></pcscansettings>"),
              std::string::npos);
    // With credentials: their user; the PIN stays out of the page.
    ASSERT_TRUE(ScanActivationFiles::SaveCredentials(ScanActivationFiles::CredentialFilePath(data),
                                                     {{L"192.168.0.5", {L"me & you", L"1234", L"5", L"U"}}}));
    logic.LoadActivationList();
    ASSERT_TRUE(logic.GetUIXml(false, true));
    std::string written = readFile(plat::toUtf8(page));
    EXPECT_NE(written.find("<scanactivation>1</scanactivation><scanactcred>me &amp; you</scanactcred>"),
              std::string::npos);
    EXPECT_EQ(written.find("1234"), std::string::npos);
    // USB, activated in other letters: no credential element.
    ui.selected.isusb = 1;
    ui.selected.portname = L"USB001";
    ASSERT_TRUE(logic.GetUIXml(false, false));
    EXPECT_NE(readFile(plat::toUtf8(page)).find("<scanactivation>1</scanactivation></pcscansettings>"),
              std::string::npos);
    // A temporary rebuild without temporary parameters (a profile added or moved) shows the
    // activation as it stands, not an unticked box.
    ASSERT_TRUE(logic.GetUIXml(true, false));
    EXPECT_NE(readFile(plat::toUtf8(page)).find("<scanactivation>1</scanactivation></pcscansettings>"),
              std::string::npos);
    // Not activated.
    ui.selected.portname = L"USB009";
    ASSERT_TRUE(logic.GetUIXml(false, false));
    EXPECT_NE(readFile(plat::toUtf8(page)).find("<scanactivation>0</scanactivation></pcscansettings>"),
              std::string::npos);
    logic.unInitLogicClass();
}

// Another device answering at the address of a device activated here: the page shows no activation
// and no user of the saved one, and the current user's check asks nothing.
TEST(PCScanSettingsLogic, AnotherDeviceAtTheAddressShowsNoActivation)
{
    SelectingUIManager ui;
    ui.capsPath = capFixture("flatbed.xml"); // no panel: the build checks the current user
    ui.selected = networkDevice(L"QVR M5521cdn", L"192.168.0.5");
    ui.anotherDevice = true;
    const std::wstring data = FileUtil::GetAllUsersFolder();
    ASSERT_TRUE(TavDataFile::Save(data + L"/ScanConfig/tav.xml", {{L"192.168.0.5", L"17"}}));
    ASSERT_TRUE(ScanActivationFiles::SaveCredentials(ScanActivationFiles::CredentialFilePath(data),
                                                     {{L"192.168.0.5", {L"saved user", L"", L"5", L"U"}}}));
    PCScanSettingsLogic logic(5s);
    logic.initLogicClass(&ui);
    const std::string written = readFile(plat::toUtf8(pageOf(logic, L"pcscansettings")));
    EXPECT_NE(written.find("<scanactivation>0</scanactivation></pcscansettings>"), std::string::npos);
    EXPECT_EQ(written.find("saved user"), std::string::npos);
    EXPECT_EQ(ui.notified, std::vector<std::wstring>{L"ANOTHER_DEVICE_ANSWERS"});
    logic.unInitLogicClass();
}

TEST(PCScanSettingsLogic, FailedBuildAnswersNoPageAndIsRetried)
{
    SelectingUIManager ui;
    ui.capsPath = capFixture("CAP.XML");
    ui.selected = networkDevice(L"QVR M5521cdn", L"192.168.0.5");
    // A file where the page's folder belongs: the page cannot be written.
    PCScanSettingsLogic logic(5s);
    logic.initLogicClass(&ui);
    const std::filesystem::path scripts =
        std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
    std::filesystem::create_directories(scripts.parent_path());
    std::ofstream(scripts) << "a file where the folder belongs";
    EXPECT_EQ(pageOf(logic, L"pcscansettings"), L"");
    EXPECT_EQ(logic.PageCache().Current(), PCScanPageCache::Failed);
    std::filesystem::remove(scripts);
    EXPECT_NE(pageOf(logic, L"pcscansettings"), L"") << "the next request builds again";
    DeviceData usb = networkDevice(L"QVR M5521cdn", L"192.168.0.5");
    usb.isusb = 1;
    usb.portname = L"USB001";
    EXPECT_EQ(ScanActivationFiles::DeviceKey(usb), L"USB001");
    logic.unInitLogicClass();
}
