// The start-up list builder and the status pass.
#include "qvrtest/cupslab.h"

#include "FreshList.h"
#include "SourcesFixture.h"
#include "UIConfigMgr.h"
#include "UIManager.h"
#include "devicelist/CDeviceListUpdater.h"
#include "devicelist/DeviceList.h"
#include "devicelist/DeviceListData.h"
#include <cups/cups.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

const std::string kLegacy =
    "<section id=\"legacydevicelist\"><models><model name=\"QL-9\"/><model name=\"QL-8\"/>"
    "</models><unsupportedmodels><model name=\"Bad USB\" port=\"USB\"/>"
    "<model name=\"Bad Net\" port=\"TCP\"/></unsupportedmodels></section>";

// A fresh store (with the legacy lists), device list and builder.
struct Fresh : FreshList {
    Fresh() : FreshList(kLegacy) {}
};

PrinterInfo record(const wchar_t* printer, std::uint32_t usb, const wchar_t* placeOrPort,
                   std::uint32_t spooler)
{
    PrinterInfo p;
    p.printername = printer;
    p.isusb = usb;
    (usb ? p.portname : p.ipaddress) = placeOrPort;
    p.bisfromspooler = spooler;
    p.drivername = L"Calder QL-100 PCL";
    return p;
}

// The printer names of a list, in order.
std::vector<std::wstring> names(const std::vector<PrinterInfo>& list)
{
    std::vector<std::wstring> out;
    for (const PrinterInfo& p : list)
        out.push_back(p.printername);
    return out;
}

// Saves the entries as the saved list.
void save(const std::vector<PrinterInfo>& list)
{
    std::wstring text = DeviceList::CreateInstance()->BuildDeviceListXml(list, {});
    UIConfigMgr::Instance()->SetConfigDataEx(1, L"UI", L"devicelist", text);
}

} // namespace

TEST(ListBuilder, LegacyAndUnsupportedModels)
{
    Fresh fresh;
    struct Case {
        const wchar_t* model;
        const wchar_t* driver;
        std::uint32_t usb;
        bool legacy;
    } cases[] = {
        {L"Calder QL-9 Series", L"Calder QL-9", 0, true},
        {L"Calder QL-8", L"Calder QL-8", 1, true},
        {L"Calder QL-7", L"Calder QL-7", 0, false},
        {L"Calder QL-9", L"Bad USB driver", 1, false}, // unsupported with its port kind
        {L"Calder QL-9", L"Bad USB driver", 0, true},  // ... not on another kind
        {L"Calder QL-9", L"Bad Net driver", 0, false},
    };
    for (const Case& c : cases) {
        PrinterInfo p;
        p.modelname = c.model;
        p.drivername = c.driver;
        p.isusb = c.usb;
        EXPECT_EQ(CDeviceListUpdater::IsLegacyModel(&p), c.legacy) << c.model << " " << c.driver;
    }
    std::vector<PrinterInfo> three(3);
    std::int32_t counter = 4;
    CDeviceListUpdater::AssignIds(three, counter);
    EXPECT_EQ(three[0].uniqueid, 5);
    EXPECT_EQ(three[2].uniqueid, 7);
    EXPECT_EQ(counter, 7);
}

TEST(ListBuilder, SavedListSpoolerFallbackAndSync)
{
    Fresh fresh;
    sources::UsbDevices usb;
    usb.add(sources::usbElement("S1", "MFG:Calder;MDL:QL-100;", "01 00 00 00 00 00 00 00"));
    usb.add(sources::usbElement("S2", "MFG:Calder;MDL:QL-100;", "01 00 00 00 00 00 00 00"));
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd");
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("usb1", "usb://Calder/QL-100?serial=S1"));
    ASSERT_TRUE(lab.add("usb2", "usb://Calder/QL-100?serial=S2"));
    ASSERT_TRUE(lab.add("net9", "socket://192.168.0.9"));
    ASSERT_TRUE(lab.add("net10", "socket://192.168.0.10"));
    ASSERT_TRUE(lab.add("other", "socket://192.168.0.11", "generic.ppd"));
    ASSERT_TRUE(lab.setDefault("net9"));
    CDeviceListUpdater* builder = CDeviceListUpdater::CreateInstance();

    // Nothing saved: the spooler's printers of the maker's drivers, no saved selection.
    std::vector<PrinterInfo> list;
    builder->UpdateInitialList(list);
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"net10", L"net9", L"usb1", L"usb2"}));
    EXPECT_EQ(builder->SelectedPrinter().uniqueid, 0);

    // Saved: taken as saved while the sync flag is clear.
    std::vector<PrinterInfo> saved = {record(L"usb1", 1, L"USB001", 1), record(L"gone", 1, L"USB005", 1),
                                      record(L"net9", 0, L"192.168.0.9", 1),
                                      record(L"uninstalled", 0, L"192.168.0.50", 1),
                                      record(L"searched", 0, L"192.168.0.60", 0)};
    saved[0].status = 2;
    save(saved);
    builder->UpdateInitialList(list);
    EXPECT_EQ(names(list), names(saved));
    EXPECT_EQ(list[0].status, 2u); // the saved status is taken
    EXPECT_EQ(list[1].status, 5u);

    // With the sync flag: gone printers leave, new ones come at the end, USB before network.
    DeviceList::CreateInstance()->SetSpoolerSyncFlag();
    builder->UpdateInitialList(list);
    EXPECT_EQ(names(list), (std::vector<std::wstring>{L"usb1", L"net9", L"searched", L"usb2", L"net10"}));

    // A spooler that cannot be read leaves the saved list as it is.
    cupsSetServer("127.0.0.1:1");
    builder->UpdateInitialList(list);
    EXPECT_EQ(names(list), names(saved));
}

