// The fax and print-information pages: their page documents, the pass code set or confirmed in its
// dialog and sent with the saves, the device's date and time over SNMP and USB, the presses and
// the print-information save against the simulated device.
#include "pages_fixture.h"
#include "usb_fixture.h"

#include "controls/Cconfirmation.h"
#include "controls/DialogHook.h"
#include "devsim/device.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <QLineEdit>

#include <plat/xml.h>

using namespace pagestest;

namespace {

const std::wstring kFax = plat::fromUtf8(readFile(kFixtures / "fax.xml"));

// Answers the pass-code dialog: the code typed (twice outside the confirm mode) and OK, or cancel.
struct PassCodeDialog {
    std::vector<bool> verifying; // the mode of every dialog shown
    PassCodeDialog(const std::wstring& code, bool cancel = false)
    {
        DialogHook<Cconfirmation>::Set([this, code, cancel](Cconfirmation& d) {
            verifying.push_back(d.IsVerifying());
            if (cancel)
                return Cconfirmation::kIdCancel;
            d.PassCodeField()->setText(QString::fromStdWString(code));
            d.ConfirmField()->setText(QString::fromStdWString(code));
            d.OnOK();
            return Cconfirmation::kIdCancel;
        });
    }
    ~PassCodeDialog() { DialogHook<Cconfirmation>::Set({}); }
};

} // namespace

TEST_F(Pages, FaxPageKeepsThePassCodeOutOfItsFileAndAddsTimeLabels)
{
    select(true);
    auto fax = make(L"FaxSettings");
    ASSERT_EQ(pageEvent(*fax, L"PAGE_LOAD", kFax), 1);
    const std::string page = pageBody("FaxSettings.xml");
    EXPECT_EQ(page.find("CURRENT=\"1234\""), std::string::npos) << page;
    EXPECT_NE(page.find("<PassCode STRING=\"Pass code\" MIN=\"4\" MAX=\"4\"/>"), std::string::npos) << page;
    const std::string tail =
        "</Security>\n    <AM STRING=\"AM\"/><PM STRING=\"PM\"/><XMLVersion>3.2</XMLVersion>"
        "</FaxSetting>\n";
    EXPECT_EQ(page.substr(page.size() - tail.size()), tail) << page;
    // An empty group still gets the labels and so the version; a document without the group neither.
    ASSERT_EQ(pageEvent(*fax, L"PAGE_LOAD",
                        L"<root><XMLVersion>1</XMLVersion><QVRInfo><FaxSetting/></QVRInfo></root>"),
              1);
    EXPECT_EQ(pageBody("FaxSettings.xml"), "<?xml-stylesheet href=\"FaxSettings.xslt\" type=\"text/xsl\"?>\n"
                                           "<FaxSetting><AM STRING=\"AM\"/><PM STRING=\"PM\"/>"
                                           "<XMLVersion>1</XMLVersion></FaxSetting>\n");
    ASSERT_EQ(pageEvent(*fax, L"PAGE_LOAD", L"<root><XMLVersion>1</XMLVersion><QVRInfo/></root>"), 1);
    EXPECT_EQ(pageBody("FaxSettings.xml"),
              "<?xml-stylesheet href=\"FaxSettings.xslt\" type=\"text/xsl\"?>\n<FaxSetting/>\n");
}

