// The device list model: saved list, identifiers, look-ups, deletion, selection, order and icons.
#include "devicelist/DeviceList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "ConfigHome.h"
#include "FreshList.h"
#include "UIConfigMgr.h"
#include "UIManager.h"
#include "common/FileUtil.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "pwrnap/control.h"
#include "uimanager/ILogicClass.h"

namespace {

// A fresh configuration store and device list for one test.
using Fresh = FreshList;

// The stored value of "UI"/key in the user store.
std::wstring stored(const wchar_t* key)
{
    std::wstring v;
    UIConfigMgr::Instance()->GetConfigDataEx(1, L"UI", key, v);
    return v;
}

PrinterInfo network(const wchar_t* ip, const wchar_t* model = L"QX 1")
{
    PrinterInfo p;
    p.ipaddress = ip;
    p.modelname = model;
    return p;
}

PrinterInfo usb(const wchar_t* port)
{
    PrinterInfo p;
    p.isusb = 1;
    p.portname = port;
    return p;
}

// Records every event it is sent.
class RecordingLogic : public ILogicClass {
public:
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t* id, const wchar_t* event, const wchar_t* data, wchar_t*) override
    {
        events.push_back(std::wstring(id) + L"|" + event + L"|" + data);
        return 1;
    }
    std::vector<std::wstring> events;
};

} // namespace

TEST(SavedDeviceList, AttributesInOrderWithDefaultsAndRisingPositions)
{
    Fresh fresh;
    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo p;
    p.productid = 65535;
    list->AddEntry(p, true);
    list->AddEntry(network(L"10.0.0.2"), false);
    list->AddEntry(usb(L"USB001"), false);
    ASSERT_TRUE(list->SaveDeviceListToConfig(false));

    plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(stored(L"devicelist")));
    ASSERT_TRUE(r);
    std::vector<xmlNode*> nodes = plat::xml::selectAll(r.doc.get(), "/devicelist/printerinfo");
    ASSERT_EQ(nodes.size(), 3u);
    std::vector<std::string> names;
    for (xmlAttr* a = nodes[0]->properties; a; a = a->next)
        names.push_back(plat::xml::str(a->name));
    const std::vector<std::string> order = {"serialnumber",
                                            "ipaddress",
                                            "portname",
                                            "printername",
                                            "modelname",
                                            "fullmodelname",
                                            "manufacturer",
                                            "deviceid",
                                            "extdevid",
                                            "drivername",
                                            "hostname",
                                            "displayhostname",
                                            "ipv6absoluteaddr",
                                            "macaddress",
                                            "isusb",
                                            "productid",
                                            "vendorid",
                                            "bisfromspooler",
                                            "bisscanner",
                                            "bisfax",
                                            "bispdfprint",
                                            "bispwrnap",
                                            "isipv6",
                                            "bishuel",
                                            "bispylo",
                                            "dadf",
                                            "scrprt",
                                            "scan2pc",
                                            "fax2pc",
                                            "drv_alert",
                                            "bisshowdevicesettings",
                                            "bisshowlinktoprog",
                                            "status",
                                            "scrprt_taskid",
                                            "isqvrsupported",
                                            "isinfoavailable",
                                            "position",
                                            "bissilentinstall"};
    EXPECT_EQ(names, order);
    EXPECT_EQ(plat::xml::attributeOr(nodes[0], "status"), "5");
    EXPECT_EQ(plat::xml::attributeOr(nodes[0], "scrprt_taskid"), "-1");
    EXPECT_EQ(plat::xml::attributeOr(nodes[0], "bisshowdevicesettings"), "1");
    EXPECT_EQ(plat::xml::attributeOr(nodes[0], "productid"), "65535");
    EXPECT_EQ(plat::xml::attributeOr(nodes[0], "serialnumber"), "");
    EXPECT_EQ(plat::xml::attributeOr(nodes[1], "ipaddress"), "10.0.0.2"); // active first, then inactive
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plat::xml::attributeOr(nodes[i], "position"), std::to_string(i + 1));

    ASSERT_TRUE(list->SaveDeviceListToConfig(false));
    r = plat::xml::parseMemory(plat::toUtf8(stored(L"devicelist")));
    nodes = plat::xml::selectAll(r.doc.get(), "/devicelist/printerinfo");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plat::xml::attributeOr(nodes[i], "position"), std::to_string(i + 4));

    // Read back: every field as saved.
    std::vector<PrinterInfo> back;
    int found = 0;
    list->LoadPrintersFromConfig(back, found);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].productid, 65535);
    EXPECT_EQ(back[2].portname, L"USB001");
    EXPECT_TRUE(back[2] == usb(L"USB001"));
}

