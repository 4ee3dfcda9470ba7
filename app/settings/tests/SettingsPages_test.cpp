// The plain settings pages and the machine page: their page documents from a device document, the
// header document, the dependency answers and the saves that reach the simulated device.
#include "settings/DeviceSettingsMgr.h"
#include "settings/GraphicSettings.h"
#include "settings/LayoutSettings.h"
#include "settings/MachineSettings.h"
#include "settings/PaperSettings.h"
#include "settings/ScanSettings.h"
#include "settings/SettingsPage.h"
#include "settings/SoundSettings.h"
#include "settings/invoiceSettings.h"

#include "UIManager.h"

#include <sys/stat.h>
#include "common/FileUtil.h"
#include "devsim/device.h"
#include "pages_fixture.h"
#include "qt_app.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "usb_fixture.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using QVR::DevSett::DeviceSettingsMgr;
using namespace pagestest;

TEST_F(Pages, PageDocumentsKeepEachPagesNamesAndCopyEveryChildNode)
{
    struct Case {
        const wchar_t* page;
        bool configurationDocument;
        const char* file;
        std::string body; // the saved page file after its declaration
    } cases[] = {
        {L"PaperSettings", false, "PaperSettings.xml",
         "<?xml-stylesheet href=\"PaperSettings.xslt\" type=\"text/xsl\"?>\n<papersetup>"
         "<PaperSize CURRENT=\"A4\"/><XMLVersion>1.0</XMLVersion></papersetup>\n"},
        {L"LayoutSettings", false, "LayoutSettings.xml",
         "<?xml-stylesheet href=\"LayoutSettings.xslt\" type=\"text/xsl\"?>\n<LayOutSetup>"
         "<Orientation CURRENT=\"Portrait\"/><Duplex CURRENT=\"OFF\"/><DuplexMargin CURRENT=\"2\"/>"
         "<XMLVersion>1.0</XMLVersion></LayOutSetup>\n"},
        {L"LayoutSettings", true, "LayoutSettings.xml",
         "<?xml-stylesheet href=\"LayoutSettings.xslt\" type=\"text/xsl\"?>\n<LayOutSetup>\n      "
         "<Orientation CURRENT=\"Portrait\"><Portrait/><Landscape/></Orientation>\n      <Copies "
         "CURRENT=\"1\"/>\n"
         "    <XMLVersion>3.1</XMLVersion></LayOutSetup>\n"},
        {L"invoiceSettings", true, "invoiceSettings.xml",
         "<?xml-stylesheet href=\"invoiceSettings.xslt\" type=\"text/xsl\"?>\n<InvoiceCopy>"
         "<InvoiceCount CURRENT=\"2\"/><InvoiceTray "
         "CURRENT=\"Tray1\"/><XMLVersion>3.1</XMLVersion></InvoiceCopy>\n"},
        {L"GraphicSettings", true, "GraphicSettings.xml",
         "<?xml-stylesheet href=\"GraphicSettings.xslt\" type=\"text/xsl\"?>\n<GraphicSettings>"
         "<Resolution CURRENT=\"600\"/>text between<Darkness CURRENT=\"Normal\"/><XMLVersion>3.1</XMLVersion>"
         "</GraphicSettings>\n"},
        {L"SoundSettings", false, "SoundSettings.xml",
         "<?xml-stylesheet href=\"SoundSettings.xslt\" type=\"text/xsl\"?>\n<SoundSetup/>\n"},
        {L"ScanSettings", true, "ScanSettings.xml",
         "<?xml-stylesheet href=\"ScanSettings.xslt\" type=\"text/xsl\"?>\n<Scan><ScanDarkness "
         "CURRENT=\"3\"/>"
         "<ScanColor CURRENT=\"Mono\"><Mono/><Color/></ScanColor><XMLVersion>3.1</XMLVersion></Scan>\n"},
        {L"ScanSettings", false, "ScanSettings.xml",
         "<?xml-stylesheet href=\"ScanSettings.xslt\" type=\"text/xsl\"?>\n<Scan/>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.page) + (c.configurationDocument ? " new" : " old"));
        select(c.configurationDocument);
        auto page = make(c.page);
        ASSERT_EQ(pageEvent(*page, L"PAGE_LOAD", c.configurationDocument ? kPages : kLegacy), 1);
        EXPECT_EQ(answer(), FileUtil::GetAllUsersFolder() + L"/UIScripts/" + plat::fromUtf8(c.file));
        EXPECT_EQ(pageBody(c.file), c.body);
        EXPECT_EQ(pageEvent(*page, L"page_load", kPages), 0);
    }
    // The paper group of the configuration document: comments and the blanks between settings stay.
    select(true);
    auto paper = make(L"PaperSettings");
    pageEvent(*paper, L"PAGE_LOAD", kPages);
    EXPECT_NE(pageBody("PaperSettings.xml").find("<papersetup>\n      <PaperSize CURRENT=\"A4\""),
              std::string::npos);
    select(true);
    auto machine = make(L"MachineSettings");
    pageEvent(*machine, L"PAGE_LOAD", kPages);
    EXPECT_NE(pageBody("MachineSettings.xml").find("<!-- altitude levels -->"), std::string::npos);
    // A page that cannot be written answers no path, so an older page is never shown for this load.
    for (const wchar_t* name :
         {L"ScanSettings", L"invoiceSettings", L"PaperSettings", L"NetworkSettings", L"EmulationSettings"}) {
        SCOPED_TRACE(plat::toUtf8(name));
        auto page = make(name);
        fs::path file = plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/UIScripts/" + name + L".xml");
        fs::remove(file);
        fs::create_directories(file / "blocked");
        EXPECT_EQ(pageEvent(*page, L"PAGE_LOAD", kPages), 0);
        EXPECT_EQ(answer(), L"");
        fs::remove_all(file);
    }
}

TEST_F(Pages, MachinePageAddsTitledEntriesOncePerNameTimeLabelsAndTheHeaderOfEveryGroup)
{
    select(true);
    loadRules(kPages);
    auto machine = make(L"MachineSettings");
    ASSERT_EQ(pageEvent(*machine, L"PAGE_LOAD", kPages), 1);
    const std::string page = pageBody("MachineSettings.xml");
    // Alpha before Zeta (name order), the first Alpha only, no two-level Shallow; AM and PM after them,
    // the version last.
    const std::string tail =
        "<Alpha TITLE=\"Alpha first\"><Hide/></Alpha><Zeta TITLE=\"Zeta &amp; "
        "&lt;notes&gt;\"><Hide><Condition>"
        "<PowerSave CURRENT=\"OFF\"/></Condition></Hide></Zeta><AM STRING=\"AM\"/><PM STRING=\"PM\"/>"
        "<XMLVersion>3.1</XMLVersion></MachineSettings>\n";
    ASSERT_GE(page.size(), tail.size());
    EXPECT_EQ(page.substr(page.size() - tail.size()), tail) << page;
    EXPECT_EQ(page.find("Shallow TITLE"), std::string::npos);
    EXPECT_EQ(page.find("Alpha second"), std::string::npos);
    EXPECT_EQ(pageBody("Header.xml"),
              "<?xml-stylesheet href=\"Header.xslt\" type=\"text/xsl\"?>\n<Headers>"
              "<MachineSetup STRING=\"Machine &amp; setup\"/><PaperSetup STRING=\"Paper\"/>"
              "<Layout STRING=\"Layout\"/><Graphic STRING=\"Graphic\"/><SoundSetup STRING=\"Sound\"/>"
              "<Scan STRING=\"Scan\"/><InvoiceCopy STRING=\"Invoice copy\"/><Network STRING=\"Network\"/>"
              "<Unknown STRING=\"Not a page &lt;x&gt;\"/><Untitled STRING=\"\"/></Headers>\n");
    EXPECT_EQ(pageEvent(*machine, L"PAGE_GETDEPENDENCY"), 1);
    // Post-order over the page document, the titled entries included.
    EXPECT_EQ(answer(),
              L"<dependencies><dependency><entity>PowerSaveTime</entity><depends><depend>PowerSave"
              L"</depend></depends></dependency><dependency><entity>Zeta</entity><depends><depend>"
              L"PowerSave</depend></depends></dependency><dependency><entity>Alpha</entity><depends>"
              L"</depends></dependency><dependency><entity>Shallow</entity><depends></depends>"
              L"</dependency><dependency><entity>Alpha</entity><depends></depends></dependency>"
              L"<dependency><entity>Zeta</entity><depends><depend>PowerSave</depend></depends>"
              L"</dependency></dependencies>");

    // An older device: its "Setting" group and every group of PrinterSettingsInfo; no titled entries of
    // the device read before.
    select(false);
    loadRules(kLegacy);
    ASSERT_EQ(pageEvent(*machine, L"PAGE_LOAD", kLegacy), 1);
    EXPECT_EQ(pageBody("MachineSettings.xml"),
              "<?xml-stylesheet href=\"MachineSettings.xslt\" type=\"text/xsl\"?>\n<MachineSettings>"
              "<Emulation CURRENT=\"PCL\"/><JobTimeout CURRENT=\"30\"/><AM STRING=\"AM\"/><PM STRING=\"PM\"/>"
              "<XMLVersion>1.0</XMLVersion></MachineSettings>\n");
    EXPECT_EQ(
        pageBody("Header.xml"),
        "<?xml-stylesheet href=\"Header.xslt\" type=\"text/xsl\"?>\n<Headers><Setting STRING=\"Setup\"/>"
        "<PaperOption STRING=\"Paper\"/><PaperSetup STRING=\"\"/><Layout STRING=\"Layout\"/></Headers>\n");

    // A document that does not parse leaves no older device's groups behind; a group missing gives no
    // labels and no version.
    ASSERT_EQ(pageEvent(*machine, L"PAGE_LOAD", L"<root><PrinterSettingsInfo>"), 1);
    EXPECT_EQ(pageBody("Header.xml"),
              "<?xml-stylesheet href=\"Header.xslt\" type=\"text/xsl\"?>\n<Headers/>\n");
    EXPECT_EQ(pageBody("MachineSettings.xml"),
              "<?xml-stylesheet href=\"MachineSettings.xslt\" type=\"text/xsl\"?>\n<MachineSettings/>\n");
    ASSERT_EQ(
        pageEvent(*machine, L"PAGE_LOAD", L"<root><XMLVersion>1</XMLVersion><PrinterSettingsInfo/></root>"),
        1);
    EXPECT_EQ(pageBody("MachineSettings.xml"),
              "<?xml-stylesheet href=\"MachineSettings.xslt\" type=\"text/xsl\"?>\n<MachineSettings/>\n");

    // A header that cannot be written: the load says so instead of answering the path.
    fs::path header = plat::toUtf8(QVR::DevSett::MachineSettings::HeaderPath());
    fs::remove(header);
    fs::create_directories(header / "blocked");
    EXPECT_EQ(pageEvent(*machine, L"PAGE_LOAD", kLegacy), 0);
    EXPECT_EQ(answer(), L"");
    fs::remove_all(header);
}

TEST_F(Pages, TimeLabelsAndGroupTitlesAreEscaped)
{
    select(true);
    const std::wstring document =
        L"<root><QVRInfo><MachineSetup STRING=\"a'b&amp;&quot;c\"><X/></MachineSetup>"
        L"</QVRInfo></root>";
    auto machine = make(L"MachineSettings");
    ASSERT_EQ(pageEvent(*machine, L"PAGE_LOAD", document), 1);
    plat::xml::ParseResult header = plat::xml::parseMemory(scriptsFile("Header.xml"));
    ASSERT_TRUE(header);
    EXPECT_EQ(
        plat::xml::attributeOr(plat::xml::selectSingle(header.doc.get(), "/Headers/MachineSetup"), "STRING"),
        "a'b&\"c");
    plat::xml::ParseResult page = plat::xml::parseMemory(scriptsFile("MachineSettings.xml"));
    ASSERT_TRUE(page);
    EXPECT_EQ(plat::xml::attributeOr(plat::xml::selectSingle(page.doc.get(), "//AM"), "STRING"), "AM");
}

TEST_F(Pages, DependencyAnswersArePostOrderAndNeverCutInsideAnEntry)
{
    select(true);
    loadRules(kPages);
    auto paper = make(L"PaperSettings");
    EXPECT_EQ(pageEvent(*paper, L"PAGE_GETDEPENDENCY"), 1);
    EXPECT_EQ(answer(), L"");
    ASSERT_EQ(pageEvent(*paper, L"PAGE_LOAD", kPages), 1);
    EXPECT_EQ(pageEvent(*paper, L"PAGE_GETDEPENDENCY"), 1);
    EXPECT_EQ(
        answer(),
        L"<dependencies>"
        L"<dependency><entity>PaperSize</entity><depends><depend>PaperType</depend></depends></dependency>"
        L"<dependency><entity>Tray</entity><depends><depend>PaperType</depend></depends></dependency>"
        L"<dependency><entity>Duplex</entity><depends><depend>PaperType</depend></depends></dependency>"
        L"<dependency><entity>Margin</entity><depends><depend>PaperSize</depend></depends></dependency>"
        L"<dependency><entity>Quality</entity><depends><depend>PaperSize</depend></depends></dependency>"
        L"</dependencies>");
    struct Case {
        const wchar_t* request;
        const wchar_t* answer;
    } cases[] = {
        {L"<depends><entity>Duplex</entity><condition><PaperType CURRENT=\"Thick\"/></condition></depends>",
         L"<result><type>Disable</type></result>"},
        {L"<depends><entity>Tray</entity><condition><PaperType CURRENT=\"Thick\"/></condition></depends>",
         L"<result><type>Constraint</type><value><Value><Tray CURRENT=\"Tray1\"/></Value></value></result>"},
        {L"<depends><entity>Quality</entity><condition><PaperSize CURRENT=\"Letter\"/></condition></depends>",
         L"<result><type>SwapRange</type><value><Values><Value>Quality<Normal/><Draft/></Value></Values></"
         L"value>"
         L"</result>"},
        {L"<depends><entity>Margin</entity><condition><PaperSize CURRENT=\"A4\"/></condition></depends>",
         L"<result><type>Show</type></result>"},
        {L"<depends><entity>Duplex</entity>", L"untouched"},
        {L"<depends><condition/></depends>", L"untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.request));
        std::fill(buffer.begin(), buffer.end(), 0);
        std::wcscpy(buffer.data(), L"untouched");
        EXPECT_EQ(paper->OnEvent(L"", L"PAGE_RESOLVEDEPENDENCY", c.request, buffer.data()), 1);
        EXPECT_EQ(answer(), c.answer);
    }
    // Pages without rules have no dependency events.
    auto graphic = make(L"GraphicSettings");
    std::wcscpy(buffer.data(), L"untouched");
    EXPECT_EQ(graphic->OnEvent(L"", L"PAGE_GETDEPENDENCY", L"", buffer.data()), 0);
    EXPECT_EQ(answer(), L"untouched");

    // An answer longer than the buffer keeps the whole entries that fit, and still parses.
    std::wstring many = L"<dependencies>";
    for (int i = 0; i < 400; ++i)
        many += L"<dependency><entity>E" + std::to_wstring(i) +
                L"</entity><depends><depend>D</depend></depends>"
                L"</dependency>";
    many += L"</dependencies>";
    ASSERT_GT(many.size(), DeviceSettingsMgr::kAnswerChars);
    QVR::DevSett::SettingsPage::PutDependencyAnswer(buffer.data(), many);
    const std::wstring cut = answer();
    EXPECT_LT(cut.size(), DeviceSettingsMgr::kAnswerChars);
    EXPECT_TRUE(plat::xml::parseMemory(plat::toUtf8(cut)));
    EXPECT_EQ(cut.substr(cut.size() - 28), L"</dependency></dependencies>");
    QVR::DevSett::SettingsPage::PutDependencyAnswer(buffer.data(), L"<results>" + many + L"</results>");
    EXPECT_EQ(answer(), L"");
}

TEST_F(Pages, SavesReachTheDeviceOverHttpUsbDocumentsAndSettingsFrames)
{
    // Over the network, with the configuration document: the element renamed, a typed value kept.
    {
        NetworkSim net("pages.xml");
        devsim::Device& device = *net.device;
        auto paper = make(L"PaperSettings");
        EXPECT_EQ(
            pageEvent(
                *paper, L"PAGE_SAVE",
                L"<PrinterSettingsInfo><PaperSetup><Margin CURRENT=\"PrinterSettingsInfo\"/></PaperSetup>"
                L"</PrinterSettingsInfo>"),
            1);
        EXPECT_NE(answer().find(L"<result>TRUE</result>"), std::wstring::npos) << plat::toUtf8(answer());
        ASSERT_EQ(device.configuration()->saves().size(), 1u);
        EXPECT_EQ(device.configuration()->saves()[0],
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo><PaperSetup>"
                  "<Margin CURRENT=\"PrinterSettingsInfo\"/></PaperSetup></QVRInfo></root>");
        // The machine page's default goes the same way.
        auto machine = make(L"MachineSettings");
        EXPECT_EQ(pageEvent(*machine, L"PAGE_DEFAULT",
                            L"<PrinterSettingsInfo><MachineSetup><PowerSave CURRENT=\"OFF\"/></MachineSetup>"
                            L"</PrinterSettingsInfo>"),
                  1);
        ASSERT_EQ(device.configuration()->saves().size(), 2u);
        EXPECT_NE(device.configuration()->document().find("<PowerSave CURRENT=\"OFF\""), std::string::npos);
    }
    // Over USB: the document (F5) for a configuration-document device, the settings frames (0x23) else.
    for (bool configurationDocument : {true, false}) {
        SCOPED_TRACE(configurationDocument);
        devsim::Description d = usbtest::description();
        d.configuration = std::make_shared<devsim::ConfigState>(
            readFile(kFixtures / (configurationDocument ? "pages.xml" : "legacy.xml")));
        usbtest::SimulatedUsb usb(std::move(d));
        DeviceData record = usbRecord(configurationDocument);
        UIManager::Instance()->SetSelectedDevice(record);
        auto scan = make(L"ScanSettings");
        EXPECT_EQ(
            pageEvent(
                *scan, L"PAGE_SAVE",
                L"<PrinterSettingsInfo><Scan><ScanDarkness CURRENT=\"4\"/></Scan></PrinterSettingsInfo>"),
            1);
        EXPECT_EQ(answer(), L"<result>TRUE</result>");
        const std::string group = configurationDocument ? "QVRInfo" : "PrinterSettingsInfo";
        ASSERT_EQ(usb.device().configuration()->saves().size(), 1u);
        EXPECT_EQ(usb.device().configuration()->saves()[0],
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><" + group +
                      "><Scan><ScanDarkness CURRENT=\"4\"/></Scan></" + group + "></root>");
        const auto frames = usb.records(devsim::UsbRecord::Kind::Write);
        bool documentFrame = false, settingsFrame = false;
        for (const auto& f : frames) {
            documentFrame |= f.data.rfind("\x1b$\xf5\x02", 0) == 0;
            settingsFrame |= f.data.rfind("\x1b#", 0) == 0;
        }
        EXPECT_EQ(documentFrame, configurationDocument);
        EXPECT_EQ(settingsFrame, !configurationDocument);
    }
    // A device that does not answer: "FALSE" and 0; no manager: the bare "TRUE".
    DeviceData silent;
    silent.uniqueid = 6;
    silent.status = 5;
    silent.isqvrsupported = 1;
    UIManager::Instance()->SetSelectedDevice(silent);
    auto invoice = make(L"invoiceSettings");
    EXPECT_EQ(pageEvent(*invoice, L"PAGE_SAVE", L"<PrinterSettingsInfo/>"), 0);
    EXPECT_EQ(answer(), L"<result>FALSE</result>");
    QVR::DevSett::SoundSettings alone;
    EXPECT_EQ(pageEvent(alone, L"PAGE_SAVE", L"<PrinterSettingsInfo/>"), 1);
    EXPECT_EQ(answer(), L"TRUE");
}

// A page written from the device's document holds no password or pass code of the device, and the
// user's page files are the user's alone.
TEST_F(Pages, PageFilesHoldNoSecretAndAreTheUsersAlone)
{
    // Every group a page reads holds secrets in each form a device's document has them: a setting's
    // value, an element's text and an attribute.
    std::wstring secrets = L"<Admin_Password CURRENT=\"s3cret-admin\" STRING=\"Password\"/>"
                           L"<WirelessPassword CURRENT=\"s3cret-wifi\"/><WPA_PSK CURRENT=\"s3cret-psk\"/>"
                           L"<SNMPCommunity CURRENT=\"s3cret-community\"/><WEPKey1>s3cret-wep</WEPKey1>"
                           L"<Wireless PassPhrase=\"s3cret-phrase\" Mode=\"WPA2\"/>"
                           L"<Security><PassCodePopup><PassCode CURRENT=\"s3cret-9876\" MAX=\"4\"/>"
                           L"</PassCodePopup></Security>";
    std::wstring document = L"<root><XMLVersion>3.1</XMLVersion><QVRInfo>";
    for (const wchar_t* group : {L"PaperSetup", L"Layout", L"Graphic", L"SoundSetup", L"Scan", L"InvoiceCopy",
                                 L"Network", L"MachineSetup", L"FaxSetting", L"Copy", L"Eco"})
        document +=
            L"<" + std::wstring(group) + L"><KeySound CURRENT=\"ON\"/>" + secrets + L"</" + group + L">";
    document += L"<Emulation><EmulationSetting><EmulationSelect CURRENT=\"PCL\"/></EmulationSetting>" +
                secrets + L"<PCL><PCL_FontList>" + secrets + L"</PCL_FontList></PCL></Emulation>";
    document += L"<Information>" + secrets + L"</Information></QVRInfo></root>";
    const fs::path scripts = plat::toUtf8(FileUtil::GetAllUsersFolder()) + "/UIScripts";
    for (const auto& [name, file] :
         {std::pair{L"PaperSettings", "PaperSettings.xml"},
          std::pair{L"LayoutSettings", "LayoutSettings.xml"},
          std::pair{L"GraphicSettings", "GraphicSettings.xml"},
          std::pair{L"SoundSettings", "SoundSettings.xml"}, std::pair{L"ScanSettings", "ScanSettings.xml"},
          std::pair{L"invoiceSettings", "invoiceSettings.xml"},
          std::pair{L"NetworkSettings", "NetworkSettings.xml"},
          std::pair{L"MachineSettings", "MachineSettings.xml"}, std::pair{L"MachineSettings", "Header.xml"},
          std::pair{L"FaxSettings", "FaxSettings.xml"}, std::pair{L"CopySettings", "CopySettings.xml"},
          std::pair{L"EcoSettings", "EcoSettings.xml"},
          std::pair{L"EmulationSettings", "EmulationSettings.xml"},
          std::pair{L"PrintInfo", "PrintInfo.xml"}}) {
        SCOPED_TRACE(file);
        select(true);
        auto page = make(name);
        ASSERT_TRUE(page);
        fs::remove(scripts / file);
        ASSERT_EQ(pageEvent(*page, L"PAGE_LOAD", document), 1);
        const std::string text = scriptsFile(file);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        struct stat st {};
        ASSERT_EQ(::stat((scripts / file).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    const std::string paper = scriptsFile("PaperSettings.xml");
    EXPECT_NE(paper.find("<Admin_Password CURRENT=\"\""), std::string::npos) << paper;
    EXPECT_NE(paper.find("<WEPKey1/>"), std::string::npos) << paper;
    EXPECT_NE(paper.find("<Wireless PassPhrase=\"\" Mode=\"WPA2\"/>"), std::string::npos) << paper;
    // A setting that only looks like one keeps its value.
    EXPECT_NE(paper.find("<KeySound CURRENT=\"ON\"/>"), std::string::npos) << paper;
}
