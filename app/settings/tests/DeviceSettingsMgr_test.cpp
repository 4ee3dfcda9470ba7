// The settings manager and its copy, eco and emulation pages against the simulated device: event
// routing, the loading worker, the save flow with its messages, and the documents sent and shown.
#include "settings/CopySettings.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/EcoSettings.h"
#include "settings/EmulationSettings.h"

#include "UIManager.h"
#include "common/FileUtil.h"
#include "controls/CDevSettingLoginDlg.h"
#include "devsim/device.h"
#include "qt_app.h"
#include "qvrtest/devicelogin.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "usb_fixture.h"

#include <plat/text.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using QVR::DevSett::DeviceSettingsMgr;

namespace {

const fs::path kFixtures = SETTINGS_FIXTURES;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A page document of the all-users "UIScripts" folder as text.
std::string pageFile(const std::string& name)
{
    return readFile(plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts/" + name);
}

// Messages shown while it lives, answered with OK.
struct Messages {
    std::vector<std::wstring> shown;
    Messages()
    {
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            shown.push_back(text);
            return UIManager::kIdOk;
        });
    }
    ~Messages() { UIManager::Instance()->SetMessageBoxTestHook({}); }
};

// One event through the manager; the answer as text.
struct Answer {
    int result = 0;
    std::wstring text;
};
Answer send(DeviceSettingsMgr& mgr, const std::wstring& event, const std::wstring& data = L"",
            const std::wstring& preset = L"")
{
    std::vector<wchar_t> buffer(DeviceSettingsMgr::kAnswerChars, 0);
    std::copy(preset.begin(), preset.end(), buffer.begin());
    Answer a;
    a.result = mgr.OnEvent(L"DeviceSettingsMgr", event.c_str(), data.c_str(), buffer.data());
    a.text = buffer.data();
    return a;
}

// A page that records what it was sent and answers a set text.
struct FakePage : ILogicClass {
    std::vector<std::wstring>* log = nullptr;
    std::wstring name;
    std::wstring saveAnswer = L"<result>TRUE</result>";
    int saveResult = 1;
    int loads = 0;
    std::vector<std::pair<std::wstring, std::wstring>> events; // control id, event
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* id, const wchar_t* event, const wchar_t*, wchar_t* answer) override
    {
        events.emplace_back(id, event);
        std::wstring e = event;
        if (log)
            log->push_back(name + L":" + e);
        if (e == L"PAGE_LOAD") {
            ++loads;
            std::wstring path = L"/pages/" + name + L".xml";
            std::wcscpy(answer, path.c_str());
            return 1;
        }
        if (e == L"PAGE_SAVE" || e == L"PAGE_DEFAULT") {
            std::wcscpy(answer, saveAnswer.c_str());
            return saveResult;
        }
        std::wstring done = L"done";
        std::wcscpy(answer, done.c_str());
        return 7;
    }
};

// A device on a loopback address of its own serving the configuration document, with the log-in
// asked for by the save path.
struct NetworkDevice {
    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;

    explicit NetworkDevice(const std::string& storeAnswers = "", const std::string& pjl = "")
    {
        std::string xml =
            "<device model=\"QVR T1\"><user id=\"admin\" password=\"secret\"/><http>"
            "<path name=\"/QVR/QVR.XML\" method=\"GET\" type=\"text/xml\"/>"
            "<path name=\"/QVR/StoreQVR.cgi\" method=\"POST\" auth=\"basic\" type=\"text/html\">" +
            storeAnswers + "</path></http>" + pjl + "<configuration file=\"QVR.XML\"/></device>";
        devsim::Options o = devsim::Options::at(address.ip());
        if (pjl.empty())
            o.rawPort = 0;
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, kFixtures), o);
        device->start();
    }
    DeviceData record() const
    {
        DeviceData d;
        d.uniqueid = 5;
        d.status = 2;
        d.isqvrsupported = 1;
        d.ipaddress = plat::fromUtf8(address.ip());
        return d;
    }
    // Ends the device and keeps its address: no other test's device can answer there meanwhile.
    void stop() { device.reset(); }
    std::vector<devsim::HttpRecord> gets() { return device->records().httpTo("/QVR/QVR.XML"); }
    std::vector<devsim::HttpRecord> stores() { return device->records().httpTo("/QVR/StoreQVR.cgi"); }
    // The documents the device accepted.
    std::vector<std::string> saves() { return device->configuration()->saves(); }
};

// The manager with its pages, set up with the UI manager, the device selected and the log-in
// dialog answering the device's user.
struct Settings : ::testing::Test {
    Messages messages;
    DeviceSettingsMgr mgr;
    int logins = 0;