TEST(SavedDeviceList, TextIsWhatTheDocumentTreeSerializes)
{
    Fresh fresh;
    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo awkward = network(L"10.0.0.9", L"QX \"5\" <a&b> 'c'");
    awkward.printername = L"Line\nTab\tReturn\r caf\u00e9 \u65e5\u672c \U0001F600";
    awkward.scrprt_taskid = -7;
    const std::vector<PrinterInfo> entries = {awkward, usb(L"USB003")};

    plat::xml::ParseResult r = plat::xml::parseMemory("<devicelist></devicelist>");
    ASSERT_TRUE(r);
    xmlNode* root = plat::xml::rootElement(r.doc.get());
    EXPECT_EQ(list->BuildDeviceListXml({}, {}), plat::fromUtf8(plat::xml::serializeNode(root)));
    xmlNode* node = nullptr;
    list->WritePrinterNodetoXML(entries, node, r.doc.get(), root); // positions 1 and 2
    const std::string tree = plat::xml::serializeNode(root);
    const std::string text = plat::toUtf8(list->BuildDeviceListXml({awkward}, {usb(L"USB003")}));
    EXPECT_NE(text.find("position=\"3\""), std::string::npos);
    EXPECT_NE(text.find("position=\"4\""), std::string::npos);
    const std::regex position("position=\"[0-9]+\"");
    EXPECT_EQ(std::regex_replace(text, position, "position"), std::regex_replace(tree, position, "position"));

    std::vector<PrinterInfo> back;
    int found = 0;
    ASSERT_TRUE(DeviceList::ReadPrinterList(plat::fromUtf8(text), back, found));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].printername, awkward.printername);
    EXPECT_EQ(back[0].modelname, awkward.modelname);
    EXPECT_EQ(back[0].scrprt_taskid, -7);
}

TEST(SavedDeviceList, PartialElementsNumbersAndDamagedText)
{
    Fresh fresh;
    std::vector<PrinterInfo> list;
    int found = 0;
    ASSERT_TRUE(DeviceList::ReadPrinterList(
        L"<devicelist><printerinfo ipaddress=\"10.0.0.9\" printername=\"Office\"/>"
        L"<printerinfo status=\" 2x\" productid=\"-1\" isusb=\"abc\" position=\"77\"/></devicelist>",
        list, found));
    EXPECT_EQ(found, 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].ipaddress, L"10.0.0.9");
    EXPECT_EQ(list[0].printername, L"Office");
    EXPECT_EQ(list[0].isusb, 0u);
    EXPECT_EQ(list[0].status, 5u);
    EXPECT_EQ(list[0].scrprt_taskid, -1);
    EXPECT_EQ(list[0].caps.timeoutms, 1000u);
    EXPECT_TRUE(list[0].modelname.empty());
    EXPECT_EQ(list[1].status, 2u); // leading blanks and digits, the rest ignored
    EXPECT_EQ(list[1].productid, 65535);
    EXPECT_EQ(list[1].isusb, 0u);
}

