// The device list's refresh against a private scheduler and simulated devices.
#include "qvrtest/cupslab.h"

#include "FreshList.h"
#include "SourcesFixture.h"
#include "UIConfigMgr.h"
#include "devicelist/DeviceList.h"
#include <cups/cups.h>

#include <gtest/gtest.h>

namespace {

// The spooler's own records carry no identity; only legacy models pass the spooler comparison's filter.
struct Fresh : FreshList {
    Fresh()
        : FreshList(
              "<section id=\"legacydevicelist\"><models><model name=\"Calder Printer\"/></models></section>")
    {
    }
};

PrinterInfo rec(const wchar_t* printer, const wchar_t* driver, std::uint32_t usb, const wchar_t* place)
{
    PrinterInfo p;
    p.printername = printer;
    p.drivername = driver;
    p.isusb = usb;
    (usb ? p.portname : p.ipaddress) = place;
    p.bisfromspooler = 1;
    return p;
}

// Every listed entry, active then inactive.
std::vector<PrinterInfo> listed()
{
    std::vector<PrinterInfo> all;
    DeviceList::CreateInstance()->GetActiveDeviceList(all);
    DeviceList::CreateInstance()->GetInactiveDeviceList(all);
    return all;
}

const PrinterInfo* byName(const std::vector<PrinterInfo>& list, const std::wstring& name)
{
    for (const PrinterInfo& p : list)
        if (p.printername == name)
            return &p;
    return nullptr;
}

} // namespace

TEST(Refresh, ComparePrinterListsTable)
{
    const PrinterInfo a = rec(L"A", L"Calder 1", 1, L"USB001");
    const PrinterInfo b = rec(L"B", L"Calder 2", 0, L"10.0.0.2");
    PrinterInfo bOtherAddress = b;
    bOtherAddress.ipaddress = L"10.0.0.3";
    PrinterInfo aCase = a;
    aCase.printername = L"a";
    aCase.portname = L"usb001";
    PrinterInfo aNet = a;
    aNet.isusb = 0;
    struct Case {
        std::vector<PrinterInfo> x, y;
        bool same;
    } cases[] = {
        {{a, b}, {b, a}, true},                                        // another order
        {{a, b}, {a, b, rec(L"C", L"Calder", 0, L"10.0.0.9")}, false}, // one more
        {{a, b}, {aCase, b}, true},                                    // letter case aside
        {{a, b}, {a, bOtherAddress}, false},
        {{a}, {aNet}, false},   // the kind must agree
        {{a, a}, {a, b}, true}, // a partner may serve twice
        {{}, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceList::ComparePrinterLists(c.x, c.y), c.same);
}

TEST(Refresh, SpoolerChangesReachTheList)
{
    Fresh fresh;
    qvrtest::CupsLab lab(DEVICELIST_SPOOLER_FIXTURES "/calder.ppd");
    ASSERT_TRUE(lab.started()) << lab.log();
    sources::NetDevice one;
    sources::NetDevice two;
    sources::NetDevice searched;
    const std::string uri1 = "socket://" + plat::toUtf8(one.ip());
    ASSERT_TRUE(lab.add("one", uri1));
    DeviceList* list = DeviceList::CreateInstance();
    EXPECT_TRUE(list->IsSpoolerListModified(1)); // listed nothing yet
    EXPECT_TRUE(list->IsSpoolerListModified(0)); // nothing ever saved

    PrinterInfo bySearch = searched.entry();
    bySearch.printername = L"searched";
    list->AddDevicesToList({bySearch}, false);
    ASSERT_TRUE(list->RefreshPrinterList());
    std::vector<PrinterInfo> all = listed();
    ASSERT_EQ(all.size(), 2u);
    const PrinterInfo* first = byName(all, L"one");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->status, 2u);
    EXPECT_EQ(first->bisfromspooler, 1u);
    const int firstId = first->uniqueid;
    EXPECT_FALSE(list->IsSpoolerListModified(1));
    list->SaveDeviceListToConfig(false);
    EXPECT_FALSE(list->IsSpoolerListModified(0));

    // One printer goes, another comes: the new one gets a new id, the searched device stays.
    ASSERT_TRUE(lab.remove("one"));
    ASSERT_TRUE(lab.add("two", "socket://" + plat::toUtf8(two.ip())));
    EXPECT_TRUE(list->IsSpoolerListModified(1));
    ASSERT_TRUE(list->RefreshPrinterList());
    all = listed();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(byName(all, L"one"), nullptr);
    ASSERT_NE(byName(all, L"two"), nullptr);
    EXPECT_GT(byName(all, L"two")->uniqueid, firstId);
    ASSERT_NE(byName(all, L"searched"), nullptr);
    EXPECT_EQ(byName(all, L"searched")->status, 2u); // asked again by the pass

    // A spooler that cannot be read removes nothing and reports no change.
    cupsSetServer("127.0.0.1:1");
    EXPECT_FALSE(list->IsSpoolerListModified(1));
    ASSERT_TRUE(list->RefreshPrinterList());
    EXPECT_EQ(listed().size(), 2u);
}