    void SetUp() override
    {
        // A program folder with a page layout, so the UI manager starts and publishes its log-ins.
        fs::path program = qvrtest::currentHome().root() / "program";
        fs::create_directories(program / "HTML Layouts");
        std::ofstream(program / "HTML Layouts" / "index.html") << "page";
        UIManager::Instance()->SetProgramFolder(program);
        ASSERT_EQ(UIManager::Instance()->Initialize(0), 1);
        mgr.initLogicClass(UIManager::Instance());
        settingstest::app();
        // A credential document to keep the log-in in.
        qvrtest::StoreDeviceLogin(*UIManager::Instance(), L"", L"");
        CDevSettingLoginDlg::SetTestHook([this](CDevSettingLoginDlg& d) {
            ++logins;
            d.IdField()->setText("admin");
            d.PasswordField()->setText("secret");
            d.LoginButton()->click();
        });
    }
    void TearDown() override
    {
        CDevSettingLoginDlg::SetTestHook(nullptr);
        qvrtest::ClearDeviceLogins();
        mgr.unInitLogicClass();
        UIManager::Instance()->ClearSelectedDevice();
        UIManager::Instance()->UnInitialize(0);
        UIManager::Instance()->SetProgramFolder({});
    }
    void select(const DeviceData& d) { UIManager::Instance()->SetSelectedDevice(d); }
};

} // namespace

TEST(DeviceSettingsMgr, MakeToWellFormXmlCutsAfterTheFirstRootEnd)
{
    struct Case {
        std::wstring in;
        bool result;
        std::wstring out;
    } cases[] = {
        {L"", false, L""},
        {L"<root><a/></root>\0\x01junk</root>", true, L"<root><a/></root>"},
        {L"<root><a/>", true, L""},
        {L"</root>", true, L""},
    };
    for (const Case& c : cases) {
        std::wstring text = c.in;
        EXPECT_EQ(DeviceSettingsMgr::MakeToWellFormXml(text), c.result) << plat::toUtf8(c.in);
        EXPECT_EQ(text, c.out) << plat::toUtf8(c.in);
    }
}