TEST(SavedDeviceList, LoadSelectedPrinterFirstModelIgnoringCase)
{
    Fresh fresh;
    std::wstring text = L"<devicelist><printerinfo modelname=\"Other\" serialnumber=\"0\"/>"
                        L"<printerinfo modelname=\"qx 4200\" serialnumber=\"1\"/>"
                        L"<printerinfo modelname=\"QX 4200\" serialnumber=\"2\"/></devicelist>";
    UIConfigMgr::Instance()->SetConfigDataEx(1, L"UI", L"devicelist", text);
    DeviceList* list = DeviceList::CreateInstance();
    EXPECT_FALSE(list->LoadSelectedPrinter(L"QX 9"));
    EXPECT_TRUE(stored(L"selectedprinter").empty());
    ASSERT_TRUE(list->LoadSelectedPrinter(L"Qx 4200"));
    EXPECT_EQ(stored(L"selectedprinter"),
              L"<selectedprinter><printerinfo modelname=\"qx 4200\" serialnumber=\"1\"/></selectedprinter>");
}

TEST(PrinterInfo, SameDeviceTable)
{
    PrinterInfo a = network(L"10.0.0.1");
    a.hostname = L"Printer";
    a.macaddress = L"aa:bb";
    struct Case {
        const char* what;
        void (*change)(PrinterInfo&);
        bool sameNetwork; // bisfromspooler 0
        bool sameSpooler; // bisfromspooler 1
    } cases[] = {
        {"address case", [](PrinterInfo& p) { p.ipaddress = L"10.0.0.1"; }, true, true},
        {"host case", [](PrinterInfo& p) { p.hostname = L"PRINTER"; }, true, true},
        {"printer name", [](PrinterInfo& p) { p.printername = L"Other"; }, true, false},
        {"printer name case", [](PrinterInfo& p) { p.printername = L""; }, true, true},
        {"host-name flag", [](PrinterInfo& p) { p.displayhostname = 1; }, true, false},
        {"MAC case", [](PrinterInfo& p) { p.macaddress = L"AA:BB"; }, true, false},
        {"address", [](PrinterInfo& p) { p.ipaddress = L"10.0.0.2"; }, false, false},
        {"serial", [](PrinterInfo& p) { p.serialnumber = L"S"; }, false, false},
        {"product", [](PrinterInfo& p) { p.productid = 2; }, false, false},
        {"usb", [](PrinterInfo& p) { p.isusb = 1; }, false, false},
    };
    for (const Case& c : cases) {
        for (std::uint32_t spooler : {0u, 1u}) {
            PrinterInfo x = a;
            x.bisfromspooler = spooler;
            PrinterInfo y = x;
            c.change(y);
            EXPECT_EQ(x == y, spooler ? c.sameSpooler : c.sameNetwork) << c.what << " spooler " << spooler;
        }
    }
    EXPECT_TRUE(PrinterInfo::isQVRSupportedDev(L"SCR,QVR"));
    EXPECT_FALSE(PrinterInfo::isQVRSupportedDev(L"qvr"));
}