TEST_F(Pages, FaxPassCodeIsConfirmedOrSetAndSentWithEverySaveUntilTheReload)
{
    NetworkSim net("fax.xml");
    devsim::Device& device = *net.device;
    auto fax = make(L"FaxSettings");
    auto* page = static_cast<QVR::DevSett::FaxSettings*>(fax.get());

    // Before any load there is no popup: a new code cannot be kept, and the answer says so.
    {
        PassCodeDialog dialog(L"9999");
        EXPECT_EQ(pageEvent(*fax, L"LOAD_PASSWORD", L"On"), 1);
        EXPECT_EQ(answer(), L"FALSE");
        EXPECT_FALSE(page->PassCodeEntered());
    }
    ASSERT_EQ(pageEvent(*fax, L"PAGE_LOAD", kFax), 1);
    struct Case {
        const wchar_t* mode;
        const wchar_t* code;
        bool cancel;
        bool verifying;
        const wchar_t* answer;
        bool entered;
    } cases[] = {
        {L"Off", L"1234", false, true, L"TRUE", false},  // the current code confirmed
        {L"Off", L"0000", false, true, L"FALSE", false}, // a wrong one: the dialog stays until cancelled
        {L"On", L"5678", true, false, L"FALSE", false},  // cancelled
        {L"off", L"5678", false, false, L"TRUE", true},  // any mode but "Off" sets a new code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(std::wstring(c.mode) + L" " + c.code));
        PassCodeDialog dialog(c.code, c.cancel);
        EXPECT_EQ(pageEvent(*fax, L"LOAD_PASSWORD", c.mode), 1);
        EXPECT_EQ(answer(), c.answer);
        ASSERT_EQ(dialog.verifying.size(), 1u);
        EXPECT_EQ(dialog.verifying[0], c.verifying);
        EXPECT_EQ(page->PassCodeEntered(), c.entered);
    }
    EXPECT_EQ(messages, std::vector<std::wstring>{L"Please enter valid password."});

    // Two saves in a row both carry the new code as the last child; values without the element are
    // sent as they are.
    const std::wstring values = L"<PrinterSettingsInfo><FaxSetting><FaxRings CURRENT=\"5\"/></FaxSetting>"
                                L"</PrinterSettingsInfo>";
    EXPECT_EQ(pageEvent(*fax, L"PAGE_SAVE", values), 1);
    EXPECT_EQ(pageEvent(*fax, L"PAGE_DEFAULT", values), 1);
    pageEvent(*fax, L"PAGE_SAVE", L"<Other/>");
    const auto stores = device.records().httpTo("/QVR/StoreQVR.cgi");
    ASSERT_FALSE(stores.empty());
    ASSERT_EQ(stores.back().parts.size(), 1u);
    EXPECT_EQ(stores.back().parts[0].content,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><Other/></root>");
    const auto saves = device.configuration()->saves();
    ASSERT_EQ(saves.size(), 2u);
    const std::string withCode =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo><FaxSetting>"
        "<FaxRings CURRENT=\"5\"/></FaxSetting><PassCode CURRENT=\"5678\"/></QVRInfo></root>";
    EXPECT_EQ(saves[0], withCode);
    EXPECT_EQ(saves[1], withCode);
    EXPECT_TRUE(page->PassCodeEntered());
    // The page file never holds the code, the reload takes the device's popup again.
    EXPECT_EQ(scriptsFile("FaxSettings.xml").find("CURRENT=\"5678\""), std::string::npos);
    ASSERT_EQ(pageEvent(*fax, L"PAGE_LOAD", kFax), 1);
    EXPECT_FALSE(page->PassCodeEntered());
    EXPECT_EQ(pageEvent(*fax, L"PAGE_SAVE", values), 1);
    EXPECT_EQ(device.configuration()->saves().back().find("PassCode"), std::string::npos);
}

TEST_F(Pages, FaxMachineTimeFromTheAgentOverSnmpAndFromTheUsbClock)
{
    auto fax = make(L"FaxSettings");
    {
        auto net =
            std::make_unique<NetworkSim>("", "<snmp><value oid=\"1.3.6.1.2.1.25.1.2.0\" type=\"string\" "
                                             "value=\"7 234 12 19 10 15 0 0\"/></snmp>");
        EXPECT_EQ(pageEvent(*fax, L"PAGE_GET_MACHINETIME"), 1);
        EXPECT_EQ(answer(), L"2026-12-19 10:15");
        net->device->stop(); // the address stays held: no other test's agent answers there
        std::wcscpy(buffer.data(), L"untouched");
        EXPECT_EQ(fax->OnEvent(L"", L"PAGE_GET_MACHINETIME", L"", buffer.data()), 1);
        EXPECT_EQ(answer(), L""); // no agent: the empty text
    }
    struct Case {
        const char* what;
        std::optional<devsim::UsbDocument> reply; // none: devsim's own clock document
        const wchar_t* answer;
    } cases[] = {
        {"clock", std::nullopt, L"2026-12-19 10:15"},
        {"no DateTime", devsim::UsbDocument{"<QVRInfo><Other/></QVRInfo>", 1, std::nullopt}, L""},
        {"not XML", devsim::UsbDocument{"<QVRInfo", 1, std::nullopt}, L"untouched"},
        {"longer than sent", devsim::UsbDocument{"<QVRInfo/>", 1, 4000u}, L"untouched"},
        {"beyond any clock", devsim::UsbDocument{"<QVRInfo/>", 1, 0xFFFFFFFFu}, L"untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devsim::Description d = usbtest::description();
        d.usb.dateTime = "2026-12-19 10:15";
        d.usb.dateTimeReply = c.reply;
        usbtest::SimulatedUsb usb(std::move(d));
        UIManager::Instance()->SetSelectedDevice(usbRecord(true));
        std::wcscpy(buffer.data(), L"untouched");
        EXPECT_EQ(fax->OnEvent(L"", L"PAGE_GET_MACHINETIME", L"", buffer.data()), 1);
        EXPECT_EQ(answer(), c.answer);
        const auto writes = usb.records(devsim::UsbRecord::Kind::Write);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes[0].data, std::string("\x1b\x24\xf5\x03\x00\x00\x00\x00\x00\x01", 10));
    }
}

TEST_F(Pages, PressesSendOneSettingAndWaitOnlyAfterASend)
{
    qvrtest::ScopedFakeClock clock;
    for (const wchar_t* name : {L"FaxSettings", L"PrintInfo"}) {
        SCOPED_TRACE(plat::toUtf8(name));
        devsim::Description d = usbtest::description();
        d.configuration = std::make_shared<devsim::ConfigState>(readFile(kFixtures / "fax.xml"));
        usbtest::SimulatedUsb usb(std::move(d));
        DeviceData record = usbRecord(true);
        UIManager::Instance()->SetSelectedDevice(record);
        auto page = make(name);
        auto sleeps = clock->sleeps().size();
        EXPECT_EQ(pageEvent(*page, L"PRINT", L"PCL_FontList"), 1);
        EXPECT_EQ(usb.device().configuration()->pressed(), std::vector<std::string>{"PCL_FontList"});
        EXPECT_EQ(
            usb.device().configuration()->saves().at(0),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo><PCL_FontList CURRENT=\"PRESSED\" />"
            "</QVRInfo></root>");
        auto s = clock->sleeps();
        EXPECT_NE(std::find(s.begin() + static_cast<long>(sleeps), s.end(), 5000u), s.end());
        // A name that is no element name, and a device that does not answer: nothing sent, no wait.
        sleeps = clock->sleeps().size();
        EXPECT_EQ(pageEvent(*page, L"PRINT", L"x\"/><Other CURRENT=\"1"), 0);
        record.status = 5;
        UIManager::Instance()->SetSelectedDevice(record);
        EXPECT_EQ(pageEvent(*page, L"PRINT", L"PCL_FontList"), 0);
        EXPECT_EQ(usb.device().configuration()->pressed().size(), 1u);
        s = clock->sleeps();
        EXPECT_EQ(std::find(s.begin() + static_cast<long>(sleeps), s.end(), 5000u), s.end());
    }
}

TEST_F(Pages, PrintInformationListsKeepTheAccountingListOnlyWithJobAccounting)
{
    struct Case {
        const char* what;
        bool configurationDocument;
        std::wstring document;
        std::uint32_t accounting;
        std::string body;
    } cases[] = {
        {"accounting on", true, kFax, 1,
         "<PCL_FontList STRING=\"PCL fonts\"/><PostScript_FontList STRING=\"PostScript fonts\"/>"
         "<KSSM_FontList STRING=\"KSSM fonts\"/>\n      <ConfigurationPage STRING=\"Configuration\"/>\n      "
         "<PrintAccountingList SUPPORTED=\"TRUE\" STRING=\"Accounting\"/>\n      <SuppliesInfo "
         "STRING=\"Supplies\"/>\n"
         "    <PrintNetworkInformation STRING=\"Network information\"/><XMLVersion>3.2</XMLVersion>"},
        {"accounting off", true, kFax, 0,
         "<PCL_FontList STRING=\"PCL fonts\"/><PostScript_FontList STRING=\"PostScript fonts\"/>"
         "<KSSM_FontList STRING=\"KSSM fonts\"/>\n      <ConfigurationPage STRING=\"Configuration\"/>\n      "
         "\n      "
         "<SuppliesInfo STRING=\"Supplies\"/>\n    <PrintNetworkInformation STRING=\"Network information\"/>"
         "<XMLVersion>3.2</XMLVersion>"},
        {"lower-case true", true,
         L"<root><QVRInfo><Information><PrintAccountingList "
         L"SUPPORTED=\"true\"/></Information></QVRInfo></root>",
         1, ""},
        {"older device", false,
         L"<root><XMLVersion>1</XMLVersion><QVRInfo><Information><A/></Information></QVRInfo>"
         L"<PrinterSettingsInfo><Information><B/></Information></PrinterSettingsInfo></root>",
         1, "<B/><XMLVersion>1</XMLVersion>"},
        {"only the version", true, L"<root><XMLVersion>2</XMLVersion></root>", 1,
         "<XMLVersion>2</XMLVersion>"},
        {"not XML", true, L"<root>", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceData d;
        d.uniqueid = 3;
        d.status = 2;
        d.isqvrsupported = c.configurationDocument ? 1 : 0;
        d.devicecaps.jobaccounting = c.accounting;
        UIManager::Instance()->SetSelectedDevice(d);
        auto info = make(L"PrintInfo");
        ASSERT_EQ(pageEvent(*info, L"PAGE_LOAD", c.document), 1);
        const std::string head = "<?xml-stylesheet href=\"PrintInfo.xslt\" type=\"text/xsl\"?>\n";
        EXPECT_EQ(pageBody("PrintInfo.xml"),
                  head + (c.body.empty() ? "<PrintInfo/>\n" : "<PrintInfo>" + c.body + "</PrintInfo>\n"));
    }
}

TEST_F(Pages, PrintInformationSavesOnlyToTheSelectedUsbDevice)
{
    const std::wstring values =
        L"<PrinterSettingsInfo><Information><SuppliesInfo CURRENT=\"x\"/></Information>"
        L"</PrinterSettingsInfo>";
    devsim::Description d = usbtest::description();
    d.configuration = std::make_shared<devsim::ConfigState>(readFile(kFixtures / "fax.xml"));
    usbtest::SimulatedUsb usb(std::move(d));
    UIManager::Instance()->SetSelectedDevice(usbRecord(true));
    auto info = make(L"PrintInfo");
    std::wcscpy(buffer.data(), L"untouched");
    EXPECT_EQ(info->OnEvent(L"", L"PAGE_DEFAULT", values.c_str(), buffer.data()), 1);
    EXPECT_EQ(answer(), L"untouched");
    ASSERT_EQ(usb.device().configuration()->saves().size(), 1u);
    EXPECT_EQ(usb.device().configuration()->saves()[0],
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root>" + plat::toUtf8(values) + "</root>");
    // A network device selected afterwards: the USB device bound before gets nothing.
    DeviceData network;
    network.uniqueid = 8;
    network.status = 2;
    network.isqvrsupported = 1;
    network.ipaddress = L"127.0.0.1";
    UIManager::Instance()->SetSelectedDevice(network);
    EXPECT_EQ(pageEvent(*info, L"PAGE_SAVE", values), 0);
    EXPECT_EQ(usb.device().configuration()->saves().size(), 1u);
}
