// The detail groups, the detailed-information screen and the summary against simulated devices.
#include "details_fixture.h"

#include "Guidepost/IGuidepost2_CALDER.h"
#include "controls/CQVRLoadingDlg.h"
#include "controls/DialogHook.h"
#include "details/DetailedInfo.h"
#include "details/DetailsPrinterInfo.h"
#include "details/GuidepostLauncher.h"
#include "details/InfoDocument.h"
#include "details/SummaryInfo.h"
#include "details/TableGroup.h"
#include "details/WorkerPark.h"
#include "devicelist/DeviceList.h"
#include "devicelist/DeviceRecord.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <chrono>

#include <condition_variable>
#include <fstream>
#include <sstream>

using namespace QVR::DetailInfo;
using detailstest::NetworkDevice;
namespace fs = std::filesystem;

namespace {

// The GUI thread the loading dialog runs on, on the offscreen platform.
QApplication& app()
{
    return qvrtest::qtApp("deviceio_details_tests");
}

// A manager of groups over a document file of the test's own.
struct Manager : ISubgrpMgr {
    explicit Manager(const std::string& xml)
    {
        path = qvrtest::currentHome().tmp() / "info.xml";
        std::ofstream(path) << xml;
    }
    int RegisterGroup(std::wstring name, ISubGroup* group) override
    {
        groups[name] = group;
        return 1;
    }
    int GetDocumentInfo(DocumentInfo& info) override
    {
        info = {plat::fromUtf8(path.string()), L"DetailInfo"};
        return 0;
    }
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    std::string text() const
    {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // The attribute of the element the XPath names.
    std::string attr(const std::string& xpath, const char* name) const
    {
        plat::xml::ParseResult r = plat::xml::parseFile(path);
        xmlNode* n = r ? plat::xml::selectSingle(r.doc.get(), xpath) : nullptr;
        return n ? plat::xml::attributeOr(n, name) : "<none>";
    }
    int count(const std::string& xpath) const
    {
        plat::xml::ParseResult r = plat::xml::parseFile(path);
        return r ? static_cast<int>(plat::xml::selectAll(r.doc.get(), xpath).size()) : -1;
    }

    fs::path path;
    std::map<std::wstring, ISubGroup*> groups;
};

const char* kTrays = R"(<DetailInfo><PrinterInfo_Order><Table type="TABLE_DYN" cmd="TrayInfo" supported="0">
<Template><Column name="Name" cmd="/Name"/><Column name="Size" cmd="/Size"/><Column name="Type" cmd="/Feeddir"/>
<Column name="Type" cmd="/Type"/>
</Template><Child Name="old"/></Table></PrinterInfo_Order></DetailInfo>)";

// Nine input trays: the first is Letter, the second the MP Tray with A4.
std::string nineTrays()
{
    std::string s;
    for (int i = 1; i <= 9; ++i) {
        std::string name = i == 2 ? "MP Tray" : "Tray " + std::to_string(i);
        std::string size = i == 1 ? "LT" : i == 2 ? "A4" : "LG";
        s += "<value oid=\"1.3.6.1.2.1.43.8.2.1.13.1." + std::to_string(i) + "\" type=\"string\" value=\"" +
             name + "\"/><value oid=\"1.3.6.1.2.1.43.8.2.1.12.1." + std::to_string(i) +
             "\" type=\"string\" value=\"" + size + "\"/><value oid=\"1.3.6.1.2.1.43.8.2.1.21.1." +
             std::to_string(i) + "\" type=\"string\" value=\"Plain\"/>";
    }
    return s;
}

} // namespace

TEST(TableGroups, TrayRowsAtMostSevenTranslatedInTheDeviceOrder)
{
    NetworkDevice dev(nineTrays());
    Manager m(kTrays);
    DetailedInfo_NWCom nw;
    DetailedInfo_USBCom usb;
    nw.SetDeviceInfo(dev.record());
    printinfo_order group;
    group.InitGroup(&m);
    ASSERT_EQ(m.groups.count(L"PrinterInfo_Order"), 1u);
    group.SetDevice(dev.record(), &nw, &usb);
    EXPECT_EQ(group.OnEvent(L"DetailedInfo", L"GROUP_LOAD", L"", nullptr), 1);
    EXPECT_EQ(m.count("//Table/Child"), 7);
    EXPECT_EQ(m.attr("//Table", "supported"), "1");
    EXPECT_EQ(m.attr("//Table/Child[1]", "Name"), "Tray 1");
    EXPECT_EQ(m.attr("//Table/Child[1]", "Size"), "Letter");
    EXPECT_EQ(m.attr("//Table/Child[2]", "Name"), "MP Tray"); // the document's tray order
    EXPECT_EQ(m.attr("//Table/Child[2]", "Size"), "A4");
    EXPECT_EQ(m.attr("//Table/Child[3]", "Name"), "");      // trays the order does not list stay empty
    EXPECT_EQ(m.attr("//Table/Child[1]", "Type"), "Plain"); // the later of two columns named Type
    EXPECT_EQ(m.count("//Table/Template/Column"), 4);       // the template stays
    EXPECT_EQ(group.OnEvent(L"x", L"group_load", L"", nullptr), 0); // events compare exactly
}