TEST(DeviceListModel, IdentifiersAndLookups)
{
    Fresh fresh;
    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo named = network(L"");
    named.hostname = L"lab-printer";
    list->AddDevicesToList({usb(L"USB002"), network(L"10.0.0.5"), named}, false);
    list->AddDevicesToList({network(L"10.0.0.5")}, false); // already listed: no new id
    std::vector<PrinterInfo> inactive;
    list->GetInactiveDeviceList(inactive);
    ASSERT_EQ(inactive.size(), 3u);
    EXPECT_EQ(inactive[0].uniqueid, 2);
    EXPECT_EQ(inactive[1].uniqueid, 3);
    EXPECT_EQ(inactive[2].uniqueid, 4);
    list->DeletePrintersFromDeviceList({3});
    list->AddDevicesToList({network(L"10.0.0.6")}, false);
    EXPECT_EQ(list->FindDeviceUsingID(5).ipaddress, L"10.0.0.6"); // 3 is never handed out again
    EXPECT_EQ(list->GetDeviceCount(), 3);

    // An unknown id gives an empty record each time, whatever a caller did with the last one.
    PrinterInfo none = list->FindDeviceUsingID(42);
    EXPECT_EQ(none.uniqueid, 0);
    EXPECT_EQ(none.status, 5u);
    none.ipaddress = L"changed";
    EXPECT_TRUE(list->FindDeviceUsingID(42).ipaddress.empty());

    struct Key {
        const wchar_t* key;
        int id;
    } keys[] = {{L"usb002", 2},  {L"USB002", 2},    {L"10.0.0.6", 5}, {L"LAB-PRINTER", 4},
                {L"usb009", -1}, {L"10.0.0.5", -1}, {L"", -1}};
    for (const Key& k : keys)
        EXPECT_EQ(list->GetDeviceUniqueId(k.key), k.id) << plat::toUtf8(k.key);

    PrinterInfo withMac = network(L"10.0.0.7");
    withMac.macaddress = L"AA:BB";
    list->AddDevicesToList({withMac}, false);
    struct Exists {
        const wchar_t* ip;
        const wchar_t* mac;
        bool listed;
    } exists[] = {{L"10.0.0.6", L"", true},
                  {L"10.0.0.99", L"", false},
                  {L"10.0.0.99", L"aa:bb", true},
                  {L"USB002", L"", false}};
    for (const Exists& e : exists)
        EXPECT_EQ(list->IsNetworkPrinterExitsInList(e.ip, e.mac), e.listed) << plat::toUtf8(e.ip);

    int id = 0;
    PrinterInfo other = network(L"10.0.0.6", L"another model");
    EXPECT_FALSE(list->IsDeviceListed(other, id, true));
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(list->IsDeviceListed(other, id, false));
    EXPECT_EQ(id, 5);
}

TEST(DeviceListModel, DeletionTellsThePcScanAndFaxSettingsOfEveryNetworkDevice)
{
    Fresh fresh;
    RecordingLogic logic, fax;
    UIManager::Instance()->RegisterLogicClass(L"pcscansettings", &logic);
    UIManager::Instance()->RegisterLogicClass(L"pcfaxsettings", &fax);
    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo answering = usb(L"USB003");
    answering.uniqueid = 7;
    answering.status = 2;
    answering.deviceid = L"MFG:X;";
    answering.modelname = L"QX 2";
    answering.caps.scan2pc = 1;
    PrinterInfo silent = network(L"10.0.0.8");
    silent.uniqueid = 8;
    silent.caps.scan2pc = 1;
    PrinterInfo named = network(L"10.0.0.9");
    named.uniqueid = 9;
    named.status = 3;
    named.displayhostname = 1;
    named.hostname = L"lab";
    named.serialnumber = L"SN9";
    named.macaddress = L"00:11:22:33:44:09";
    named.caps.scan2pc = 1;
    list->AddEntry(answering, true);
    list->AddEntry(silent, false);
    list->AddEntry(named, true);
    PrinterInfo older = network(L"10.0.0.10");
    older.uniqueid = 10;
    older.status = 2; // its capability document names no newer scan interface
    list->AddEntry(older, true);
    list->DeletePrintersFromDeviceList({7, 8, 9, 10});
    EXPECT_EQ(list->GetDeviceCount(), 0);
    ASSERT_EQ(logic.events.size(), 4u);
    EXPECT_EQ(logic.events[0],
              L"pcscansettings.sm|deactivate_on_devicedelete|<usb>1</usb><portorip>USB003</portorip>"
              L"<deviceid>MFG:X;</deviceid><model>QX 2</model>");
    EXPECT_EQ(
        logic.events[1].rfind(
            L"pcscansettings.sm|deactivate_on_devicedelete|<usb>0</usb><portorip>10.0.0.8</portorip>", 0),
        0u);
    EXPECT_EQ(
        logic.events[3].rfind(
            L"pcscansettings.sm|deactivate_on_devicedelete|<usb>0</usb><portorip>10.0.0.10</portorip>", 0),
        0u);
    EXPECT_EQ(logic.events[2],
              L"pcscansettings.sm|deactivate_on_devicedelete|<usb>0</usb><portorip>lab</portorip>"
              L"<deviceid></deviceid><model>QX 1</model><serialnumber>SN9</serialnumber>"
              L"<macaddress>00:11:22:33:44:09</macaddress>");
    // The network devices' fax-to-PC registrations go too.
    ASSERT_EQ(fax.events.size(), 3u);
    EXPECT_EQ(
        fax.events[0].rfind(
            L"pcfaxsettings.sm|deactivate_on_devicedelete|<usb>0</usb><portorip>10.0.0.8</portorip>", 0),
        0u);
    EXPECT_EQ(fax.events[1],
              L"pcfaxsettings.sm|deactivate_on_devicedelete|<usb>0</usb><portorip>lab</portorip>"
              L"<deviceid></deviceid><model>QX 1</model><serialnumber>SN9</serialnumber>"
              L"<macaddress>00:11:22:33:44:09</macaddress>");
    UIManager::Instance()->UnRegisterLogicClass(L"pcfaxsettings");
    UIManager::Instance()->UnRegisterLogicClass(L"pcscansettings");
}

