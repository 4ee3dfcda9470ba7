// The solution settings manager and its pages against the simulated device's solution document
// over loopback USB.
#include "settings/SolutionSetting.h"
#include "settings/SolutionSettingsMgr.h"

#include "UIManager.h"
#include "common/FileUtil.h"
#include "devsim/config_state.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "usb_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using QVR::SolSett::SolutionSetting;
using QVR::SolSett::SolutionSettingsMgr;

namespace fs = std::filesystem;

namespace {

const std::wstring kNotResponding =
    L"Device is not responding. Please check that it is turned on and it's connection status.";
const std::wstring kBusy = L"Printer is busy,please retry when printer is idle.";

// The file's text.
std::string read(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::wstring pagePath(const std::wstring& name)
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/" + name + L"Settings.xml";
}

// The messages shown while it lives, answered with OK.
struct Boxes {
    std::vector<std::wstring> shown;
    Boxes()
    {
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            shown.push_back(text);
            return UIManager::kIdOk;
        });
    }
    ~Boxes() { UIManager::Instance()->SetMessageBoxTestHook({}); }
};

struct SolutionSettings : ::testing::Test {
    std::unique_ptr<usbtest::SimulatedUsb> sim;
    DeviceData device;
    SolutionSettingsMgr mgr;
    Boxes boxes;

    SolutionSettings()
    {
        sim = std::make_unique<usbtest::SimulatedUsb>(
            devsim::parseDescription("<device model=\"QVR T100\"><usb vendor=\"0x1A2B\" product=\"0x3C4D\"/>"
                                     "<solution file=\"solution.xml\"/></device>",
                                     SETTINGS_FIXTURES));
        device.uniqueid = 4;
        device.status = 2;
        device.isusb = 1;
        device.vendorid = usbtest::kVendor;
        device.productid = usbtest::kProduct;
        device.modelname = L"QVR T100";
        UIManager::Instance()->SetSelectedDevice(device);
        mgr.initLogicClass(UIManager::Instance());
    }
    ~SolutionSettings() override
    {
        mgr.unInitLogicClass();
        UIManager::Instance()->ClearSelectedDevice();
    }
    // One event through the manager.
    std::pair<int, std::wstring> send(const std::wstring& event, const std::wstring& data = L"")
    {
        std::vector<wchar_t> buffer(10240, 0);
        int r = mgr.OnEvent(L"SolutionSettingsMgr", event.c_str(), data.c_str(), buffer.data());
        return {r, buffer.data()};
    }
};

TEST_F(SolutionSettings, OnePagePerGroupWithTheSameHeaders)
{
    auto [result, reply] = send(L"PAGE_LOAD");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(mgr.PageNames(), (std::vector<std::wstring>{L"Fax", L"Stamp"})); // the empty group has none
    const std::string headers =
        "<Headers><Fax STRING=\"Fax &amp; Forward\"/><Stamp STRING=\"Stamp\"/></Headers>";
    const std::string fax = read(pagePath(L"Fax")), stamp = read(pagePath(L"Stamp"));
    for (const std::string* page : {&fax, &stamp}) {
        EXPECT_NE(page->find("<?xml-stylesheet href=\"SolutionSettings.xslt\" type=\"text/xsl\"?>"),
                  std::string::npos);
        EXPECT_NE(page->find(headers), std::string::npos) << *page;
        EXPECT_NE(page->find("<PageManager>SolutionSettingsMgr</PageManager>"), std::string::npos);
        EXPECT_NE(page->find("<XMLVersion>1.0</XMLVersion>"), std::string::npos);
    }
    EXPECT_NE(fax.find("<Title>Fax &amp; Forward</Title>"), std::string::npos);
    EXPECT_NE(fax.find("<Forwarding CURRENT=\"OFF\""), std::string::npos);
    EXPECT_NE(fax.find("TITLE=\"Forward-Rule\""), std::string::npos) << fax; // the titled rule of its setting
    EXPECT_EQ(stamp.find("Forward-Rule"), std::string::npos);
    EXPECT_NE(stamp.find("<Resolution CURRENT=\"R300\""), std::string::npos);
    auto [r2, dependencies] = send(L"Fax.PAGE_GETDEPENDENCY");
    EXPECT_EQ(r2, 1);
    EXPECT_NE(dependencies.find(L"<entity>Forwarding</entity>"), std::wstring::npos)
        << plat::toUtf8(dependencies);
    auto [r3, resolved] =
        send(L"Fax.PAGE_RESOLVEDEPENDENCY",
             L"<depends><entity>Forwarding</entity><condition><ForwardNumber CURRENT=\"0\"/>"
             L"</condition></depends>");
    EXPECT_EQ(r3, 1);
    EXPECT_NE(resolved.find(L"Disable"), std::wstring::npos) << plat::toUtf8(resolved);
    EXPECT_TRUE(boxes.shown.empty());
}