TEST(StatusPass, AnswersSplitInInputOrderAndIdentityOnlyWhenNeeded)
{
    Fresh fresh;
    sources::NetDevice answering;
    sources::NetAnswers noIdentity;
    noIdentity.identity = false;
    noIdentity.status = "02 00 00 00 00 00 00 00";
    sources::NetDevice statusOnly(noIdentity);
    sources::NetDevice silent;
    silent.snmp().dropNext(1000);
    sources::NetDevice slow;
    slow.snmp().delayAnswers(300);
    sources::UsbDevices usb;
    usb.add(sources::usbElement("S1", "MFG:Calder;MDL:QL-500;", "04 00 00 00 00 00 00 00"));

    std::vector<PrinterInfo> entries = {slow.entry(), silent.entry(), statusOnly.entry(), answering.entry()};
    PrinterInfo usbEntry;
    usbEntry.portname = L"USB001"; // no address: asked over USB, whatever its flag
    entries.push_back(usbEntry);
    PrinterInfo known = answering.entry();
    known.isinfoavailable = 1;
    known.modelname = L"kept";
    entries.push_back(known);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].uniqueid = static_cast<std::int32_t>(i + 1);

    DeviceListData data;
    data.InputPrinterList(entries);
    std::vector<PrinterInfo> active = data.GetActiveList();
    std::vector<PrinterInfo> inactive = data.GetInactiveList();
    ASSERT_EQ(active.size(), 5u);
    ASSERT_EQ(inactive.size(), 1u);
    EXPECT_EQ(inactive[0].uniqueid, 2);
    EXPECT_EQ(inactive[0].status, 5u);
    std::vector<int> order;
    for (const PrinterInfo& p : active)
        order.push_back(p.uniqueid);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(active[0].isinfoavailable, 1u); // the slow one answered in the end
    EXPECT_EQ(active[1].status, 3u);          // status, no identity: keeps what it answered
    EXPECT_EQ(active[1].isinfoavailable, 0u);
    EXPECT_EQ(active[2].serialnumber, L"SN0001");
    EXPECT_EQ(active[3].isusb, 1u);
    EXPECT_EQ(active[3].status, 4u);
    EXPECT_EQ(active[4].modelname, L"kept"); // identity known: the status alone is asked
    EXPECT_EQ(active[4].status, 2u);
    data.ReleaseProbes();
    EXPECT_TRUE(data.GetActiveList().empty());
}

TEST(StatusPass, StopLeavesTheRestUnasked)
{
    Fresh fresh;
    sources::NetDevice slow;
    slow.snmp().delayAnswers(200);
    std::vector<PrinterInfo> entries(6, slow.entry());
    for (PrinterInfo& p : entries)
        p.isinfoavailable = 1; // one status read each
    std::atomic<int> asked{0};
    DeviceListData data;
    data.SetMaxParallel(1);
    data.InputPrinterList(entries, [&] { return asked++ >= 2; });
    EXPECT_EQ(data.GetActiveList().size(), 2u);
    EXPECT_EQ(data.GetInactiveList().size(), 4u); // never asked: their status was 5
    EXPECT_LE(slow.snmp().requestCount(), 2);
}

TEST(StatusPass, DiscoveryAdditionsAndSelectionById)
{
    Fresh fresh;
    sources::NetDevice answering;
    sources::NetDevice silent;
    silent.snmp().dropNext(1000);
    DeviceList* list = DeviceList::CreateInstance();
    list->AddPrintersfromDiscovery({silent.entry(), answering.entry()});
    std::vector<PrinterInfo> active, inactive;
    list->GetActiveDeviceList(active);
    list->GetInactiveDeviceList(inactive);
    ASSERT_EQ(active.size(), 1u);
    ASSERT_EQ(inactive.size(), 1u);
    EXPECT_EQ(active[0].ipaddress, answering.ip());
    EXPECT_EQ(list->GetEmbeddedRecord().ipaddress, answering.ip()); // the first answering one

    // Selecting by id refreshes the status: the device now reports an error.
    devsim::SnmpValue error;
    error.oid = sources::kStatusOidText;
    error.type = "hex";
    error.value = "04 00 00 00 00 00 00 00";
    answering.snmp().set(error);
    int status = 0;
    bool modelChanged = true;
    EXPECT_TRUE(list->SelectDeviceById(active[0].uniqueid, status, modelChanged));
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(modelChanged);
    PrinterInfo selected;
    int valid = 0;
    list->GetSelectedPrinter(selected, valid);
    EXPECT_EQ(selected.status, 4u);
    EXPECT_FALSE(list->SelectDeviceById(0, status, modelChanged));
    UIManager::DestroyInstance(); // joins the selection's prefetch worker
}