TEST(DeviceSettingsMgr, RoutesEventsToTheNamedPageAndBroadcastsInNameOrder)
{
    NetworkDevice net;
    UIManager::Instance()->SetSelectedDevice(net.record());
    DeviceSettingsMgr mgr;
    std::vector<std::wstring> log;
    FakePage pages[4];
    const wchar_t* names[] = {L"MachineSettings", L"invoiceSettings", L"AddressBook", L"EcoSettings"};
    for (int i = 0; i < 4; ++i) {
        pages[i].log = &log;
        pages[i].name = names[i];
        mgr.RegisterPage(names[i], &pages[i]);
    }
    Answer a = send(mgr, L"EcoSettings.CUSTOM.onsave", L"x");
    EXPECT_EQ(a.result, 7);
    EXPECT_EQ(a.text, L"done");
    EXPECT_EQ(pages[3].events.back(),
              std::make_pair(std::wstring(L"DeviceSettingsMgr"), std::wstring(L"CUSTOM.ONSAVE")));
    a = send(mgr, L"PAGE_SAVE", L"", L"untouched");
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.text, L"untouched");
    EXPECT_EQ(send(mgr, L"ecosettings.EDIT_CLICK", L"", L"untouched").text, L"untouched");
    EXPECT_EQ(send(mgr, L"ON_DEV_SETTING_STATUS").text,
              FileUtil::GetAllUsersFolder() + L"/UIScripts/MachineSettings.xml");
    EXPECT_EQ(send(mgr, L"ON_DEV_SETTING_STOP").result, 1);

    log.clear();
    a = send(mgr, L"PAGE_LOAD");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"AddressBook:PAGE_LOAD", L"EcoSettings:PAGE_LOAD",
                                              L"MachineSettings:PAGE_LOAD", L"invoiceSettings:PAGE_LOAD"}));
    EXPECT_EQ(a.text, L"/pages/invoiceSettings.xml");
    EXPECT_EQ(mgr.GetXmlVersion(), 2.5f);
    EXPECT_NE(mgr.GetDeviceDocument().find(L"<Darkness CURRENT=\"3\""), std::wstring::npos);
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(DeviceSettingsMgr, SaveFlowFollowsResultCancelAndDisplayMsg)
{
    const std::wstring ok = L"Changed settings are saved to device successfully";
    const std::wstring failed = L"Failed to save settings to device";
    struct Case {
        std::wstring event;
        std::wstring pageAnswer;
        int pageResult;
        bool reread;   // the document is read again
        bool reloaded; // the pages got PAGE_LOAD again
        std::vector<std::wstring> shown;
        std::wstring answer;
    } cases[] = {
        {L"PAGE_SAVE", L"<result>TRUE</result>", 1, true, true, {ok}, L"TRUE:Login_Success"},
        {L"PAGE_DEFAULT",
         L"<result>TRUE</result>",
         1,
         true,
         true,
         {L"Default setting values are applied to device successfully"},
         L"TRUE:Login_Success"},
        {L"PAGE_SAVE",
         L"<cancel>FALSE</cancel><DisplayMsg>TRUE</DisplayMsg><result>FALSE</result>",
         0,
         false,
         false,
         {failed},
         L"FALSE:Login_Success"},
        {L"PAGE_DEFAULT",
         L"<result>false</result>",
         0,
         false,
         false,
         {L"Failed to apply default setting to device"},
         L"FALSE:Login_Success"},
        {L"PAGE_SAVE",
         L"<result>FALSE</result><DisplayMsg>FALSE</DisplayMsg>",
         0,
         false,
         false,
         {},
         L"FALSE:Login_Canceled"},
        {L"PAGE_SAVE",
         L"<cancel>TRUE</cancel><result>FALSE</result>",
         0,
         false,
         false,
         {},
         L"FALSE:Login_Canceled"},
        {L"PAGE_SAVE",
         L"<cancel>TRUE</cancel><result>TRUE</result>",
         1,
         true,
         false,
         {},
         L"TRUE:Login_Canceled"},
        {L"PAGE_SAVE", L"<result>TRUE</result>", 0, true, true, {failed}, L"FALSE:Login_Success"},
    };
    NetworkDevice net;
    UIManager::Instance()->SetSelectedDevice(net.record());
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.event + L" " + c.pageAnswer));
        Messages messages;
        DeviceSettingsMgr mgr;
        FakePage copy, other;
        copy.name = L"CopySettings";
        copy.saveAnswer = c.pageAnswer;
        copy.saveResult = c.pageResult;
        other.name = L"Other";
        mgr.RegisterPage(L"CopySettings", &copy);
        mgr.RegisterPage(L"Other", &other);
        net.device->records().clear();
        Answer a = send(mgr, L"CopySettings." + c.event);
        EXPECT_EQ(a.result, c.pageResult);
        EXPECT_EQ(a.text, c.answer);
        EXPECT_EQ(net.gets().size(), c.reread ? 1u : 0u);
        EXPECT_EQ(copy.loads, c.reloaded ? 1 : 0);
        EXPECT_EQ(other.loads, c.reloaded ? 1 : 0);
        EXPECT_EQ(messages.shown, c.shown);
    }
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(DeviceSettingsMgr, ASaveWhoseReReadFailsSaysSavedThenNotResponding)
{
    NetworkDevice net;
    UIManager::Instance()->SetSelectedDevice(net.record());
    Messages messages;
    DeviceSettingsMgr mgr;
    FakePage copy;
    copy.name = L"CopySettings";
    mgr.RegisterPage(L"CopySettings", &copy);
    net.stop();
    Answer a = send(mgr, L"CopySettings.PAGE_SAVE");
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.text, FileUtil::GetAllUsersFolder() + L"/UIScripts/noinfo.htm");
    EXPECT_EQ(messages.shown, (std::vector<std::wstring>{L"Changed settings are saved to device successfully",
                                                         DeviceSettingsMgr::kNotResponding}));
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(DeviceSettingsMgr, NoDocumentIsALoadFailureWithItsMessage)
{
    devsim::Description d = usbtest::description();
    d.usb.documents[0xF5].bytes = "<root><QVRInfo><Copy/></QVRInfo>";
    usbtest::SimulatedUsb usb(std::move(d));
    DeviceData usbRecord;
    usbRecord.uniqueid = 4;
    usbRecord.isusb = 1;
    usbRecord.isqvrsupported = 1;
    usbRecord.portname = L"USB001";
    usbRecord.vendorid = usbtest::kVendor;
    usbRecord.productid = usbtest::kProduct;
    usbRecord.modelname = L"QVR T100";
    NetworkDevice net;
    net.stop();
    const DeviceData stopped = net.record();
    DeviceData silent = stopped;
    silent.status = 5;
    for (const DeviceData& record : {usbRecord, stopped, silent}) {
        UIManager::Instance()->SetSelectedDevice(record);
        Messages messages;
        DeviceSettingsMgr mgr;
        FakePage copy;
        mgr.RegisterPage(L"CopySettings", &copy);
        Answer a = send(mgr, L"PAGE_LOAD");
        EXPECT_EQ(a.result, 0);
        EXPECT_EQ(a.text, FileUtil::GetAllUsersFolder() + L"/UIScripts/noinfo.htm");
        EXPECT_EQ(messages.shown, std::vector<std::wstring>{DeviceSettingsMgr::kNotResponding});
        EXPECT_EQ(copy.loads, 0);
        EXPECT_EQ(mgr.GetDeviceDocument(), L" ");
    }
    UIManager::Instance()->ClearSelectedDevice();
}

// A page whose load waits until the test lets it go, then notes the manager's UI manager and whether
// the other pages are still set up (the address book's popup still registered).
struct SlowPage : FakePage {
    DeviceSettingsMgr* manager = nullptr;
    std::atomic<bool> entered{false}, released{false}, finished{false}, pagesUp{false};
    std::atomic<IUIManager*> seen{nullptr};
    int OnEvent(const wchar_t* id, const wchar_t* event, const wchar_t* data, wchar_t* answer) override
    {
        if (std::wstring(event) == L"PAGE_LOAD") {
            entered = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = manager->GetUIManager();
            pagesUp = UIManager::Instance()->checkAvailbleLogicClass(L"addressbook_popup_add_individual");
            finished = true;
        }
        return FakePage::OnEvent(id, event, data, answer);
    }
};