// The worker's read behind the loading dialog, answered by the status poll.
TEST_F(SolutionSettings, StatusAnswersTheFirstPageOnceTheWorkerEnded)
{
    mgr.initLogicClass(nullptr); // no dialog to show
    auto [r, reply] = send(L"ON_SOLN_SETTING_INITIALIZE");
    qvrtest::ScopedFakeClock clock; // the close of a dialog that never shows waits on it
    EXPECT_EQ(r, 1);
    std::wstring status;
    for (int i = 0; i < 400 && status.empty(); ++i) {
        status = send(L"ON_SOLN_SETTING_STATUS").second;
        if (status.empty())
            usleep(5000);
    }
    EXPECT_EQ(status, pagePath(L"Fax"));
    EXPECT_EQ(send(L"ON_SOLN_SETTING_STOP").first, 1);
}

TEST_F(SolutionSettings, ASaveReachesTheDeviceAndIsReadBack)
{
    send(L"PAGE_LOAD");
    boxes.shown.clear();
    const std::wstring values =
        L"<SolutionSettings><Fax><Forwarding CURRENT=\"ON\"/><ForwardNumber CURRENT=\"0123\"/></Fax>"
        L"</SolutionSettings>";
    auto [result, reply] = send(L"Fax.PAGE_SAVE", values);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(reply, L"TRUE:Login_Success");
    ASSERT_EQ(sim->device().solution()->saves().size(), 1u);
    EXPECT_EQ(sim->device().solution()->saves()[0],
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root>" + plat::toUtf8(values) + "</root>");
    EXPECT_NE(read(pagePath(L"Fax")).find("<Forwarding CURRENT=\"ON\""), std::string::npos);
    EXPECT_EQ(boxes.shown, std::vector<std::wstring>{L"Changed settings are saved to device successfully"});
    // A save event in lower case is the page's own: no message and no second read.
    boxes.shown.clear();
    auto [r2, reply2] = send(L"Fax.page_save", values);
    EXPECT_EQ(r2, 1);
    EXPECT_EQ(reply2, L"<result>TRUE</result>");
    EXPECT_TRUE(boxes.shown.empty());
}

// A page of an earlier document is gone once a read no longer has its group.
TEST_F(SolutionSettings, PagesOfAnEarlierDocumentCannotBeSaved)
{
    send(L"PAGE_LOAD");
    ASSERT_EQ(mgr.PageNames().size(), 2u);
    sim.reset();
    sim = std::make_unique<usbtest::SimulatedUsb>(devsim::parseDescription(
        "<device model=\"QVR T100\"><usb vendor=\"0x1A2B\" product=\"0x3C4D\"><document selector=\"0xF6\" "
        "file=\"solution-stamp.xml\"/></usb></device>",
        SETTINGS_FIXTURES));
    send(L"PAGE_LOAD");
    EXPECT_EQ(mgr.PageNames(), std::vector<std::wstring>{L"Stamp"});
    auto [result, reply] = send(L"Fax.PAGE_SAVE", L"<SolutionSettings/>");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reply, L"");
}