// A save with its notice tells the alert log settings that the list changed, so the alert tasks
// follow the devices; a quiet save tells nothing.
TEST(SavedDeviceList, NoticedSaveTellsTheAlertLogSettings)
{
    Fresh fresh;
    RecordingLogic logic;
    UIManager::Instance()->RegisterLogicClass(L"alertlogsettings", &logic);
    DeviceList* list = DeviceList::CreateInstance();
    list->AddEntry(network(L"10.0.0.2"), true);
    ASSERT_TRUE(list->SaveDeviceListToConfig(false));
    EXPECT_TRUE(logic.events.empty());
    ASSERT_TRUE(list->SaveDeviceListToConfig(true));
    EXPECT_EQ(logic.events, (std::vector<std::wstring>{L"alertlogsettings.printerlist|onchange|"}));
    UIManager::Instance()->UnRegisterLogicClass(L"alertlogsettings");
}

TEST(DeviceListModel, SelectingASilentDeviceClearsItsFlagsAndReadsNothing)
{
    Fresh fresh;
    DeviceList* list = DeviceList::CreateInstance();
    PrinterInfo p = network(L"127.0.0.1");
    p.uniqueid = 2;
    p.extdevid = L"QVR"; // would fetch its document if it were read
    p.caps.jobaccounting = 1;
    p.caps.bishuel = 1;
    p.caps.bisscanner = 1;
    list->AddEntry(p, false);
    list->SetSelectedItem(p, false);
    EXPECT_EQ(p.caps.jobaccounting, 0u);
    EXPECT_EQ(p.caps.bishuel, 0u);
    EXPECT_EQ(p.caps.bisscanner, 1u); // no capability read
    PrinterInfo selected;
    int valid = 0;
    list->GetSelectedPrinter(selected, valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(selected.uniqueid, 2);
    EXPECT_EQ(selected.caps.bishuel, 0u);
}

TEST(DeviceListModel, SortAndMarkSelected)
{
    Fresh fresh;
    auto make = [](int id, std::uint32_t status, std::uint32_t spooler, std::uint32_t isusb) {
        PrinterInfo p;
        p.uniqueid = id;
        p.status = status;
        p.bisfromspooler = spooler;
        p.isusb = isusb;
        return p;
    };
    std::vector<PrinterInfo> list = {make(1, 5, 1, 1), make(2, 2, 0, 0), make(3, 2, 0, 1), make(4, 3, 1, 0),
                                     make(5, 4, 1, 1), make(6, 5, 0, 0), make(7, 2, 1, 1), make(8, 5, 1, 0)};
    DeviceList::SortDevices(list);
    std::vector<int> ids;
    for (const PrinterInfo& p : list)
        ids.push_back(p.uniqueid);
    EXPECT_EQ(ids, (std::vector<int>{5, 7, 4, 3, 2, 1, 8, 6}));

    DeviceList* dl = DeviceList::CreateInstance();
    PrinterInfo a = network(L"10.0.0.1");
    a.printername = L"Office";
    a.uniqueid = 2;
    PrinterInfo b = a;
    b.bisfromspooler = 1;
    b.uniqueid = 3;
    PrinterInfo c = b;
    c.uniqueid = 4;
    dl->AddEntry(a, true);
    dl->AddEntry(b, true);
    dl->AddEntry(c, true);
    std::vector<PrinterInfo> out;
    dl->GetActiveDeviceList(out);
    EXPECT_EQ(out[1].selectedmark, 0); // no remembered selection yet
    PrinterInfo remembered = network(L"10.0.0.1", L"QX");
    remembered.printername = L"OFFICE";
    dl->SetRememberedSelection(remembered);
    out.clear();
    dl->GetActiveDeviceList(out);
    EXPECT_EQ(out[0].selectedmark, 0); // not from the spooler
    EXPECT_EQ(out[1].selectedmark, 1); // the first match only
    EXPECT_EQ(out[2].selectedmark, 0);
}

TEST(PrinterIcons, SubstringMatchLastModelAsDefaultAndClear)
{
    Fresh fresh("<section id=\"printericons\"><printerstates><printerstate name=\"2\" prefix=\"ok\"/>"
                "<printerstate name=\"inactive\" prefix=\"na\"/><printerstate name=\"3\"/></printerstates>"
                "<path>icons/printers</path><models><model iconfile=\"none.png\"/>"
                "<model name=\"QX 42\" iconfile=\"qx.png\" iconfilelv=\"qxlv.png\"/>"
                "<model name=\"QX\" iconfile=\"generic.png\"/>"
                "<model name=\"default\" iconfile=\"default.png\" iconfilelv=\"defaultlv.png\"/></models>"
                "</section>");
    DeviceList* list = DeviceList::CreateInstance();
    list->SetUniqueModelNames({network(L"1", L"QX 4200"), network(L"2", L"QX 42"), network(L"3", L"Other")},
                              1);
    std::map<std::wstring, std::wstring> names = list->GetUniqueModelNames();
    EXPECT_EQ(names[L"QX 4200"], L"qx.png;qxlv.png");
    EXPECT_EQ(names[L"QX 42"], L"qx.png;qxlv.png");
    EXPECT_EQ(names[L"Other"], L"default.png;defaultlv.png");
    EXPECT_EQ(list->GetDefaultIconFile(), L"default.png");
    EXPECT_EQ(list->GetDefaultListViewIconFile(), L"defaultlv.png");
    EXPECT_EQ(list->GetIconFolder(), L"icons/printers");
    using State = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(list->GetPrinterStatePrefixes(),
              (std::vector<State>{{L"2", L"ok"}, {L"inactive", L"na"}, {L"3", L""}})); // document order
    EXPECT_EQ(list->GetModelIcons().size(), 3u);

    list->SetUniqueModelNames({network(L"4", L"QX 9")}, 0);
    EXPECT_EQ(list->GetUniqueModelNames().size(), 4u); // removed models stay until a clear
    list->SetUniqueModelNames({network(L"4", L"QX 9")}, 1);
    names = list->GetUniqueModelNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[L"QX 9"], L"generic.png;");
}