TEST(TableGroups, TemplateOnlyTableOfASilentDevice)
{
    NetworkDevice dev;
    Manager m(kTrays);
    DetailedInfo_NWCom nw;
    DetailedInfo_USBCom usb;
    nw.SetDeviceInfo(dev.record());
    dev.dev->snmpResponder()->dropNext(1000);
    printinfo_order group;
    group.InitGroup(&m);
    group.SetDevice(dev.record(), &nw, &usb);
    EXPECT_EQ(group.OnEvent(L"", L"GROUP_LOAD", L"", nullptr), 0); // stopped on the no-answer flag
    EXPECT_EQ(group.noAnswer, 1);                                  // left for the manager to read
    EXPECT_EQ(m.count("//Table/Child"), 0);
    EXPECT_EQ(m.attr("//Table", "supported"), "0");
}

TEST(TableGroups, SuppliesMaskNumbersWhileLevelsAreHiddenAndSkipOfflineDevices)
{
    NetworkDevice dev;
    Manager m(R"(<DetailInfo><SuppliersInfo><Table type="TABLE_DYN" cmd="TonerInfo"><Template>
<Column name="Name" cmd="/Name"/><Column name="ID" cmd="/ID"/><Column name="Level" cmd="/Percentage"/>
</Template></Table></SuppliersInfo></DetailInfo>)");
    UIManager::Instance()->SetSelectedDevice(dev.record());
    DetailedInfo_NWCom nw;
    DetailedInfo_USBCom usb;
    nw.SetDeviceInfo(dev.record());
    SupliersInfo group;
    group.InitGroup(&m);
    group.SetDevice(dev.record(), &nw, &usb);
    nw.StatusReader().showTonerLevel = 1;
    EXPECT_EQ(group.OnEvent(L"", L"GROUP_LOAD", L"", nullptr), 1);
    EXPECT_EQ(m.count("//Table/Child"), 4);
    EXPECT_EQ(m.attr("//Table/Child[1]", "Name"), "Black");
    EXPECT_EQ(m.attr("//Table/Child[1]", "ID"), "TN-5521K");
    EXPECT_EQ(m.attr("//Table/Child[1]", "Level"), "100");
    nw.StatusReader().showTonerLevel = 0;
    EXPECT_EQ(group.OnEvent(L"", L"GROUP_LOAD", L"", nullptr), 1);
    EXPECT_EQ(m.attr("//Table/Child[2]", "Level"), "255");
    EXPECT_EQ(m.attr("//Table/Child[2]", "Name"), "Cyan");

    const std::string before = m.text();
    DeviceData offline = dev.record();
    offline.status = 5;
    UIManager::Instance()->SetSelectedDevice(offline);
    EXPECT_EQ(group.OnEvent(L"", L"GROUP_LOAD", L"", nullptr), 0);
    EXPECT_EQ(m.text(), before);
    UIManager::Instance()->ClearSelectedDevice();
}

