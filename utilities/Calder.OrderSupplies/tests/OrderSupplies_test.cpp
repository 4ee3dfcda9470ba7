// The supplies screen's logic against simulated devices: the page events, the records of the saved
// list and the listed items, the order by name and by the emptiest toner, a device that does not
// answer left out.
#include "ordersupply/OrderSupplies.h"

#include "SuppliesTestSupport.h"

using namespace supplies_test;
using OrderSupply::OrderDeviceRecord;
using OrderSupply::OrderSupplies;

namespace {

// The record of one element's text.
OrderDeviceRecord recordOf(OrderSupplies& logic, const std::string& element)
{
    plat::xml::ParseResult r = plat::xml::parseMemory(element);
    OrderDeviceRecord record;
    EXPECT_TRUE(r.doc) << element;
    if (r.doc)
        logic.FillDevInfo(record, plat::xml::rootElement(r.doc.get()));
    return record;
}

// The keys of a sorted map, narrow.
std::vector<std::string> keysOf(const OrderSupplies::SortedDevices& devices)
{
    std::vector<std::string> keys;
    for (const auto& [key, record] : devices)
        keys.push_back(plat::toUtf8(key));
    return keys;
}

class SupplyScreen : public SuppliesHome {};

} // namespace

TEST_F(SupplyScreen, EventsByTheirExactNames)
{
    RecordingUIManager ui;
    OrderSupplies logic;
    EXPECT_EQ(logic.LanguageName(), L"en");
    ASSERT_EQ(logic.Initialize(&ui), 1);
    EXPECT_EQ(ui.registered.count(L"OrderSupplies"), 1u);
    EXPECT_EQ(logic.LanguageName(), L"english");
    wchar_t result[1024] = L"untouched";
    EXPECT_EQ(logic.OnShown(L"", result), 1);
    EXPECT_STREQ(result, L"Show Done");
    // Names are matched exactly; an unknown event does nothing.
    wcscpy(result, L"untouched");
    EXPECT_EQ(logic.OnEvent(L"OrderSupplies.list", L"page_load", L"", result), 0);
    EXPECT_EQ(logic.OnEvent(L"OrderSupplies.list", L"OTHER", L"", result), 0);
    EXPECT_STREQ(result, L"untouched");
    EXPECT_TRUE(ui.calls.empty());
    // A choice without an item: "FALSE", and the page reloads all the same.
    for (const wchar_t* data : {L"<DevInfo/>", L"not xml", L"<Other><item/></Other>"}) {
        ui.calls.clear();
        EXPECT_EQ(logic.OnEvent(L"x", L"SELECT_CHANGE", data, result), 0);
        EXPECT_STREQ(result, L"FALSE");
        EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"OrderSupplies.Reload"});
    }
    // No saved list: the sort by name finds none, nothing is listed, the page load answers 0 and the
    // document keeps its parts.
    OrderSupplies::SortedDevices none;
    EXPECT_FALSE(logic.SortByPrinterName(none));
    wchar_t page[260] = {};
    EXPECT_EQ(logic.initializeScreen(L"OrderSupplies", page), 0);
    EXPECT_EQ(std::wstring(page), logic.DocumentPath());
    plat::xml::DocPtr doc = screenDocument(logic);
    ASSERT_TRUE(doc);
    EXPECT_EQ(plat::xml::selectAll(doc.get(), "/OrderSuplies/sortedlist/item").size(), 0u);
    EXPECT_NE(plat::xml::selectSingle(doc.get(), "/OrderSuplies/Order"), nullptr);
    EXPECT_EQ(logic.UnInitialize(), 1);
    EXPECT_TRUE(ui.registered.empty());
}