TEST(PrinterIcons, ShippedConfigurationGivesTheStatesInPictureOrder)
{
    Fresh fresh;
    std::filesystem::copy_file(DEVICELIST_SHIPPED_CONFIG,
                               qvrtest::currentHome().root() / "program" / "Config.xml",
                               std::filesystem::copy_options::overwrite_existing);
    DeviceList* list = DeviceList::CreateInstance();
    list->SetUniqueModelNames({}, 1);
    std::vector<std::pair<std::wstring, std::wstring>> states = list->GetPrinterStatePrefixes();
    std::vector<std::wstring> names, prefixes;
    for (const auto& [name, prefix] : states) {
        names.push_back(name);
        prefixes.push_back(prefix);
    }
    // Picture offsets: status 2, 3, 4, any other active status, and the inactive device last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"2", L"3", L"4", L"other", L"inactive"}));
    std::sort(prefixes.begin(), prefixes.end());
    EXPECT_TRUE(std::adjacent_find(prefixes.begin(), prefixes.end()) == prefixes.end()); // one file each
    EXPECT_TRUE(
        std::none_of(prefixes.begin(), prefixes.end(), [](const std::wstring& p) { return p.empty(); }));
}

TEST(DeviceListTimeout, ThePowerSaveStateOfTheRecordItselfChoosesTheTimeout)
{
    Fresh fresh;
    pwrnaptest::PowerSaveState state;
    state.sleepNetwork("127.0.0.11");
    DeviceList* list = DeviceList::CreateInstance();
    auto record = [](const wchar_t* ip, std::uint32_t status) {
        PrinterInfo p = network(ip);
        p.status = status;
        p.extdevid = L"MFG:QVR,TOUT20";
        p.caps.timeoutms = 7;
        return p;
    };
    // An awake device selected, a sleeping record: the record's token; and the other way round.
    list->AssignSelectedPrinter(record(L"127.0.0.9", 2));
    PrinterInfo asleep = record(L"127.0.0.11", 2);
    list->SetDeviceTimeout(asleep);
    EXPECT_EQ(asleep.caps.timeoutms, 20000u);
    list->AssignSelectedPrinter(record(L"127.0.0.11", 2));
    PrinterInfo awake = record(L"127.0.0.9", 2);
    list->SetDeviceTimeout(awake);
    EXPECT_EQ(awake.caps.timeoutms, 1000u);
    std::vector<pwrnaptest::Call> calls = state.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "127.0.0.11");
    EXPECT_EQ(calls[1].first, "127.0.0.9");

    // A record that does not answer is not asked.
    state.clearCalls();
    PrinterInfo gone = record(L"127.0.0.11", 5);
    list->SetDeviceTimeout(gone);
    EXPECT_EQ(gone.caps.timeoutms, 1000u);
    EXPECT_TRUE(state.calls().empty());
}