TEST(DeviceSettingsMgr, TakingTheManagerDownWaitsForASlowLoadingWorker)
{
    settingstest::app();
    NetworkDevice net;
    UIManager::Instance()->SetSelectedDevice(net.record());
    qvrtest::ScopedFakeClock clock; // the stop's own wait passes at once
    DeviceSettingsMgr mgr;
    mgr.initLogicClass(UIManager::Instance());
    SlowPage slow;
    slow.manager = &mgr;
    mgr.RegisterPage(L"CopySettings", &slow);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (slow.entered && UIManager::Instance()->CloseLoadingDialog(L"DEVICESETTING_INFO_PROGRESS") == 1)
            closer.stop();
    });
    closer.start(10);
    ASSERT_EQ(send(mgr, L"ON_DEV_SETTING_INITIALIZE").result, 1);
    ASSERT_TRUE(slow.entered);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        slow.released = true;
    });
    mgr.unInitLogicClass();
    const bool finishedFirst = slow.finished;
    release.join();
    EXPECT_TRUE(finishedFirst);
    EXPECT_TRUE(slow.pagesUp);
    EXPECT_EQ(slow.seen.load(), UIManager::Instance());
    EXPECT_FALSE(UIManager::Instance()->checkAvailbleLogicClass(L"addressbook_popup_add_individual"));
    EXPECT_EQ(mgr.GetUIManager(), nullptr);
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(DeviceSettingsMgr, LoadingWorkerLoadsThePagesBehindTheLoadingDialog)
{
    settingstest::app();
    {
        // A status before any visit closes no dialog, so the next visit's dialog stays up.
        DeviceSettingsMgr before;
        EXPECT_EQ(send(before, L"ON_DEV_SETTING_STATUS").text,
                  FileUtil::GetAllUsersFolder() + L"/UIScripts/MachineSettings.xml");
    }
    for (bool answering : {true, false}) {
        SCOPED_TRACE(answering);
        auto net = std::make_unique<NetworkDevice>();
        UIManager::Instance()->SetSelectedDevice(net->record());
        if (!answering)
            net->stop();
        Messages messages;
        DeviceSettingsMgr mgr;
        FakePage copy;
        mgr.RegisterPage(L"CopySettings", &copy);
        // The page's call waits in the dialog, so the load closes it: the page asks after it.
        EXPECT_EQ(send(mgr, L"ON_DEV_SETTING_INITIALIZE").result, 1);
        EXPECT_EQ(send(mgr, L"ON_DEV_SETTING_STATUS").text,
                  FileUtil::GetAllUsersFolder() +
                      (answering ? L"/UIScripts/MachineSettings.xml" : L"/UIScripts/noinfo.htm"));
        EXPECT_EQ(copy.loads, answering ? 1 : 0);
        EXPECT_EQ(messages.shown.size(), answering ? 0u : 1u);
        EXPECT_EQ(send(mgr, L"ON_DEV_SETTING_STOP").result, 1);
    }
    UIManager::Instance()->ClearSelectedDevice();
}

TEST_F(Settings, CopyPageSavesAfterTheLogInAndShowsTheDevicesNewValue)
{
    NetworkDevice net;
    select(net.record());
    Answer a = send(mgr, L"PAGE_LOAD");
    ASSERT_EQ(a.result, 1);
    std::string page = pageFile("CopySettings.xml");
    EXPECT_NE(page.find("<?xml-stylesheet href=\"CopySettings.xslt\" type=\"text/xsl\"?>"),
              std::string::npos);
    EXPECT_NE(page.find("<Darkness CURRENT=\"3\""), std::string::npos) << page;
    EXPECT_NE(page.find("<!-- copies of a job -->"), std::string::npos) << page;
    EXPECT_EQ(mgr.GetAddressBook().GetXmlVersion(), 2.5f);
    EXPECT_NE(page.find("</Collate>\n    <XMLVersion>2.5</XMLVersion></Copy>"), std::string::npos) << page;
    EXPECT_EQ(send(mgr, L"CopySettings.PAGE_GETDEPENDENCY").text,
              L"<dependencies><dependency><entity>Collate</entity><depends><depend>Copies</depend></depends>"
              L"</dependency></dependencies>");

    a = send(mgr, L"CopySettings.PAGE_SAVE",
             L"<PrinterSettingsInfo><Copy><Darkness CURRENT=\"5\"/></Copy></PrinterSettingsInfo>");
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.text, L"TRUE:Login_Success");
    EXPECT_EQ(logins, 1);
    auto stores = net.stores();
    ASSERT_GE(stores.size(), 2u);
    EXPECT_EQ(stores.front().status, 401);
    EXPECT_TRUE(stores.back().credentialsValid);
    EXPECT_EQ(stores.back().status, 200);
    ASSERT_EQ(stores.back().parts.size(), 1u);
    EXPECT_EQ(stores.back().parts[0].content,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo><Copy>"
              "<Darkness CURRENT=\"5\"/></Copy></QVRInfo></root>");
    EXPECT_EQ(messages.shown,
              std::vector<std::wstring>{L"Changed settings are saved to device successfully"});
    EXPECT_NE(pageFile("CopySettings.xml").find("<Darkness CURRENT=\"5\""), std::string::npos);
}