TEST_F(SupplyScreen, RecordsFromTheAttributes)
{
    OrderSupplies logic;
    struct Case {
        const char* element;
        const wchar_t* port;
        const wchar_t* ip;
        const wchar_t* deviceId;
        int isUsb;
        int supported;
    } cases[] = {
        // An empty port takes the host name when the entry shows it, else the address.
        {"<e ipaddress=\"10.0.0.5\" portname=\"\" displayhostname=\"1\" hostname=\"printer-1\"/>",
         L"printer-1", L"printer-1", L"", 0, 0},
        {"<e ipaddress=\"10.0.0.5\" portname=\"\" hostname=\"printer-1\"/>", L"10.0.0.5", L"10.0.0.5", L"", 0,
         0},
        {"<e ipaddress=\"10.0.0.5\" displayhostname=\"0\" hostname=\"printer-1\"/>", L"10.0.0.5", L"10.0.0.5",
         L"", 0, 0},
        // Quotes at the ends of a device id go, those inside stay.
        {"<e portname=\"USB001\" deviceid='\"MFG:A;MDL:\"B\";\"' isusb=\"1x\" isqvrsupported=\"1\"/>",
         L"USB001", L"", L"MFG:A;MDL:\"B\";", 1, 1},
        {"<e portname=\"IP_a\" isusb=\"x1\" isqvrsupported=\"TRUE\"/>", L"IP_a", L"", L"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        OrderDeviceRecord r = recordOf(logic, c.element);
        EXPECT_EQ(r.portName, c.port);
        EXPECT_EQ(r.ipAddress, c.ip);
        EXPECT_EQ(r.deviceId, c.deviceId);
        EXPECT_EQ(r.isUsb, c.isUsb);
        EXPECT_EQ(r.supported, c.supported);
    }
    // The device classes' record: a nameless device is named after its model.
    OrderDeviceRecord r = recordOf(logic, "<e modelname=\"X100\" productid=\"0x3C4D\" portname=\"USB002\" "
                                          "isusb=\"1\" deviceid=\"D\" extdevid=\"E\" ipaddress=\"\"/>");
    DEV_INFO info = r.ToDevInfo();
    EXPECT_EQ(info.printerName, L"Veltor X100 Series");
    EXPECT_EQ(info.driverName, L"Veltor X100 Series");
    EXPECT_EQ(info.auxText0, L"0x3C4D");
    EXPECT_EQ(info.auxText7, L"D");
    EXPECT_EQ(info.auxText8, L"E");
    EXPECT_EQ(info.portName, L"USB002");
    EXPECT_EQ(info.connectionType, 1);
    EXPECT_EQ(info.auxValue, -1);
}

TEST_F(SupplyScreen, PageLoadListsTheAnsweringDevicesByName)
{
    auto x100 = NetworkDevice::standard("X100", "04 00 00 00 0A 14 1E 28");
    auto beta = NetworkDevice::standard("X200 Series", "04 00 00 00 32 33 34 35");
    qvrtest::LoopbackAddress silent;
    saveDeviceList(entry("Gamma", "X300", silent.ip()) +
                   "<printerinfo printername=\"ignored\" modelname=\"X100\" ipaddress=\"" + x100->ip() +
                   "\" portname=\"IP_" + x100->ip() +
                   "\" isusb=\"0\" bisfromspooler=\"0\" deviceid='\"MFG:C;\"'/>" +
                   entry("Beta", "X200 Series", beta->ip()));
    RecordingUIManager ui;
    OrderSupplies logic;
    logic.Initialize(&ui);
    wchar_t page[260] = {};
    ASSERT_EQ(logic.initializeScreen(L"OrderSupplies", page), 1);
    plat::xml::DocPtr doc = screenDocument(logic);
    ASSERT_TRUE(doc);
    // By name, the silent one after them as not answering; a device not from the spooler is shown
    // by its model.
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "printername"),
              (std::vector<std::string>{"Beta", "X100", "Gamma"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "answering"),
              (std::vector<std::string>{"1", "1", "0"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "modelname"),
              (std::vector<std::string>{"X200 Series", "X100 Series", "X300 Series"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "deviceid"),
              (std::vector<std::string>{"", "MFG:C;", ""}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "bisfromspooler"),
              (std::vector<std::string>{"1", "0", "1"}));
    // Each row shows the name the device was saved under and its address.
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "savedname"),
              (std::vector<std::string>{"Beta", "ignored", "Gamma"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "address"),
              (std::vector<std::string>{beta->ip(), x100->ip(), silent.ip()}));
    // The first device's toners (levels of bytes 4 to 7), picture and link.
    EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/*", "level"),
              (std::vector<std::string>{"50", "51", "52", "53"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/*", "name"),
              (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/*", "sort"),
              (std::vector<std::string>{"4", "1", "1", "1"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/Black", "id"), std::vector<std::string>{"TN-5521K"});
    EXPECT_EQ(attributes(doc, "/OrderSuplies/Order", "value"),
              std::vector<std::string>{"http://127.0.0.1/order"});
    const std::vector<std::string> picture = attributes(doc, "/OrderSuplies/image", "src");
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_EQ(fs::path(picture[0]), dataFolder() / "IMG_DB" / (beta->ip() + ".gif"));
    EXPECT_EQ(readFile(picture[0]), readFile(beta->folder() / "printer.png"));

    // The page's choice of the second item: its toners and picture, "TRUE", and a reload.
    std::string item;
    {
        xmlNode* second = plat::xml::selectAll(doc.get(), "/OrderSuplies/sortedlist/item")[1];
        item = plat::xml::serializeNode(second);
    }
    wchar_t result[1024] = {};
    ui.calls.clear();
    EXPECT_EQ(logic.OnEvent(L"OrderSupplies", L"SELECT_CHANGE",
                            plat::fromUtf8("<DevInfo>" + item + "</DevInfo>").c_str(), result),
              1);
    EXPECT_STREQ(result, L"TRUE");
    EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"OrderSupplies.Reload"});
    doc = screenDocument(logic);
    EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/*", "level"),
              (std::vector<std::string>{"10", "20", "30", "40"}));
    EXPECT_EQ(fs::path(attributes(doc, "/OrderSuplies/image", "src")[0]),
              dataFolder() / "IMG_DB" / (x100->ip() + ".gif"));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "printername").size(), 3u);
    EXPECT_EQ(attributes(doc, "/OrderSuplies/Order", "unreadable"), std::vector<std::string>{"0"});

    // The silent device chosen next: no toners and no order link of the device chosen before, the
    // link marked unreadable for the page to say why.
    {
        xmlNode* third = plat::xml::selectAll(doc.get(), "/OrderSuplies/sortedlist/item")[2];
        item = plat::xml::serializeNode(third);
    }
    EXPECT_EQ(logic.OnEvent(L"OrderSupplies", L"SELECT_CHANGE",
                            plat::fromUtf8("<DevInfo>" + item + "</DevInfo>").c_str(), result),
              1);
    doc = screenDocument(logic);
    EXPECT_TRUE(attributes(doc, "/OrderSuplies/TonerInfo/*", "level").empty());
    EXPECT_EQ(attributes(doc, "/OrderSuplies/Order", "value"), std::vector<std::string>{""});
    EXPECT_EQ(attributes(doc, "/OrderSuplies/Order", "unreadable"), std::vector<std::string>{"1"});
}

TEST_F(SupplyScreen, NameKeys)
{
    auto device = NetworkDevice::standard("X100", "04 00 00 00 0A 0A 0A 0A");
    const std::string ip = device->ip();
    auto at = [&](const std::string& name, const std::string& port, const std::string& more = "") {
        return "<printerinfo printername=\"" + name + "\" modelname=\"X100\" ipaddress=\"" + ip +
               "\" portname=\"" + port + "\" isusb=\"0\" bisfromspooler=\"1\" " + more + "/>";
    };
    saveDeviceList(at("Lab", "IP_10.0.0.5") + at("Lab", "IP_10.0.0.6") + at("lab", "IP_10.0.0.7") +
                   at("Lab", "IP_10.0.0.7", "status=\"later\"") + at("", "IP_10.0.0.8") +
                   at("", "IP_10.0.0.9") + at("Veltor Q", "IP_q") + at("VELTOR R", "IP_r"));
    OrderSupplies logic;
    OrderSupplies::SortedDevices devices;
    ASSERT_TRUE(logic.SortByPrinterName(devices));
    EXPECT_EQ(keysOf(devices),
              (std::vector<std::string>{"VELTOR LAB:IP_10.0.0.5", "VELTOR LAB:IP_10.0.0.6",
                                        "VELTOR LAB:IP_10.0.0.7", "VELTOR Q:IP_Q", "VELTOR VELTOR R:IP_R",
                                        "Veltor X100 Series", "Veltor X100 Series Copy of 0"}));
    // lab and Lab on one port: the later one.
    EXPECT_EQ(devices[L"VELTOR LAB:IP_10.0.0.7"].status, L"later");
    EXPECT_EQ(devices[L"Veltor X100 Series Copy of 0"].portName, L"IP_10.0.0.9");
    // Another key leaves the map.
    EXPECT_EQ(logic.SortDeviceList(L"other", devices), 1);
    EXPECT_EQ(devices.size(), 7u);
}

TEST_F(SupplyScreen, EmptiestTonerFirst)
{
    auto ten = NetworkDevice::standard("B10", "04 00 00 00 0A 14 1E 28");
    auto five = NetworkDevice::standard("C5", "04 00 00 00 32 05 40 40");
    auto full = NetworkDevice::standard("D255", "04 00 00 00 FF FF FF FF");
    auto zero = NetworkDevice::standard("A0", "04 00 00 00 00 10 10 10");
    saveDeviceList(entry("ten", "B10", ten->ip()) + entry("five", "C5", five->ip()) +
                   entry("full", "D255", full->ip()) + entry("zero", "A0", zero->ip()));
    RecordingUIManager ui;
    OrderSupplies logic;
    logic.Initialize(&ui);
    wchar_t result[1024] = {};
    ASSERT_EQ(logic.OnEvent(L"OrderSupplies", L"SORT_BYEMPTY_TONER", L"", result), 1);
    EXPECT_EQ(ui.calls, std::vector<std::wstring>{L"OrderSupplies.Reload"});
    plat::xml::DocPtr doc = screenDocument(logic);
    // Level 0 first, levels of 255 among them ahead of the names; 5 before 10.
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "printername"),
              (std::vector<std::string>{"full", "zero", "five", "ten"}));
    OrderSupplies::SortedDevices devices;
    logic.SortByEmptyToner(devices);
    EXPECT_EQ(keysOf(devices), (std::vector<std::string>{"00.00", "00.01", "01.00", "02.00"}));
    // By name again.
    ASSERT_EQ(logic.OnEvent(L"OrderSupplies", L"SORT_BYNAME", L"", result), 1);
    doc = screenDocument(logic);
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "printername"),
              (std::vector<std::string>{"five", "full", "ten", "zero"}));
}

TEST_F(SupplyScreen, UsbDeviceByItsPrinter)
{
    UsbPrinter usb("x200usb");
    ASSERT_TRUE(usb.start());
    qvrtest::LoopbackAddress silent;
    saveDeviceList(usb.entry() + entry("Gone", "X9", silent.ip()) +
                   "<printerinfo printername=\"noqueue\" modelname=\"X200\" portname=\"USB009\" isusb=\"1\" "
                   "bisfromspooler=\"1\"/>");
    RecordingUIManager ui;
    OrderSupplies logic;
    logic.Initialize(&ui);
    wchar_t page[260] = {};
    ASSERT_EQ(logic.initializeScreen(L"OrderSupplies", page), 1);
    plat::xml::DocPtr doc = screenDocument(logic);
    // The printer opens by its queue; one whose queue the spooler does not have is listed after it
    // as not answering, as the silent network device is.
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "printername"),
              (std::vector<std::string>{"x200usb", "Gone", "noqueue"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/sortedlist/item", "answering"),
              (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/TonerInfo/*", "level"),
              (std::vector<std::string>{"12", "34", "56", "78"}));
    EXPECT_EQ(attributes(doc, "/OrderSuplies/Order", "value"),
              std::vector<std::string>{"http://127.0.0.1/order"});
    // The document came in chunks and is kept under the port's name.
    const fs::path sm = dataFolder() / "SM" / (plat::toUtf8(usb.port()) + ".xml");
    EXPECT_EQ(readFile(sm), readFile(QVR_DEVSIM_FIXTURES "/sm.xml"));

    // A status word the device refuses shows no levels (not empty toners); the link stays.
    usb.device().refuseUsbVendorRequest(0x02, 0);
    std::string item =
        plat::xml::serializeNode(plat::xml::selectSingle(doc.get(), "/OrderSuplies/sortedlist/item"));
    wchar_t result[1024] = {};
    EXPECT_EQ(logic.OnEvent(L"OrderSupplies", L"SELECT_CHANGE",
                            plat::fromUtf8("<DevInfo>" + item + "</DevInfo>").c_str(), result),
              1);
    EXPECT_STREQ(result, L"TRUE");
    doc = screenDocument(logic);
    EXPECT_TRUE(attributes(doc, "/OrderSuplies/TonerInfo/*", "level").empty());
    EXPECT_EQ(attributes(doc, "/OrderSuplies/Order", "value"),
              std::vector<std::string>{"http://127.0.0.1/order"});
    // Sorted by toner, the device without levels counts as empty.
    OrderSupplies::SortedDevices devices;
    logic.SortByEmptyToner(devices);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices.begin()->first, L"00.00");
}