TEST(SavedDeviceList, TextThatDoesNotParseIsKeptAside)
{
    Fresh fresh;
    const std::filesystem::path folder(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    auto kept = [&folder] {
        std::vector<std::string> texts;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().starts_with("devicelist.xml.damaged")) {
                std::ifstream in(it->path(), std::ios::binary);
                texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    const std::wstring damaged =
        L"<devicelist><printerinfo ipaddress=\"10.0.0.9\" printername=\"\u00c9tage\"/";
    std::vector<PrinterInfo> back;
    int found = 0;
    EXPECT_FALSE(DeviceList::ReadPrinterList(damaged, back, found));
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(found, 0);
    EXPECT_EQ(kept(), std::vector<std::string>{plat::toUtf8(damaged)});
    EXPECT_TRUE(std::filesystem::exists(folder / "devicelist.xml.damaged"));
    EXPECT_FALSE(std::filesystem::exists(folder / "devicelist.xml"));

    // The same text again keeps no second copy; another one is kept beside the first; a text that
    // parses keeps nothing.
    EXPECT_FALSE(DeviceList::ReadPrinterList(damaged, back, found));
    EXPECT_FALSE(DeviceList::ReadPrinterList(L"<devicelist>", back, found));
    EXPECT_TRUE(DeviceList::ReadPrinterList(L"<devicelist/>", back, found));
    EXPECT_EQ(kept(), (std::vector<std::string>{"<devicelist>", plat::toUtf8(damaged)}));
    EXPECT_TRUE(std::filesystem::exists(folder / "devicelist.xml.damaged-2"));
}