namespace {

// A help guide that has a guide for every model and records what it was asked to open.
struct GuideStandIn : plat::com::ComObject<IGuidepost2_CALDER> {
    static inline std::vector<std::wstring> launches;
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Initialize(const BSTR&, unsigned char*) override { return S_OK; }
    HRESULT Execute() override { return S_OK; }
    HRESULT LaunchHelp(LONG legacy, const BSTR& model, const BSTR& node, int kind) override
    {
        launches.push_back(std::to_wstring(legacy != 0) + L"|" + model.str() + L"|" + node.str() + L"|" +
                           std::to_wstring(kind));
        return S_OK;
    }
    HRESULT IsTroubleShootGuideAvailable(const BSTR&) override { return S_OK; }
};

const char* kPrinterInfo = R"(<DetailInfo><PrinterInfo>
<Item msg="" value="" name="Model" cmd="PrinterInfo/Model" type="TEXT"/>
<Item msg="" value="" name="Serial" cmd="PrinterInfo/SerialNum" type="TEXT"/>
<Item msg="" value="" name="Status" cmd="PrinterInfo/Status" type="STATUS"/>
<Item name="Device" type="GROUP"><Entry cmd="PrinterInfo/Firmware" value="kept"/><Entry cmd="PrinterInfo/PageCount" value=""/></Item>
<Item name="Troubleshoot" type="button" value=""/>
</PrinterInfo><NetworkInfo><Table type="TABLE_STAT" cmd="NetworkInfo/">
<Entry cmd="IPConfigured" value=""/><Entry cmd="SubnetMask" value=""/><Entry cmd="HWADDR" value=""/>
</Table></NetworkInfo></DetailInfo>)";

} // namespace

TEST(PrinterInfoGroup, ItemsNetworkTablesAndTheGuideButton)
{
    NetworkDevice dev("<value oid=\"1.3.6.1.4.1.236.11.5.11.55.1.5.0\" type=\"string\" value=\"2\"/>"
                      "<value oid=\"1.3.6.1.2.1.43.10.2.1.4.1.1\" type=\"string\" value=\"\"/>");
    Manager m(kPrinterInfo);
    DeviceData rec = dev.record();
    UIManager::Instance()->SetSelectedDevice(rec);
    DetailedInfo_NWCom nw;
    DetailedInfo_USBCom usb;
    nw.SetDeviceInfo(rec);
    DetailsPrinterInfo group;
    group.InitGroup(&m);
    group.SetDevice(rec, &nw, &usb);
    EXPECT_EQ(group.OnEvent(L"", L"GROUP_LOAD", L"", nullptr), 1);
    EXPECT_EQ(m.attr("//Item[@name='Model']", "value"), "QVR M5521cdn");
    EXPECT_EQ(m.attr("//Item[@name='Serial']", "value"), "SN-0042");
    EXPECT_EQ(m.attr("//Item[@name='Status']", "value"), "Error");              // no stored status yet
    EXPECT_EQ(m.attr("//Entry[@cmd='PrinterInfo/Firmware']", "value"), "kept"); // a failed command
    EXPECT_EQ(m.attr("//Entry[@cmd='PrinterInfo/PageCount']", "value"), "Not Available");
    EXPECT_EQ(m.attr("//Item[@name='Troubleshoot']", "value"), "false"); // no help guide
    EXPECT_EQ(m.attr("//Entry[@cmd='IPConfigured']", "value"), "BOOTP");
    EXPECT_EQ(m.attr("//Entry[@cmd='SubnetMask']", "value"), "N/A ");
    EXPECT_EQ(m.attr("//Entry[@cmd='HWADDR']", "value"), "02-00-00-12-AB-CD");
    EXPECT_EQ(UIManager::Instance()->GetEmbeddedRecord().serialnumber, L"SN-0042");

    // Another device answers at the address: later loads show its model, serial number and MAC
    // address, not the saved ones, which stay as they were; 3 is no method name.
    dev.set("1.3.6.1.2.1.43.5.1.1.17.1", "string", "SN-CHANGED");
    dev.set("1.3.6.1.2.1.25.3.2.1.3.1", "string", "QVR T100");
    dev.set("1.3.6.1.2.1.2.2.1.6.3", "hex", "02 00 00 12 AB CE");
    dev.set("1.3.6.1.4.1.236.11.5.11.55.1.5.0", "string", "3");
    plat::com::ClassRegistrar<GuideStandIn> guide(CLSID_Guidepost2_CALDER);
    EXPECT_EQ(group.OnEvent(L"", L"GROUP_LOAD", L"", nullptr), 1);
    EXPECT_EQ(m.attr("//Item[@name='Serial']", "value"), "SN-CHANGED");
    EXPECT_EQ(m.attr("//Item[@name='Model']", "value"), "QVR T100");
    EXPECT_EQ(m.attr("//Entry[@cmd='HWADDR']", "value"), "02-00-00-12-AB-CE");
    EXPECT_EQ(UIManager::Instance()->GetEmbeddedRecord().serialnumber, L"SN-0042");
    EXPECT_EQ(UIManager::Instance()->GetEmbeddedRecord().modelname, L"QVR M5521cdn");
    EXPECT_EQ(UIManager::Instance()->GetEmbeddedRecord().macaddress, L"02-00-00-12-AB-CD");
    EXPECT_EQ(m.attr("//Entry[@cmd='IPConfigured']", "value"), "3");
    EXPECT_EQ(m.attr("//Item[@name='Troubleshoot']", "value"), "true");

    // The status refresh reads the device now.
    wchar_t result[260] = L"untouched";
    EXPECT_EQ(group.OnEvent(L"", L"STATUS_UPDATE", L"", result), 1);
    EXPECT_EQ(std::wstring(result), L"true");
    EXPECT_EQ(m.attr("//Item[@name='Status']", "value"), "Warning");
    EXPECT_EQ(m.attr("//Item[@name='Status']", "msg"), "Toner low (Black)");
    std::wstring message, level;
    EXPECT_TRUE(group.GetStatusText(message, level));
    EXPECT_EQ(level, L"Warning");

    // The troubleshooting guide: both level bits give error kind 1.
    GuideStandIn::launches.clear();
    rec.manufacturer = L"QVR";
    rec.entrypair[0] = 0x06;
    rec.entrypair[1] = 0;
    UIManager::Instance()->SetSelectedDevice(rec);
    EXPECT_EQ(GuidepostLauncher().LaunchTroubleshooting(L"", nullptr), 1);
    ASSERT_EQ(GuideStandIn::launches.size(), 1u);
    EXPECT_EQ(GuideStandIn::launches[0].substr(0, 2), L"0|");
    EXPECT_NE(GuideStandIn::launches[0].find(L"QVR M5521cdn|"), std::wstring::npos)
        << plat::toUtf8(GuideStandIn::launches[0]);
    EXPECT_EQ(GuideStandIn::launches[0].back(), L'1');
    UIManager::Instance()->ClearSelectedDevice();
}

