// The settings page base: the page document and dependency text of a page load, the dependency
// question and the log-in check against the simulated device.
#include "settings/CommonSetting.h"
#include "settings/DeviceSettingsMgr.h"

#include "UIManager.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using QVR::DevSett::CommonSetting;
using QVR::DevSett::DeviceSettingsMgr;

namespace {

// A page over the "Network" section, as the network settings page sets itself up.
class NetworkPage : public CommonSetting {
public:
    NetworkPage()
    {
        std::wstring map;
        XmlText::SetTagValue(map, L"XML_PATH",
                             FileUtil::GetAllUsersFolder() + L"/UIScripts/NetworkSettings.xml");
        XmlText::SetTagValue(map, L"NODE_NAME", L"Network");
        XmlText::SetTagValue(map, L"OLD_NODE_NAME", L"Network");
        XmlText::SetTagValue(map, L"NEW_NODE_NAME", L"Network");
        XmlText::SetTagValue(map, L"XSLT_NAME", L"NetworkSettings.xslt");
        XmlText::SetTagValue(map, L"XML_NAME", L"NetworkSettings.xml");
        XmlText::SetTagValue(map, L"CLASS_NAME", L"NetworkSettings");
        LoadXmlMap(map);
    }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
};

// Two titled rules for IPAddress (the second never written), one for Mode; rule documents are
// kept by the name of their entity.
const std::wstring kRuleA =
    L"<Mode TITLE=\"A-Mode\"><Hide><Condition><IPAddress VALUE=\"0\"/></Condition></Hide></Mode>";
const std::wstring kRuleB =
    L"<IPAddress TITLE=\"B-Addr\"><Disable><Condition><DHCP VALUE=\"ON\"/></Condition></Disable></IPAddress>";
const std::wstring kRuleB2 =
    L"<IPAddress TITLE=\"B-Addr\"><Enable><Condition><DHCP VALUE=\"OFF\"/></Condition></Enable></IPAddress>";
const std::wstring kSection = L"<TCPIP><IPAddress VALUE=\"1.2.3.4\"/><DHCP VALUE=\"ON\"/></TCPIP>"
                              L"<Speed><Mode VALUE=\"Auto\"/></Speed>";
const std::wstring kSettings =
    L"<root><QVRInfo><Network>" + kSection +
    L"</Network><XMLVersion>2.1</XMLVersion></QVRInfo><PrinterSettingsInfo><Network>"
    L"<Wins VALUE=\"x\"/></Network></PrinterSettingsInfo><Dependencies>" +
    kRuleA + kRuleB + kRuleB2 + L"</Dependencies></root>";

// One dependency entry.
std::wstring entry(const std::wstring& entity, const std::wstring& depend)
{
    return L"<dependency><entity>" + entity + L"</entity><depends><depend>" + depend +
           L"</depend></depends></dependency>";
}

// The file's bytes.
std::string read(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CommonSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        mgr = DeviceSettingsMgr::Instance();
        mgr->GetDependencyEngine().LoadDependencies(kSettings, L"root/QVRInfo");
        page.SetManager(mgr);
        page.initLogicClass(UIManager::Instance());
    }
    void TearDown() override
    {
        UIManager::Instance()->ClearSelectedDevice();
        DeviceSettingsMgr::DestroyInstance();
    }
    void select(std::uint32_t qvr, std::uint32_t usb, const std::string& ip = "10.0.0.1")
    {
        DeviceData d;
        d.uniqueid = 1;
        d.isqvrsupported = qvr;
        d.isusb = usb;
        d.ipaddress = plat::fromUtf8(ip);
        UIManager::Instance()->SetSelectedDevice(d);
    }
    DeviceSettingsMgr* mgr = nullptr;
    NetworkPage page;
};

} // namespace

