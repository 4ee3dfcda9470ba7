// The home screen's device list: its document, the first device, the page events, the selection
// and the status pass against simulated devices.
#include "home/CDeviceListHomeView.h"
#include "home/HomeDeviceListAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "FreshList.h"
#include "SourcesFixture.h"
#include "UIManager.h"
#include "devicelist/DeviceList.h"
#include "plat/path.h"
#include "qvrtest/home.h"

namespace {

PrinterInfo net(int id, const wchar_t* ip, unsigned status, const wchar_t* model = L"QVR M1")
{
    PrinterInfo p;
    p.uniqueid = id;
    p.ipaddress = ip;
    p.hostname = L"host" + std::to_wstring(id);
    p.fullmodelname = model;
    p.status = status;
    return p;
}

// The OEM brand "Calder" and the manufacturer "Veltor" for the display names.
struct Oem {
    Oem()
    {
        const std::filesystem::path file = qvrtest::currentHome().root() / "oem.xml";
        std::ofstream(file) << "<oem><properties><property name=\"name\" value=\"Calder\"/></properties>"
                            << "<manufacturers><manufacturer name=\"Veltor\"/></manufacturers></oem>";
        UIManager::Instance()->UseOemDescription(plat::toWide(file));
        CDeviceListHomeView::Instance()->initLogicClass(UIManager::Instance());
    }
    ~Oem()
    {
        CDeviceListHomeView::Instance()->unInitLogicClass();
        UIManager::Instance()->UseOemDescription(L"");
        UIManager::DestroyInstance(); // joins the selection's prefetch worker
    }
};

// Sends a page event; the answer, or "<untouched>" when the buffer was left as it was.
std::wstring send(const wchar_t* event, const wchar_t* data = L"",
                  const wchar_t* screen = L"devicelisthomeview")
{
    std::vector<wchar_t> buffer(64, 0);
    std::wcscpy(buffer.data(), L"<untouched>");
    buffer.resize(20000, 0);
    EXPECT_EQ(CDeviceListHomeView::Instance()->OnEvent(screen, event, data, buffer.data()), 1);
    return buffer.data();
}

} // namespace

TEST(HomeDeviceList, DocumentListsActiveThenInactiveWithTheirAttributes)
{
    FreshList fresh;
    Oem oem;
    PrinterInfo usb;
    usb.uniqueid = 3;
    usb.isusb = 1;
    usb.portname = L"USB001";
    usb.hostname = L"never";
    usb.status = 2;
    usb.fullmodelname = L"QVR U1";
    PrinterInfo a = net(1, L"127.0.0.5", 3);
    a.displayhostname = 1;
    a.bisfromspooler = 1;
    const std::wstring xml = CDeviceListHomeView::WriteDeviceListXml({a, usb}, {net(2, L"127.0.0.6", 5)});
    EXPECT_EQ(
        xml,
        L"<devicelist><device portorip=\"127.0.0.5\" hostname=\"host1\" uniqueid=\"1\" isspool=\"1\" "
        L"name=\"QVR M1\" status=\"warning\" selected=\"\" isusb=\"0\" displayhostname=\"1\"/>"
        L"<device portorip=\"USB001\" uniqueid=\"3\" isspool=\"0\" name=\"QVR U1\" status=\"\" "
        L"selected=\"\" isusb=\"1\" displayhostname=\"0\"/>"
        L"<device portorip=\"127.0.0.6\" hostname=\"host2\" uniqueid=\"2\" isspool=\"0\" name=\"QVR M1\" "
        L"status=\"na\" selected=\"\" isusb=\"0\" displayhostname=\"0\"/></devicelist>");
    EXPECT_EQ(CDeviceListHomeView::WriteDeviceListXml({}, {}), L"<devicelist/>");

    // Status words, and the names without a full model name (two blanks before "Printer").
    struct Case {
        unsigned status;
        const wchar_t* driver;
        const wchar_t* word; // null: no status attribute
        const wchar_t* name;
    } cases[] = {{0, L"", nullptr, L"Calder  Printer"},
                 {1, L"Veltor Laser PCL", nullptr, L"Veltor  Printer"},
                 {4, L"Other maker", L"error", L"Calder  Printer"},
                 {9, L"", nullptr, L"Calder  Printer"}};
    for (const Case& c : cases) {
        PrinterInfo p = net(7, L"127.0.0.7", c.status, L"");
        p.drivername = c.driver;
        const std::wstring one = CDeviceListHomeView::WriteDeviceListXml({p}, {});
        EXPECT_NE(one.find(L"name=\"" + std::wstring(c.name) + L"\""), std::wstring::npos) << one;
        if (c.word == nullptr)
            EXPECT_EQ(one.find(L"status="), std::wstring::npos) << one;
        else
            EXPECT_NE(one.find(L"status=\"" + std::wstring(c.word) + L"\""), std::wstring::npos) << one;
    }
}

TEST(HomeDeviceList, FirstDeviceIsTheFirstActiveThenTheFirstInactive)
{
    FreshList fresh;
    DeviceList* list = DeviceList::CreateInstance();
    EXPECT_EQ(list->GetFirstDeviceId(), -1);
    list->SetInactiveDeviceList({net(8, L"127.0.0.8", 5), net(4, L"127.0.0.4", 5)});
    EXPECT_EQ(list->GetFirstDeviceId(), 8);
    list->SetActiveDeviceList({net(6, L"127.0.0.6", 2), net(2, L"127.0.0.2", 2)});
    EXPECT_EQ(list->GetFirstDeviceId(), 6);
}