TEST_F(Settings, CopyPageSavesOverUsbDocumentsAndOlderSettingsFrames)
{
    struct Case {
        bool configurationDocument;
        const char* fixture;
        const char* group;
    } cases[] = {{true, "QVR.XML", "QVRInfo"}, {false, "settings.xml", "PrinterSettingsInfo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        devsim::Description d = usbtest::description();
        d.configuration = std::make_shared<devsim::ConfigState>(readFile(kFixtures / c.fixture));
        usbtest::SimulatedUsb usb(std::move(d));
        DeviceData record;
        record.uniqueid = 4;
        record.isusb = 1;
        record.isqvrsupported = c.configurationDocument ? 1 : 0;
        record.portname = L"USB001";
        record.vendorid = usbtest::kVendor;
        record.productid = usbtest::kProduct;
        record.modelname = L"QVR T100";
        select(record);
        messages.shown.clear();
        ASSERT_EQ(send(mgr, L"PAGE_LOAD").result, 1);
        Answer a = send(mgr, L"CopySettings.PAGE_SAVE",
                        L"<PrinterSettingsInfo><Copy><Copies CURRENT=\"4\"/></Copy></PrinterSettingsInfo>");
        EXPECT_EQ(a.text, L"TRUE:Login_Success");
        ASSERT_EQ(usb.device().configuration()->saves().size(), 1u);
        EXPECT_EQ(usb.device().configuration()->saves()[0],
                  std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><") + c.group +
                      "><Copy><Copies CURRENT=\"4\"/></Copy></" + c.group + "></root>");
        EXPECT_EQ(messages.shown,
                  std::vector<std::wstring>{L"Changed settings are saved to device successfully"});
        EXPECT_NE(pageFile("CopySettings.xml").find("<Copies CURRENT=\"4\""), std::string::npos);
    }
}

TEST_F(Settings, CopyPageWithoutTheGroupWritesAnEmptyRootAndAnUnsavablePageAnswersNothing)
{
    QVR::DevSett::CopySettings copy;
    copy.SetManager(&mgr);
    copy.initLogicClass(UIManager::Instance());
    DeviceData record;
    record.uniqueid = 9;
    record.isqvrsupported = 1;
    select(record);
    std::vector<wchar_t> buffer(DeviceSettingsMgr::kAnswerChars, 0);
    EXPECT_EQ(copy.OnEvent(L"", L"PAGE_LOAD",
                           L"<root><XMLVersion>1</XMLVersion><QVRInfo><Copy/></QVRInfo></root>",
                           buffer.data()),
              1);
    EXPECT_NE(pageFile("CopySettings.xml").find("<Copy/>"), std::string::npos)
        << pageFile("CopySettings.xml");
    EXPECT_EQ(pageFile("CopySettings.xml").find("XMLVersion"), std::string::npos);
    EXPECT_EQ(copy.OnEvent(L"", L"page_load", L"", buffer.data()), 0);
    // A folder in the page document's place: the page cannot be written, and the older page is gone.
    fs::path file = plat::toUtf8(copy.GetPagePath());
    fs::remove(file);
    fs::create_directories(file / "blocked");
    EXPECT_EQ(copy.OnEvent(L"", L"PAGE_LOAD", L"<root/>", buffer.data()), 0);
    EXPECT_EQ(std::wstring(buffer.data()), L"");
    fs::remove_all(file);
}

TEST_F(Settings, EcoPasswordRuleRefusesAForcedModeWithAShortPassword)
{
    NetworkDevice net;
    select(net.record());
    struct Case {
        const wchar_t* mode;
        const wchar_t* password;
        bool sent;
    } cases[] = {{L"Eco_OnForced", L"abc", false},
                 {L"eco_ONFORCED", L"", false},
                 {L"Eco_OnForced", L"abcd", true},
                 {L"Eco_Off", L"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(std::wstring(c.mode) + L"/" + c.password));
        net.device->configuration();
        std::size_t before = net.saves().size();
        messages.shown.clear();
        Answer a = send(mgr, L"EcoSettings.PAGE_SAVE",
                        std::wstring(L"<PrinterSettingsInfo><Eco><EcoModeSelect CURRENT=\"") + c.mode +
                            L"\"/><Eco_Password CURRENT=\"" + c.password + L"\"/></Eco></PrinterSettingsInfo>");
        EXPECT_EQ(net.saves().size(), before + (c.sent ? 1 : 0));
        EXPECT_EQ(a.text, c.sent ? L"TRUE:Login_Success" : L"FALSE:Login_Canceled");
        EXPECT_EQ(messages.shown,
                  std::vector<std::wstring>{c.sent ? L"Changed settings are saved to device successfully"
                                                   : L"Password should be more than 3 characters"});
    }
}

TEST_F(Settings, EcoCustomValuesGoFirstAndReturnToTheSnapshot)
{
    NetworkDevice net;
    select(net.record());
    ASSERT_EQ(send(mgr, L"PAGE_LOAD").result, 1);
    std::string popup = pageFile("EcoCustomSettings.xml");
    EXPECT_NE(popup.find("<Toner><TonerSave CURRENT=\"OFF\""), std::string::npos) << popup;
    const std::wstring custom =
        L"<PrinterSettingsInfo><EcoSimulator><Toner><TonerSave CURRENT=\"ON\"/></Toner>"
        L"<Paper><NUp CURRENT=\"2\"/></Paper></EcoSimulator></PrinterSettingsInfo>";
    send(mgr, L"EcoSettings.CUSTOM.ONSAVE", custom);
    popup = pageFile("EcoCustomSettings.xml");
    EXPECT_NE(popup.find("<TonerSave CURRENT=\"ON\""), std::string::npos) << popup;
    EXPECT_NE(popup.find("<NUp/>"), std::string::npos) << popup;
    send(mgr, L"EcoSettings.SET_LOAD_FLAG");
    EXPECT_NE(pageFile("EcoCustomSettings.xml").find("<TonerSave CURRENT=\"OFF\""), std::string::npos);
    EXPECT_EQ(send(mgr, L"EcoSettings.PAGE_SAVE").result, 0);
    EXPECT_TRUE(net.saves().empty());

    send(mgr, L"EcoSettings.CUSTOM.ONSAVE", custom);
    Answer a =
        send(mgr, L"EcoSettings.PAGE_SAVE",
             L"<PrinterSettingsInfo><Eco><EcoModeSelect CURRENT=\"Eco_On\"/></Eco></PrinterSettingsInfo>");
    EXPECT_EQ(a.text, L"TRUE:Login_Success");
    auto saves = net.saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_NE(saves[0].find("<QVRInfo><Eco><EcoSimulator><Toner><TonerSave CURRENT=\"ON\"/>"), std::string::npos)
        << saves[0];
    EXPECT_NE(saves[1].find("<EcoModeSelect CURRENT=\"Eco_On\"/>"), std::string::npos);
}

TEST_F(Settings, EcoCustomSaveThatFailsEndsTheSave)
{
    NetworkDevice net("<answer status=\"500\"/>");
    select(net.record());
    ASSERT_EQ(send(mgr, L"PAGE_LOAD").result, 1);
    send(mgr, L"EcoSettings.CUSTOM.ONSAVE",
         L"<PrinterSettingsInfo><EcoSimulator><Toner><TonerSave CURRENT=\"ON\"/></Toner></EcoSimulator>"
         L"</PrinterSettingsInfo>");
    Answer a = send(mgr, L"EcoSettings.PAGE_SAVE", L"<PrinterSettingsInfo><Eco/></PrinterSettingsInfo>");
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.text, L"FALSE:Login_Success");
    EXPECT_EQ(messages.shown, std::vector<std::wstring>{L"Failed to save settings to device"});
    auto stores = net.stores();
    ASSERT_FALSE(stores.empty());
    for (const devsim::HttpRecord& r : stores)
        EXPECT_NE(r.parts.at(0).content.find("EcoSimulator"), std::string::npos) << r.parts.at(0).content;
}

// The custom values taken and the page's own values refused: the user is told which part the device
// holds, and the custom values are not sent again.
TEST_F(Settings, EcoSaveTakenHalfWaySaysWhichPartTheDeviceHolds)
{
    NetworkDevice net;
    select(net.record());
    ASSERT_EQ(send(mgr, L"PAGE_LOAD").result, 1);
    send(mgr, L"EcoSettings.CUSTOM.ONSAVE",
         L"<PrinterSettingsInfo><EcoSimulator><Toner><TonerSave CURRENT=\"ON\"/></Toner></EcoSimulator>"
         L"</PrinterSettingsInfo>");
    // The device refuses a setting it does not have.
    const std::wstring refused = L"<PrinterSettingsInfo><Eco><NoSuchSetting CURRENT=\"1\"/></Eco></PrinterSettingsInfo>";
    Answer a = send(mgr, L"EcoSettings.PAGE_SAVE", refused);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.text, L"FALSE:Login_Success");
    ASSERT_EQ(net.saves().size(), 1u);
    EXPECT_NE(net.saves()[0].find("EcoSimulator"), std::string::npos);
    EXPECT_EQ(messages.shown,
              (std::vector<std::wstring>{L"The eco simulator's custom values were saved to the device; the eco page's "
                                         L"other settings were not",
                                         L"Failed to save settings to device"}));
    const std::size_t stores = net.stores().size();
    send(mgr, L"EcoSettings.PAGE_SAVE", refused);
    auto again = net.stores();
    ASSERT_GT(again.size(), stores);
    for (std::size_t i = stores; i < again.size(); ++i)
        EXPECT_EQ(again[i].parts.at(0).content.find("EcoSimulator"), std::string::npos);
}