TEST_F(SolutionSettings, ReadFailuresSayWhyAndLeadToNoInfo)
{
    const std::wstring noinfo = FileUtil::GetAllUsersFolder() + L"/UIScripts/noinfo.htm";
    sim.reset(); // the device cannot be opened: busy
    auto [r1, reply1] = send(L"PAGE_LOAD");
    EXPECT_EQ(r1, 0);
    EXPECT_EQ(reply1, noinfo);
    device.isusb = 0; // a network device has no solution settings
    UIManager::Instance()->SetSelectedDevice(device);
    auto [r2, reply2] = send(L"PAGE_LOAD");
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(reply2, noinfo);
    EXPECT_EQ(boxes.shown, (std::vector<std::wstring>{kBusy, kNotResponding}));
}

// A document without its closing "</root>" is no document.
TEST_F(SolutionSettings, ADocumentWithoutItsEndIsAFailedRead)
{
    sim.reset();
    sim = std::make_unique<usbtest::SimulatedUsb>(devsim::parseDescription(
        "<device model=\"QVR T100\"><usb vendor=\"0x1A2B\" product=\"0x3C4D\"><document selector=\"0xF6\" "
        "file=\"solution-cut.xml\"/></usb></device>",
        SETTINGS_FIXTURES));
    auto [result, reply] = send(L"PAGE_LOAD");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(mgr.PageNames().empty());
    EXPECT_EQ(boxes.shown, std::vector<std::wstring>{kNotResponding});
}

TEST(SolutionSetting, ValuesGoUnchangedAndOnlyOverUsb)
{
    SolutionSetting page(L"Fax", L"Fax");
    std::vector<wchar_t> buffer(10240, 0);
    EXPECT_EQ(page.OnEvent(L"x", L"PAGE_SAVE", L"<PrinterSettingsInfo/>", buffer.data()), 1); // no manager
    EXPECT_EQ(std::wstring(buffer.data()), L"TRUE");
    SolutionSettingsMgr mgr;
    page.SetManager(nullptr);
    DeviceData network;
    network.uniqueid = 5;
    network.isusb = 0;
    UIManager::Instance()->SetSelectedDevice(network);
    auto* owned = new SolutionSetting(L"Stamp", L"Stamp");
    owned->SetManager(&mgr);
    EXPECT_EQ(owned->OnEvent(L"x", L"PAGE_DEFAULT", L"<SolutionSettings/>", buffer.data()), 0);
    EXPECT_EQ(std::wstring(buffer.data()), L"<result>FALSE</result>");
    UIManager::Instance()->ClearSelectedDevice();
}

} // namespace

TEST(SolutionSetting, APageThatWasNotWrittenAnswersNoPath)
{
    SolutionSetting page(L"Fax", L"Fax");
    std::vector<wchar_t> buffer(10240, 0);
    const std::wstring document =
        L"<root><SolutionSettings><Fax><Forward CURRENT=\"1\"/></Fax></SolutionSettings></root>";
    ASSERT_EQ(page.OnEvent(L"x", L"PAGE_LOAD", document.c_str(), buffer.data()), 1);
    EXPECT_EQ(std::wstring(buffer.data()), pagePath(L"Fax"));
    // A document without the group, and a page that cannot be written: no path, no older page.
    EXPECT_EQ(page.OnEvent(L"x", L"PAGE_LOAD", L"<root><SolutionSettings/></root>", buffer.data()), 0);
    EXPECT_EQ(std::wstring(buffer.data()), L"");
    EXPECT_FALSE(fs::exists(plat::toUtf8(pagePath(L"Fax"))));
    fs::create_directories(fs::path(plat::toUtf8(pagePath(L"Fax"))) / "blocked");
    EXPECT_EQ(page.OnEvent(L"x", L"PAGE_LOAD", document.c_str(), buffer.data()), 0);
    EXPECT_EQ(std::wstring(buffer.data()), L"");
}