TEST(HomeDeviceList, EventsMatchWithoutCaseAndUnknownOnesLeaveTheAnswer)
{
    FreshList fresh;
    Oem oem;
    DeviceList::CreateInstance()->SetInactiveDeviceList({net(5, L"127.0.0.9", 5), net(9, L"127.0.0.10", 5)});
    EXPECT_EQ(send(L"nosuchevent"), L"<untouched>");
    EXPECT_EQ(send(L"GetSelDevice", L"", L"DeviceListHomeView"), L"5"); // nothing selected: the first
    EXPECT_EQ(send(L"selrefresheddevice"), L"5");
    for (const wchar_t* data : {L"0", L"", L"abc", L"-3"})
        EXPECT_EQ(send(L"setseldevice", data), L"nochange#false") << data;
    PrinterInfo none;
    int valid = 1;
    DeviceList::CreateInstance()->GetSelectedPrinter(none, valid);
    EXPECT_EQ(valid, 0);
    DeviceList::CreateInstance()->Clear();
    EXPECT_EQ(send(L"getseldevice"), L"-1");
}

// The answer comes at once; the device's read goes to the page later (the home browser test).
TEST(HomeDeviceList, SelectingADeviceSelectsItAtOnce)
{
    FreshList fresh;
    Oem oem;
    sources::NetAnswers warning;
    warning.status = "02 00 00 00 00 00 00 00";
    sources::NetDevice device(warning);
    PrinterInfo entry = device.entry();
    entry.uniqueid = 12;
    entry.status = 5;
    entry.isinfoavailable = 1;
    entry.fullmodelname = L"QL-100 Series";
    DeviceList::CreateInstance()->SetInactiveDeviceList({entry});
    EXPECT_EQ(send(L"setseldevice", L"12x"), L"reading#false");
    PrinterInfo selected;
    int valid = 0;
    DeviceList::CreateInstance()->GetSelectedPrinter(selected, valid);
    EXPECT_EQ(selected.uniqueid, 12);
    EXPECT_EQ(send(L"getseldevice"), L"12");
}

namespace {

// Collects the status pass's reports.
struct Reports {
    Reports()
    {
        HomeDeviceListAccess::SetStatusSink([this](int id, int status) {
            std::lock_guard<std::mutex> l(lock);
            got.emplace_back(id, status);
            if (onReport)
                onReport();
            changed.notify_all();
        });
    }
    ~Reports() { HomeDeviceListAccess::SetStatusSink({}); }
    // Waits until `n` reports came or ten seconds passed.
    std::vector<std::pair<int, int>> waitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> l(lock);
        changed.wait_for(l, std::chrono::seconds(10), [&] { return got.size() >= n; });
        return got;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> got;
    std::function<void()> onReport;
};

} // namespace

TEST(HomeStatusPass, ReportsEveryInactiveDeviceInOrderAndStoresItsStatus)
{
    FreshList fresh;
    UIManager::Instance(); // made here, not first by the probes on the pass's thread
    sources::NetAnswers ok;
    sources::NetAnswers warning;
    warning.status = "02 00 00 00 00 00 00 00";
    sources::NetAnswers error;
    error.status = "04 00 00 00 00 00 00 00";
    sources::NetDevice a(ok), b(warning), c(error), silent;
    silent.snmp().dropNext(1000);
    std::vector<PrinterInfo> list;
    int id = 20;
    for (sources::NetDevice* d : {&a, &silent, &b, &c}) {
        PrinterInfo p = d->entry();
        p.uniqueid = ++id;
        p.isinfoavailable = 1;
        list.push_back(p);
    }
    DeviceList* devices = DeviceList::CreateInstance();
    devices->SetInactiveDeviceList(list);
    Reports reports;
    {
        HomeDeviceListAccess access(devices, nullptr);
        ASSERT_TRUE(access.StartStatusPass());
        EXPECT_FALSE(access.StartStatusPass()); // the running pass covers the request
        const auto got = reports.waitFor(4);
        const std::vector<std::pair<int, int>> expected = {{21, 2}, {22, 5}, {23, 3}, {24, 4}};
        EXPECT_EQ(got, expected);
        access.StopStatusPass();
        EXPECT_FALSE(access.IsStatusPassRunning());
    }
    EXPECT_EQ(devices->FindDeviceUsingID(23).status, 3u);
    EXPECT_EQ(devices->FindDeviceUsingID(22).status, 5u);
}

TEST(HomeStatusPass, ClearedFlagStopsThePassBeforeItsNextDevice)
{
    FreshList fresh;
    UIManager::Instance();
    sources::NetDevice a, b;
    std::vector<PrinterInfo> list;
    for (sources::NetDevice* d : {&a, &b}) {
        PrinterInfo p = d->entry();
        p.uniqueid = static_cast<int>(list.size()) + 31;
        list.push_back(p);
    }
    DeviceList* devices = DeviceList::CreateInstance();
    devices->SetInactiveDeviceList(list);
    Reports reports;
    reports.onReport = [devices] { devices->ClearHomeRefreshFlag(); }; // as the full refresh does
    HomeDeviceListAccess access(devices, nullptr);
    ASSERT_TRUE(access.StartStatusPass());
    reports.waitFor(1);
    access.StopStatusPass(); // joins
    std::lock_guard<std::mutex> l(reports.lock);
    ASSERT_EQ(reports.got.size(), 1u);
    EXPECT_EQ(reports.got[0].first, 31);
}