TEST_F(CommonSettingTest, PageDocumentAndDependencies)
{
    wchar_t result[CommonSetting::kResultChars] = L"";
    EXPECT_EQ(page.OnGetDependency(L"", result), 1);
    EXPECT_STREQ(result, L""); // before any load

    select(1, 0);
    page.ExportPageXml(kSettings.c_str());
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<?xml-stylesheet href=\"NetworkSettings.xslt\" type=\"text/xsl\"?>\n"
                                 "<Network>" +
                                 plat::toUtf8(kSection + kRuleB + kRuleA) +
                                 "<XMLVersion>2.1</XMLVersion></Network>\n";
    EXPECT_EQ(read(page.GetXmlPath()), expected);
    // Children before their parents; the rule documents in the page are settings too.
    const std::wstring deps = L"<dependencies>" + entry(L"IPAddress", L"DHCP") +
                              entry(L"Mode", L"IPAddress") + entry(L"IPAddress", L"DHCP") +
                              entry(L"IPAddress", L"DHCP") + entry(L"Mode", L"IPAddress") +
                              L"</dependencies>";
    EXPECT_EQ(page.GetDependencies(), deps);
    EXPECT_EQ(page.OnGetDependency(L"", result), 1);
    EXPECT_EQ(std::wstring(result), deps);

    // A device without the configuration document: its section under PrinterSettingsInfo.
    select(0, 0);
    page.ExportPageXml(kSettings.c_str());
    EXPECT_EQ(read(page.GetXmlPath()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<?xml-stylesheet href=\"NetworkSettings.xslt\" type=\"text/xsl\"?>\n"
              "<Network><Wins VALUE=\"x\"/><XMLVersion>2.1</XMLVersion></Network>\n");
    EXPECT_EQ(page.GetDependencies(), L"<dependencies></dependencies>");

    // Only a QVRInfo section for such a device, and a document that does not parse: no page.
    for (const wchar_t* doc : {L"<root><QVRInfo><Network><A/></Network></QVRInfo></root>", L"<root"}) {
        page.ExportPageXml(doc);
        EXPECT_EQ(page.GetDependencies(), L"");
        EXPECT_EQ(read(page.GetXmlPath()), "");
    }
}

TEST_F(CommonSettingTest, ResolveAsksTheEngine)
{
    std::wstring direct;
    mgr->GetDependencyEngine().Resolve(L"IPAddress", L"", direct);
    wchar_t result[CommonSetting::kResultChars] = L"kept";
    EXPECT_EQ(page.OnResolveDependency(L"<depends><entity>IPAddress</entity></depends>", result), 1);
    EXPECT_EQ(std::wstring(result), direct);
    for (const wchar_t* bad : {L"<depends>", L"<depends><condition/></depends>", L""}) {
        std::wcscpy(result, L"kept");
        EXPECT_EQ(page.OnResolveDependency(bad, result), 1);
        EXPECT_STREQ(result, L"kept");
    }
}

TEST_F(CommonSettingTest, AuthenticatePostsTheEmptyDocument)
{
    qvrtest::LoopbackAddress address;
    for (int status : {200, 500}) {
        std::string xml = "<device model=\"QVR T100\"><http><path name=\"/QVR/StoreQVR.cgi\" method=\"POST\">"
                          "<answer status=\"" +
                          std::to_string(status) + "\" body=\"ok\"/></path></http></device>";
        devsim::Device device(devsim::parseDescription(xml, "."), devsim::Options::at(address.ip()));
        device.start();
        select(1, 0, address.ip());
        wchar_t result[CommonSetting::kResultChars] = L"";
        EXPECT_EQ(page.OnAuthenticate(L"", result), 1);
        EXPECT_STREQ(result, status == 200 ? L"TRUE" : L"FALSE");
        auto posts = device.records().httpTo("/QVR/StoreQVR.cgi");
        ASSERT_EQ(posts.size(), 1u);
        ASSERT_EQ(posts[0].parts.size(), 1u);
        EXPECT_EQ(posts[0].parts[0].content,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo></QVRInfo></root>");

        // A USB device and a device without the configuration document need no check.
        for (auto [qvr, usb] : {std::pair{1u, 1u}, std::pair{0u, 0u}}) {
            select(qvr, usb, address.ip());
            EXPECT_EQ(page.OnAuthenticate(L"", result), 1);
            EXPECT_STREQ(result, L"TRUE");
        }
        EXPECT_EQ(device.records().httpTo("/QVR/StoreQVR.cgi").size(), 1u);
        device.stop();
    }
    // Without a settings manager the check cannot be made.
    NetworkPage lone;
    lone.initLogicClass(UIManager::Instance());
    select(1, 0, address.ip());
    wchar_t result[CommonSetting::kResultChars] = L"";
    lone.OnAuthenticate(L"", result);
    EXPECT_STREQ(result, L"FALSE");
}