TEST_F(Settings, EmulationPrintsListsByPressingTheirButton)
{
    qvrtest::ScopedFakeClock clock;
    NetworkDevice net;
    select(net.record());
    struct Case {
        const wchar_t* event;
        const wchar_t* data;
        const char* pressed; // null: nothing sent
    } cases[] = {
        {L"PCLFONTLIST_PRINT", L"pclfontlist_print", "PCL_FontList"},
        {L"KSSM_PRINT", L"KSSM_FONTLIST", "KSSM_FontList"},
        {L"KSSM_PRINT", L"KSSM_PRINT", "KSSM_PRINT"},
        {L"GENERIC_PRINT", L"my_List", "my_List"},
        {L"GENERIC_PRINT", L"x\"/><Other CURRENT=\"1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.data));
        std::size_t before = net.device->configuration()->pressed().size();
        auto sleeps = clock->sleeps().size();
        EXPECT_EQ(send(mgr, std::wstring(L"EmulationSettings.") + c.event, c.data).result, 1);
        auto pressed = net.device->configuration()->pressed();
        ASSERT_EQ(pressed.size(), before + (c.pressed ? 1 : 0));
        if (c.pressed) {
            EXPECT_EQ(pressed.back(), c.pressed);
            auto s = clock->sleeps();
            EXPECT_NE(std::find(s.begin() + sleeps, s.end(), 15000u), s.end());
        }
        EXPECT_EQ(UIManager::Instance()->IsModalDlgShown(), 0);
    }
}

TEST_F(Settings, EmulationTypefacesAndTheEmulationChoiceKeptPerDevice)
{
    NetworkDevice net;
    select(net.record());
    const std::wstring untouched = L"untouched";
    EXPECT_EQ(send(mgr, L"EmulationSettings.GET_PCL_TYPEFACEINFO", L"Courier", untouched).text, untouched);
    ASSERT_EQ(send(mgr, L"PAGE_LOAD").result, 1);
    EXPECT_EQ(send(mgr, L"EmulationSettings.GET_PCL_TYPEFACEINFO", L"Courier").text,
              L"<PCL_Typeface><Pitch_ReadOnly>FALSE</Pitch_ReadOnly><Pitch>10.00</Pitch><PointSize_ReadOnly>"
              L"NOT_SUPPORTED</PointSize_ReadOnly><PointSize>12</PointSize><Courier>1</Courier>"
              L"<PCL_SymbolSet><PC8/><ROMAN8/></PCL_SymbolSet></PCL_Typeface>");
    EXPECT_EQ(
        send(mgr, L"EmulationSettings.GET_PCL_TYPEFACEINFO", L"Arial").text,
        L"<PCL_Typeface><Pitch_ReadOnly>NOT_SUPPORTED</Pitch_ReadOnly><Pitch></Pitch><PointSize_ReadOnly>"
        L"NOT_SUPPORTED</PointSize_ReadOnly><PointSize>11</PointSize><Courier>0</Courier>"
        L"<PCL_SymbolSet><ROMAN8/></PCL_SymbolSet></PCL_Typeface>");

    Answer a = send(mgr, L"EmulationSettings.PAGE_SAVE",
                    L"<PrinterSettingsInfo><Emulation><EmulationSetting><EmulationSelect CURRENT=\"PCL\"/>"
                    L"<Timeout CURRENT=\"30\"/></EmulationSetting></Emulation></PrinterSettingsInfo>");
    EXPECT_EQ(a.text, L"TRUE:Login_Success");
    ASSERT_EQ(net.saves().size(), 1u);
    EXPECT_EQ(net.saves()[0], "<root><QVRInfo><Emulation><EmulationSetting><Timeout CURRENT=\"30\"/>"
                              "</EmulationSetting></Emulation></QVRInfo></root>");
    EXPECT_NE(pageFile("EmulationSettings.xml").find("<EmulationSelect CURRENT=\"PCL\">"), std::string::npos);

    // Another device's page keeps its own value.
    NetworkDevice other;
    select(other.record());
    ASSERT_EQ(send(mgr, L"PAGE_LOAD").result, 1);
    EXPECT_NE(pageFile("EmulationSettings.xml").find("<EmulationSelect CURRENT=\"AUTO\">"),
              std::string::npos);
}

TEST_F(Settings, PclMacroTableFromTheDeviceAndDeletesDropRowsWithoutAFetch)
{
    qvrtest::ScopedFakeClock clock;
    NetworkDevice net("",
                      "<pjl enabledmacro=\"7\"><macro id=\"5\"/><macro id=\"7\"/><macro id=\"12\"/></pjl>");
    select(net.record());
    fs::path table = plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts/PCLManagement.xml";
    fs::create_directories(table.parent_path());
    fs::copy_file(fs::path(SETTINGS_PAGES) / "PCLManagement.xml", table,
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(send(mgr, L"EmulationSettings.PCLMACROMANAGEMENT_REFRESH").result, 1);
    std::string doc = readFile(table);
    EXPECT_NE(
        doc.find(
            "<MACRO><TABLEBODY><ROWS><ROW><ID>5</ID><CHECK>0</CHECK></ROW><ROW><ID>7</ID><CHECK>0</CHECK>"
            "<MACROENABLED>1</MACROENABLED></ROW><ROW><ID>12</ID><CHECK>0</CHECK></ROW></ROWS></TABLEBODY>"),
        std::string::npos)
        << doc;
    EXPECT_NE(doc.find("<FONT><TABLEBODY><ROWS/></TABLEBODY></FONT>"), std::string::npos) << doc;
    EXPECT_EQ(UIManager::Instance()->IsModalDlgShown(), 0);

    // The question: singular for one number named twice, "No" sends nothing.
    std::vector<std::wstring> asked;
    int reply = UIManager::kIdNo;
    UIManager::Instance()->SetMessageBoxTestHook([&](const std::wstring& text, unsigned) {
        asked.push_back(text);
        return reply;
    });
    const std::wstring twice =
        L"<DeleteInfo><PCL><MACRO><ROWS><ROW><ID> 7x</ID><ID>7</ID></ROW></ROWS></MACRO></PCL>"
        L"</DeleteInfo>";
    EXPECT_EQ(send(mgr, L"EmulationSettings.PCLMACROMANAGEMENT_DELETE", twice).text, L"FALSE");
    EXPECT_EQ(send(mgr, L"EmulationSettings.PCLMACROMANAGEMENT_DELETE", L"x", L"untouched").text,
              L"untouched");
    reply = UIManager::kIdYes;
    const std::size_t fetches = net.device->pjl().lines().size();
    Answer a = send(mgr, L"EmulationSettings.PCLMACROMANAGEMENT_DELETE", twice);
    EXPECT_EQ(a.text, L"TRUE");
    EXPECT_EQ(asked, std::vector<std::wstring>(2, L"Are you sure you want to delete the macro?"));
    doc = readFile(table);
    EXPECT_NE(doc.find("<ROWS><ROW><ID>5</ID><CHECK>0</CHECK></ROW><ROW><ID>12</ID>"), std::string::npos)
        << doc;
    auto lines = net.device->pjl().lines();
    for (std::size_t i = fetches; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("FSMACROINFO"), std::string::npos) << lines[i];

    // Several numbers cannot be enabled.
    messages.shown.clear();
    UIManager::Instance()->SetMessageBoxTestHook([&](const std::wstring& text, unsigned) {
        messages.shown.push_back(text);
        return UIManager::kIdOk;
    });
    EXPECT_EQ(send(mgr, L"EmulationSettings.PCLMACROMANAGEMENT_ENABLE",
                   L"<PCL><ENABLEMACRO><ROWS><ROW><ID>5</ID><ID>12</ID></ROW></ROWS></ENABLEMACRO></PCL>")
                  .result,
              0);
    EXPECT_EQ(messages.shown, std::vector<std::wstring>{L"Multiple macro(s) can not be enabled."});
}

TEST_F(Settings, EmulationPrintsAListOverUsbThroughTheDocumentAndTheSettingsFrames)
{
    qvrtest::ScopedFakeClock clock;
    for (bool configurationDocument : {true, false}) {
        SCOPED_TRACE(configurationDocument);
        devsim::Description d = usbtest::description();
        d.configuration = std::make_shared<devsim::ConfigState>(
            readFile(kFixtures / (configurationDocument ? "QVR.XML" : "settings.xml")));
        usbtest::SimulatedUsb usb(std::move(d));
        DeviceData record;
        record.uniqueid = 4;
        record.isusb = 1;
        record.isqvrsupported = configurationDocument ? 1 : 0;
        record.portname = L"USB001";
        record.vendorid = usbtest::kVendor;
        record.productid = usbtest::kProduct;
        record.modelname = L"QVR T100";
        select(record);
        EXPECT_EQ(send(mgr, L"EmulationSettings.PSFONTLIST_PRINT", L"PSFONTLIST_PRINT").result, 1);
        EXPECT_EQ(usb.device().configuration()->pressed(), std::vector<std::string>{"PostScript_FontList"});
        const std::string group = configurationDocument ? "QVRInfo" : "PrinterSettingsInfo";
        EXPECT_EQ(usb.device().configuration()->saves().at(0),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><" + group +
                      "><PostScript_FontList CURRENT=\"PRESSED\" /></" + group + "></root>");
    }
}