namespace {

// A group that leaves its no-answer flag at `flag` after each event.
struct Silent : DetailGroup {
    explicit Silent(int f) : flag(f) {}
    int InitGroup(ISubgrpMgr*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override
    {
        ++calls;
        noAnswer = flag == 0 ? 0 : flag;
        return 0;
    }
    int flag;
    int calls = 0;
};

} // namespace

TEST(DetailedInfoScreen, LoadBehindTheDialogStatusEventsAndCase)
{
    app();
    NetworkDevice dev;
    fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
    fs::copy_file(fs::path(detailstest::kPages) / "DetailedInfo.xml", scripts / "DetailedInfo.xml",
                  fs::copy_options::overwrite_existing);
    UIManager* ui = UIManager::Instance();
    ui->SetSelectedDevice(dev.record());
    DetailedInfo screen;
    screen.initLogicClass(ui);
    wchar_t page[260] = {};
    ASSERT_EQ(screen.initialize(L"DetailedInfo", page), 1);
    EXPECT_EQ(fs::path(plat::toUtf8(page)).filename(), "DetailedInfo.htm");

    wchar_t result[10240] = L"x";
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.load", L"stop", L"", result), 1); // no load: nothing to do
    EXPECT_EQ(std::wstring(result), L"x");
    EXPECT_EQ(screen.OnEvent(L"detailedinfo.load", L"Start", L"", result), 1); // returns when loaded
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.load", L"GET_STATUS", L"", result), 1);
    EXPECT_EQ(fs::path(plat::toUtf8(result)).filename(), "DetailedInfo.xml");
    plat::xml::ParseResult doc = plat::xml::parseFile(scripts / "DetailedInfo.xml");
    ASSERT_TRUE(doc);
    EXPECT_EQ(
        plat::xml::attributeOr(plat::xml::selectSingle(doc.doc.get(), "//Item[@name='Model']"), "value"),
        "QVR M5521cdn");
    EXPECT_EQ(plat::xml::selectAll(doc.doc.get(), "//SuppliersInfo/Table/Child").size(), 4u);

    // Status through the monitor: started, polled, paused.
    std::wcscpy(result, L"x");
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.Refresh", L"get_status", L"", result), 1);
    EXPECT_EQ(std::wstring(result), L""); // never started
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.refresh", L"STATUS_MON_START", L"", result), 1);
    std::wstring status;
    for (int i = 0; i < 1000 && status.find(L"Toner") == std::wstring::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        screen.OnEvent(L"DetailedInfo.refresh", L"GET_STATUS", L"", result);
        status = result;
    }
    EXPECT_EQ(status, L"Warning:Toner low (Black)");
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.refresh", L"STATUS_MON_STOP", L"", result), 1);

    // The page refresh reads on a worker: "" at once and its end on a later ask. A device gone
    // silent keeps it reading, the caller never waiting; once it answers the end is told.
    dev.dev->snmpResponder()->dropNext(1000000);
    const int asked = dev.requests();
    std::wcscpy(result, L"page");
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.refresh", L"PAGE_REFRESH", L"", result), 1);
    EXPECT_EQ(std::wstring(result), L"");
    for (int i = 0; i < 1000 && dev.requests() == asked; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(dev.requests(), asked);
    std::wcscpy(result, L"page");
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.refresh", L"PAGE_REFRESH", L"", result), 1);
    EXPECT_EQ(std::wstring(result), L""); // still reading
    dev.dev->snmpResponder()->dropNext(0);
    std::wstring refreshed;
    for (int i = 0; i < 1000 && refreshed.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        screen.OnEvent(L"DetailedInfo.refresh", L"PAGE_REFRESH", L"", result);
        refreshed = result;
    }
    EXPECT_EQ(refreshed, L"true");
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.troubleshoot", L"BTNCLICK", L"", result), 0);
    std::wcscpy(result, L"page");
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.anything", L"NO_SUCH_EVENT", L"", result), 0);
    EXPECT_EQ(std::wstring(result), L"page");

    // A group left with its no-answer flag at 1 ends the round: the later groups are skipped and
    // the next poll gets the no-information answer (none to prepare here), then the path again.
    Silent first(2), last(0);
    screen.RegisterGroup(L"AAA", &first);
    screen.RegisterGroup(L"ZZZ", &last);
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.load", L"START", L"", result), 1);
    EXPECT_EQ(last.calls, 1); // only its own round: a flag of 2 does not end it
    first.flag = 1;
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.load", L"START", L"", result), 1);
    EXPECT_EQ(last.calls, 1);
    std::wcscpy(result, L"kept");
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.load", L"GET_STATUS", L"", result), 1);
    EXPECT_EQ(std::wstring(result), L"kept"); // no "noinfo" screen to prepare
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.load", L"GET_STATUS", L"", result), 1);
    EXPECT_EQ(fs::path(plat::toUtf8(result)).filename(), "DetailedInfo.xml");
    screen.unInitLogicClass();
    ui->ClearSelectedDevice();
    UIManager::DestroyInstance(); // its status workers end before the process does
}

TEST(SummaryDocument, RowsDefaultsEscapesAndStops)
{
    SummaryRecord online;
    online.model = L"QVR M5521cdn";
    online.port = L"10.0.0.5";
    online.status = L"Toner low <Black> & more";
    online.statusLevel = L"Warning";
    online.alert = L"Enabled";
    online.scanToPc = L"Enabled";
    online.faxToPc = L"Disabled";
    online.screenPrint = L"Yes";
    SummaryRecord offline;
    offline.model = L"QVR P2040";
    offline.port = L"USB001";
    offline.status = L"Offline";
    offline.alert = L"Enabled";
    offline.screenPrint = L"No";
    auto same = [](const std::wstring& t) { return t; };
    const std::wstring doc = SummaryInfo::BuildDocument({online, offline}, false, same);
    EXPECT_EQ(doc, L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"SummaryInfo.xslt\" "
                   L"type=\"text/xsl\"?><summary>"
                   L"<device model=\"QVR M5521cdn\" port=\"10.0.0.5\" statustype=\"Warning\" "
                   L"status=\"Toner low &lt;Black&gt; &amp; more\" alert=\"Enabled\" emailalert=\"Disabled\" "
                   L"pcscan=\"Enabled\" rador=\"Disabled\" screenprint=\"Yes\" />"
                   L"<device model=\"QVR P2040\" port=\"USB001\" statustype=\"Offline\" status=\"Offline\" "
                   L"alert=\"N/A\" emailalert=\"N/A\" pcscan=\"N/A\" rador=\"N/A\" screenprint=\"No\" />"
                   L"</summary>");
    EXPECT_TRUE(plat::xml::parseMemory(plat::toUtf8(doc)));
    EXPECT_EQ(SummaryInfo::BuildDocument({online}, true, same),
              L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"SummaryInfo.xslt\" "
              L"type=\"text/xsl\"?><summary></summary>");

    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> values;
    } cases[] = {
        {L"[Enabled][Disabled][]", {L"Enabled", L"Disabled", L""}},
        {L"no brackets", {}},
        {L"[a] x [b", {L"a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SummaryInfo::SplitBracketList(c.text), c.values) << plat::toUtf8(c.text);
}

namespace {

// The alert settings' summary answers: three devices' values.
struct AlertSettings : ILogicClass {
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* id, const wchar_t* event, const wchar_t* data, wchar_t* result) override
    {
        if (std::wstring(id) == L"alertsettings.summary" && std::wstring(event) == L"get")
            std::wcscpy(result, std::wstring(data).empty() ? L"[Enabled][Enabled]" : L"[Enabled]");
        return 1;
    }
};

} // namespace

TEST(SummaryScreen, GathersEveryKnownDeviceBehindTheDialog)
{
    app();
    NetworkDevice dev;
    UIManager* ui = UIManager::Instance();
    AlertSettings alerts;
    ui->RegisterLogicClass(L"alertsettings", &alerts);
    PrinterInfo online = ToPrinterInfo(dev.record());
    PrinterInfo offline;
    offline.uniqueid = 9;
    offline.modelname = L"QVR P2040";
    offline.isusb = 1;
    offline.portname = L"USB002";
    offline.status = 5;
    DeviceList::CreateInstance()->SetActiveDeviceList({online});
    DeviceList::CreateInstance()->SetInactiveDeviceList({offline});
    SummaryInfo summary;
    summary.initLogicClass(ui);
    wchar_t page[260] = {};
    ASSERT_EQ(summary.initialize(L"SummaryInfo", page), 1);
    EXPECT_EQ(fs::path(plat::toUtf8(page)).filename(), "SummaryInfo.xml");
    plat::xml::ParseResult doc = plat::xml::parseFile(fs::path(plat::toUtf8(page)));
    ASSERT_TRUE(doc);
    std::vector<xmlNode*> rows = plat::xml::selectAll(doc.doc.get(), "/summary/device");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(plat::xml::attributeOr(rows[0], "statustype"), "Warning");
    EXPECT_EQ(plat::xml::attributeOr(rows[0], "status"), "Toner low (Black)");
    EXPECT_EQ(plat::xml::attributeOr(rows[0], "alert"), "Enabled");
    EXPECT_EQ(plat::xml::attributeOr(rows[0], "emailalert"), "Enabled");
    EXPECT_EQ(plat::xml::attributeOr(rows[0], "pcscan"), "N/A");
    EXPECT_EQ(plat::xml::attributeOr(rows[1], "status"), "Offline");
    EXPECT_EQ(plat::xml::attributeOr(rows[1], "alert"), "N/A"); // offline, whatever the answer
    EXPECT_EQ(plat::xml::attributeOr(rows[1], "port"), "USB002");
    wchar_t result[10240] = {};
    EXPECT_EQ(summary.OnEvent(L"SummaryInfo.x", L"get_summary_status", L"", result), 1);
    EXPECT_EQ(std::wstring(result), std::wstring(page));
    summary.unInitLogicClass();
    ui->UnRegisterLogicClass(L"alertsettings");
    DeviceList::CreateInstance()->SetActiveDeviceList({});
    DeviceList::CreateInstance()->SetInactiveDeviceList({});
}

namespace {

// A group whose load waits until the test lets it go.
struct Blocking : DetailGroup {
    int InitGroup(ISubgrpMgr*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t* event, const wchar_t*, wchar_t*) override
    {
        ++calls;
        if (std::wstring(event) == L"GROUP_LOAD") {
            std::unique_lock<std::mutex> l(lock);
            released.wait_for(l, std::chrono::seconds(20), [this] { return go; });
        }
        return 1;
    }
    void release()
    {
        std::lock_guard<std::mutex> l(lock);
        go = true;
        released.notify_all();
    }
    std::mutex lock;
    std::condition_variable released;
    bool go = false;
    std::atomic<int> calls{0};
};

} // namespace

TEST(DetailedInfoScreen, RefreshAndStopDuringALoad)
{
    app();
    UIManager* ui = UIManager::Instance();
    DetailedInfo screen;
    screen.initLogicClass(ui);
    Blocking group;
    screen.RegisterGroup(L"Blocking", &group);
    wchar_t result[10240] = L"page";
    int refreshAnswer = -1, stopAnswer = -1;
    std::wstring refreshResult;
    // While the progress dialog runs: a page refresh does not run the groups beside the loader, and a
    // STOP that gives up waiting keeps the loader to be joined later.
    QTimer::singleShot(100, [&] {
        wchar_t local[260] = L"page";
        refreshAnswer = screen.OnEvent(L"DetailedInfo.refresh", L"PAGE_REFRESH", L"", local);
        refreshResult = local;
        qvrtest::ScopedFakeClock fake;
        stopAnswer = screen.OnEvent(L"DetailedInfo.load", L"STOP", L"", local);
        group.release();
    });
    EXPECT_EQ(screen.OnEvent(L"DetailedInfo.load", L"START", L"", result), 1);
    EXPECT_EQ(refreshAnswer, 1);
    EXPECT_EQ(refreshResult, L"page");
    EXPECT_EQ(stopAnswer, 1);
    EXPECT_EQ(group.calls.load(), 1); // the load only
    screen.unInitLogicClass();        // joins the loader
    UIManager::DestroyInstance();
}

// Detailed Information closed, as the UI manager's end closes it, while a device that drops every
// request is read: by the load the user stopped in its loading dialog, or by a page refresh. The
// window's thread is back well within one SNMP time-out; the read was stopped, and once the device
// answers again it ends the command it is in and reads nothing more, on the worker park.
TEST(DetailedInfoScreen, ClosingWhileASilentDeviceIsReadDoesNotWaitOnIt)
{
    app();
    for (const bool refresh : {false, true}) {
        SCOPED_TRACE(refresh ? "page refresh" : "stopped load");
        NetworkDevice dev;
        const fs::path scripts = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts";
        fs::copy_file(fs::path(detailstest::kPages) / "DetailedInfo.xml", scripts / "DetailedInfo.xml",
                      fs::copy_options::overwrite_existing);
        UIManager* ui = UIManager::Instance();
        ui->SetSelectedDevice(dev.record());
        DetailedInfo* screen = DetailedInfo::Instance();
        screen->initLogicClass(ui);
        wchar_t page[260] = {};
        ASSERT_EQ(screen->initialize(L"DetailedInfo", page), 1);
        dev.dev->snmpResponder()->dropNext(1000000);
        const int before = dev.requests();
        wchar_t result[10240] = L"";
        if (refresh) {
            EXPECT_EQ(screen->OnEvent(L"DetailedInfo.refresh", L"PAGE_REFRESH", L"", result), 1);
            EXPECT_EQ(std::wstring(result), L"");
            for (int i = 0; i < 1000 && dev.requests() == before; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
            // The user's Stop once the device was asked; the page then stops the load.
            DialogHook<CQVRLoadingDlg>::Set([&](CQVRLoadingDlg& d) {
                QTimer poll;
                QObject::connect(&poll, &QTimer::timeout, &d, [&] {
                    if (dev.requests() > before && d.StopButton() != nullptr)
                        d.StopButton()->click();
                });
                poll.start(10);
                return d.exec() == QDialog::Accepted ? 1 : 2;
            });
            EXPECT_EQ(screen->OnEvent(L"DetailedInfo.load", L"START", L"", result), 1);
            DialogHook<CQVRLoadingDlg>::Set({});
            EXPECT_EQ(screen->OnEvent(L"DetailedInfo.load", L"GET_STATUS", L"", result), 1);
            EXPECT_EQ(std::wstring(result), L""); // still reading
            EXPECT_EQ(screen->OnEvent(L"DetailedInfo.load", L"STOP", L"", result), 1);
        }
        EXPECT_GT(dev.requests(), before);
        const auto closing = std::chrono::steady_clock::now();
        screen->unInitLogicClass();
        DetailedInfo::DestroyInstance();
        const auto closed = std::chrono::steady_clock::now() - closing;
        EXPECT_LT(closed, std::chrono::milliseconds(500)) // one SNMP time-out is 1000 ms
            << std::chrono::duration_cast<std::chrono::milliseconds>(closed).count() << " ms";
        const int atClose = dev.requests();
        dev.dev->snmpResponder()->dropNext(0);
        WorkerPark::JoinAll();
        EXPECT_LT(dev.requests() - atClose, 8); // a whole load asks far more often
        ui->ClearSelectedDevice();
        UIManager::DestroyInstance();
    }
}
