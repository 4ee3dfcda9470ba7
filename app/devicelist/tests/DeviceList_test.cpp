#include "devicelist/DeviceList.h"
#include "devicelist/HostIPv4Addresses.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

PrinterInfo entry(int id, const wchar_t* ip, const wchar_t* ipv6 = L"")
{
    PrinterInfo p;
    p.uniqueid = id;
    p.ipaddress = ip;
    p.ipv6absoluteaddr = ipv6;
    return p;
}

struct ListReset {
    ListReset() { DeviceList::CreateInstance()->Clear(); }
    ~ListReset() { DeviceList::CreateInstance()->Clear(); }
};

} // namespace

TEST(DeviceList, SelectionIsCopiedOutAndEmptyWhenNone)
{
    ListReset reset;
    DeviceList* list = DeviceList::CreateInstance();
    EXPECT_EQ(list, DeviceList::CreateInstance());

    PrinterInfo copy = entry(9, L"1.2.3.4");
    int valid = 7;
    list->GetSelectedPrinter(copy, valid);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(copy.uniqueid, 0);
    EXPECT_TRUE(copy.ipaddress.empty());

    PrinterInfo e = entry(3, L"10.0.0.3");
    e.rawstatus[0] = 0x04;
    list->AssignSelectedPrinter(e);
    list->GetSelectedPrinter(copy, valid);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(copy.ipaddress, L"10.0.0.3");
    EXPECT_EQ(copy.rawstatus[0], 0x04);
}

TEST(DeviceList, FetchTimeGoesToActiveEntriesOfTheAddressElseInactive)
{
    ListReset reset;
    DeviceList* list = DeviceList::CreateInstance();
    list->AddEntry(entry(1, L"10.0.0.1"), true);
    list->AddEntry(entry(2, L"10.0.0.2"), true);
    list->AddEntry(entry(3, L"10.0.0.1"), true);
    list->AddEntry(entry(4, L"10.0.0.1"), false);
    list->AddEntry(entry(5, L"", L"fe80::5"), false);

    PrinterInfo probe = entry(0, L"10.0.0.1");
    probe.statusfetchtick = 1234;
    EXPECT_TRUE(list->UpdateStatusFetchTiming(probe));
    std::vector<PrinterInfo> active, inactive;
    list->GetActiveDeviceList(active);
    list->GetInactiveDeviceList(inactive);
    EXPECT_EQ(active[0].statusfetchtick, 1234u);
    EXPECT_EQ(active[1].statusfetchtick, 0u);
    EXPECT_EQ(active[2].statusfetchtick, 1234u);
    EXPECT_EQ(inactive[0].statusfetchtick, 0u); // an active match leaves the inactive list alone

    PrinterInfo v6 = entry(0, L"", L"fe80::5");
    v6.statusfetchtick = 99;
    EXPECT_TRUE(list->UpdateStatusFetchTiming(v6));
    inactive.clear(); // the lists are appended to
    list->GetInactiveDeviceList(inactive);
    EXPECT_EQ(inactive[1].statusfetchtick, 99u);

    PrinterInfo none = entry(0, L"");
    none.statusfetchtick = 5;
    EXPECT_FALSE(list->UpdateStatusFetchTiming(none)); // an empty address matches nothing
}

TEST(GetHostIPv4Addresses, ListsTheInterfacesThatAreUp)
{
    std::vector<std::wstring> list{L"stale"};
    ASSERT_EQ(GetHostIPv4Addresses(L"host", list), S_OK);
    EXPECT_TRUE(std::find(list.begin(), list.end(), L"stale") == list.end());
    EXPECT_TRUE(std::find(list.begin(), list.end(), L"127.0.0.1") != list.end()); // lo is always up

    SetHostIPv4AddressesTestHook([](std::vector<std::wstring>& out) {
        out.push_back(L"127.0.0.9");
        return S_OK;
    });
    ASSERT_EQ(GetHostIPv4Addresses(L"host", list), S_OK);
    EXPECT_EQ(list, std::vector<std::wstring>{L"127.0.0.9"});
    SetHostIPv4AddressesTestHook(nullptr);
}

TEST(DeviceList, UpdateDeviceStoresAnEntryBackByItsUniqueId)
{
    ListReset reset;
    DeviceList* list = DeviceList::CreateInstance();
    list->AddEntry(entry(1, L"10.0.0.1"), true);
    list->AddEntry(entry(2, L"10.0.0.2"), false);
    list->AssignSelectedPrinter(entry(2, L"10.0.0.2"));

    PrinterInfo changed = entry(2, L"10.0.0.2");
    changed.serialnumber = L"SN-2";
    list->UpdateDevice(changed);
    std::vector<PrinterInfo> active, inactive;
    list->GetActiveDeviceList(active);
    list->GetInactiveDeviceList(inactive);
    EXPECT_EQ(active[0].serialnumber, L"");
    EXPECT_EQ(inactive[0].serialnumber, L"SN-2");
    EXPECT_EQ(list->GetEmbeddedRecord().serialnumber, L"SN-2");
    PrinterInfo selected;
    int valid = 0;
    list->GetSelectedPrinter(selected, valid);
    EXPECT_EQ(selected.serialnumber, L"SN-2");

    PrinterInfo none = entry(0, L"10.0.0.1"); // an entry without an id changes nothing
    none.serialnumber = L"x";
    list->UpdateDevice(none);
    active.clear();
    list->GetActiveDeviceList(active);
    EXPECT_EQ(active[0].serialnumber, L"");
}
