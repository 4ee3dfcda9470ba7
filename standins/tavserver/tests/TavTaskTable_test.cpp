#include "common/TavMonitor.h"
#include "common/TavMonitorCallback.h"
#include "common/TavRecordWriter.h"
#include "tavserver/TavTaskTable.h"
#include "tavrecords/TavRecords.h"

#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr CLSID kMonitorClass = plat::com::guid("{0B1C2D3E-4F50-4617-8293-A4B5C6D7E8F9}");
constexpr CLSID kActionClass = plat::com::guid("{C2998D82-0650-445E-8DD5-24885C9BBDD3}");
constexpr std::uint32_t kAlice = 1000, kBob = 1001;

// What the monitor below was asked, in order.
std::vector<std::string> g_calls;

// A monitor that reports one event per FireEvent and notes every request.
class NotingMonitor : public plat::com::ComObject<ITavMonitor> {
public:
    HRESULT SetCallback(IUnknown* callback) override
    {
        g_calls.push_back("SetCallback");
        ComPtr<IUnknown>(callback).as(callback_);
        return S_OK;
    }
    HRESULT ReleaseCallback() override
    {
        g_calls.push_back("ReleaseCallback");
        callback_ = nullptr;
        return S_OK;
    }
    HRESULT GetMonitorRecord(ULONG, BYTE*, ULONG*) override { return E_NOTIMPL; }
    HRESULT SetMonitorRecord(ULONG size, const BYTE*) override
    {
        g_calls.push_back("SetMonitorRecord " + std::to_string(size));
        return S_OK;
    }
    HRESULT Reserved7() override { return S_OK; }
    HRESULT Reserved8() override { return S_OK; }
    HRESULT Reserved9(ULONG, ULONG, ULONG) override { return S_OK; }
    HRESULT Reserved10(ULONG, ULONG) override { return S_OK; }
    HRESULT Reserved11(ULONG) override { return S_OK; }
    HRESULT Reserved12(ULONG) override { return S_OK; }
    HRESULT Reserved13() override { return S_OK; }
    HRESULT FireEvent() override
    {
        if (callback_)
            callback_->OnMonitorEvent(0);
        return S_OK;
    }
    HRESULT Reserved15() override { return S_OK; }
    ~NotingMonitor() override { g_calls.push_back(callback_ ? "destroyed holding" : "destroyed"); }

private:
    ComPtr<ITavMonitorCallback> callback_;
};

// A USB print monitor record of the given size.
std::vector<BYTE> usbRecord(std::size_t size = 1844, std::uint32_t interval = 2000)
{
    std::vector<BYTE> r(size);
    TavRecordWriter w(r.data(), r.size());
    w.U32(0, 0x10000);
    w.U32(4, 0x20001);
    w.U32(12, interval);
    return r;
}

// A "DeviceAlert" custom monitor record naming the monitor above.
std::vector<BYTE> customRecord(std::uint32_t interval = 60000, const CLSID& monitor = kMonitorClass)
{
    std::vector<BYTE> r(32);
    TavRecordWriter w(r.data(), r.size());
    w.U32(0, 0x10000);
    w.U32(4, 0xFF0003);
    w.Guid(12, monitor);
    w.U32(28, interval);
    return r;
}

std::vector<BYTE> actionRecord(const CLSID& cls = kActionClass)
{
    std::vector<BYTE> r(44);
    TavRecordWriter w(r.data(), r.size());
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.Guid(28, cls);
    return r;
}

// A merge monitor record over the listed tasks (28-byte action records go with it).
std::vector<BYTE> mergeRecord(std::uint32_t interval, const std::vector<ULONG>& list, std::size_t size = 1044)
{
    std::vector<BYTE> r(size);
    TavRecordWriter w(r.data(), r.size());
    w.U32(0, 0x10000);
    w.U32(4, 0x60000);
    w.U32(12, interval);
    w.U32(16, static_cast<std::uint32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        w.U32(20 + 4 * i, list[i]);
    return r;
}

fs::path taskFile()
{
    return qvrtest::currentHome().machineData() / "TavServer" / "tasks.dat";
}

// One user's file beside it.
fs::path userFile(std::uint32_t uid)
{
    return TavTaskStore(taskFile()).UserFile(uid);
}

// A file's bytes.
std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(TavTaskTable, RecordsAreCheckedAndTasksNumberedFromOne)
{
    TavTaskTable table(taskFile(), nullptr);
    struct Case {
        std::vector<BYTE> monitor, action;
        HRESULT hr;
    } cases[] = {
        {usbRecord(11), actionRecord(), E_INVALIDARG},
        {usbRecord(4097), actionRecord(), E_INVALIDARG},
        {usbRecord(), std::vector<BYTE>(43), E_INVALIDARG},
        {usbRecord(), actionRecord(GUID_NULL), E_INVALIDARG},
        {customRecord(60000, GUID_NULL), actionRecord(), E_INVALIDARG},
        {customRecord(60000, plat::com::newGuid()), actionRecord(), REGDB_E_CLASSNOTREG},
        {usbRecord(12), actionRecord(), S_OK},
        {usbRecord(4096), actionRecord(), S_OK},
    };
    std::vector<ULONG> ids;
    for (const Case& c : cases) {
        ULONG id = 0;
        EXPECT_EQ(table.CreateTask(kAlice, 0, c.monitor, c.action, id), c.hr);
        if (SUCCEEDED(c.hr))
            ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<ULONG>{1, 2}));
    EXPECT_EQ(fs::status(userFile(kAlice)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::vector<BYTE> record;
    EXPECT_EQ(table.GetMonitor(kAlice, 3, record), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
}

TEST(TavTaskTable, AnotherUserIsRefusedAndRootMayDelete)
{
    TavTaskTable table(std::nullopt, nullptr);
    ULONG id = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), id), S_OK);
    std::vector<BYTE> record;
    EXPECT_EQ(table.OpenTask(kBob, id), E_ACCESSDENIED);
    EXPECT_EQ(table.GetMonitor(kBob, id, record), E_ACCESSDENIED);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(table.SetMonitor(kBob, id, usbRecord(100)), E_ACCESSDENIED);
    EXPECT_EQ(table.Stop(kBob, id), E_ACCESSDENIED);
    EXPECT_EQ(table.Save(kBob, id), E_ACCESSDENIED);
    EXPECT_EQ(table.DeleteTask(kBob, id), E_ACCESSDENIED);
    EXPECT_EQ(table.OpenTask(TavTaskTable::kRoot, id), E_ACCESSDENIED);
    EXPECT_EQ(table.DeleteTask(TavTaskTable::kRoot, id), S_OK);
    EXPECT_EQ(table.OpenTask(kAlice, id), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
}

TEST(TavTaskTable, EditSavedComesBackAfterARestartAndNumbersAreNotReused)
{
    ULONG first = 0, second = 0;
    {
        TavTaskTable table(taskFile(), nullptr);
        ASSERT_EQ(table.CreateTask(kAlice, 0x80, usbRecord(), actionRecord(), first), S_OK);
        ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), second), S_OK);
        EXPECT_EQ(table.Stop(kAlice, first), S_OK);
        ASSERT_EQ(table.SetMonitor(kAlice, first, usbRecord(1844, 5000)), S_OK);
        EXPECT_EQ(table.Start(kAlice, first), S_OK);
        EXPECT_EQ(table.Save(kAlice, first), S_OK);
        // An edit that is not saved is lost at the restart.
        ASSERT_EQ(table.SetMonitor(kAlice, second, usbRecord(900)), S_OK);
        ASSERT_EQ(table.DeleteTask(kAlice, second), S_OK);
    }
    TavTaskTable table(taskFile(), nullptr);
    table.Load();
    std::vector<BYTE> record;
    ASSERT_EQ(table.GetMonitor(kAlice, first, record), S_OK);
    EXPECT_EQ(record, usbRecord(1844, 5000));
    EXPECT_EQ(table.OpenTask(kAlice, second), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    ULONG third = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), third), S_OK);
    EXPECT_EQ(third, 3u);
    ASSERT_EQ(table.Tasks().size(), 2u);
    EXPECT_EQ(table.Tasks()[0].flags, 0x80u);
}

TEST(TavTaskTable, DamagedTaskFileIsKeptAsideAndItsNumbersStayUsed)
{
    {
        TavTaskTable table(taskFile(), nullptr);
        ULONG id = 0;
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), id), S_OK);
    }
    std::string bytes = bytesOf(userFile(kAlice));
    bytes[bytes.size() / 2] ^= 0x40;
    std::ofstream(userFile(kAlice), std::ios::binary | std::ios::trunc) << bytes;
    TavTaskTable table(taskFile(), nullptr);
    table.Load();
    EXPECT_TRUE(table.Tasks().empty());
    EXPECT_TRUE(fs::exists(userFile(kAlice).string() + ".damaged"));
    ULONG id = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), id), S_OK);
    EXPECT_EQ(id, 5u);
}

TEST(TavTaskTable, CustomMonitorIsSignalledEachIntervalAndHandsItsCallbackBack)
{
    qvrtest::ScopedFakeClock clock;
    plat::com::ClassRegistrar<NotingMonitor> registrar(kMonitorClass);
    g_calls.clear();
    std::vector<TavTaskEvent> events;
    TavTaskTable table(std::nullopt, [&](const TavTaskEvent& e) { events.push_back(e); });
    ULONG id = 0, usb = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 2, customRecord(60000), actionRecord(), id), S_OK);
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), usb), S_OK);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"SetMonitorRecord 32", "SetCallback"}));
    EXPECT_EQ(table.NextDue(), clock->nowMs() + 60000);
    for (int i = 0; i < 3; ++i) {
        table.RunDue(clock->nowMs() + 59999);
        clock->advance(60000);
        table.RunDue(clock->nowMs());
    }
    ASSERT_EQ(events.size(), 3u);
    for (const TavTaskEvent& e : events) {
        EXPECT_EQ(e.taskId, id);
        EXPECT_EQ(e.value, 0u);
        EXPECT_EQ(e.owner, kAlice);
        EXPECT_EQ(e.actionClass, kActionClass);
    }
    // Other monitors fire through the test control, while they run.
    EXPECT_EQ(table.Fire(usb, 7), S_OK);
    EXPECT_EQ(events.back().value, 7u);
    EXPECT_EQ(table.Stop(kAlice, usb), S_OK);
    EXPECT_EQ(table.Fire(usb, 7), E_FAIL);

    // Stop hands the callback back before the monitor goes; no event after it.
    EXPECT_EQ(table.Stop(kAlice, id), S_OK);
    EXPECT_EQ(g_calls.back(), "destroyed");
    EXPECT_EQ(g_calls[g_calls.size() - 2], "ReleaseCallback");
    EXPECT_FALSE(table.NextDue());
    clock->advance(600000);
    table.RunDue(clock->nowMs());
    EXPECT_EQ(events.size(), 4u);

    // A started task is due an interval from its start; the table's end stops it the same way.
    g_calls.clear();
    EXPECT_EQ(table.Start(kAlice, id), S_OK);
    EXPECT_EQ(table.NextDue(), clock->nowMs() + 60000);
}

TEST(TavTaskTable, EndOfTableReleasesEveryCallback)
{
    plat::com::ClassRegistrar<NotingMonitor> registrar(kMonitorClass);
    g_calls.clear();
    {
        TavTaskTable table(std::nullopt, nullptr);
        ULONG id = 0;
        ASSERT_EQ(table.CreateTask(kAlice, 2, customRecord(), actionRecord(), id), S_OK);
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"SetMonitorRecord 32", "SetCallback", "ReleaseCallback",
                                                 "destroyed"}));
}

TEST(TavTaskTable, MergeTaskHandsEachListedTaskOnAtMostOncePerInterval)
{
    qvrtest::ScopedFakeClock clock;
    std::vector<TavTaskEvent> events;
    TavTaskTable table(std::nullopt, [&](const TavTaskEvent& e) { events.push_back(e); });
    ULONG listed = 0, other = 0, merge = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), listed), S_OK);
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), other), S_OK);
    const std::vector<BYTE> mergeAction(28);
    // The list must fit the record and hold at most 256 tasks.
    EXPECT_EQ(table.CreateTask(kAlice, 0, mergeRecord(1800000, {listed}, 23), mergeAction, merge),
              E_INVALIDARG);
    EXPECT_EQ(table.CreateTask(kAlice, 0, mergeRecord(1800000, std::vector<ULONG>(257, listed), 2048),
                               mergeAction, merge),
              E_INVALIDARG);
    EXPECT_EQ(table.CreateTask(kAlice, 0, mergeRecord(1800000, {listed}), std::vector<BYTE>(27), merge),
              E_INVALIDARG);
    ASSERT_EQ(table.CreateTask(kAlice, 0, mergeRecord(1800000, {listed}), mergeAction, merge), S_OK);

    // Three events of the listed task within one interval go on once, at its end; the other at once.
    for (ULONG v : {1u, 2u, 3u})
        EXPECT_EQ(table.Fire(listed, v), S_OK);
    EXPECT_EQ(table.Fire(other, 9), S_OK);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].taskId, other);
    EXPECT_EQ(table.NextDue(), clock->nowMs() + 1800000);
    clock->advance(1800000);
    table.RunDue(clock->nowMs());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].taskId, listed);
    EXPECT_EQ(events[1].value, 3u);
    EXPECT_EQ(events[1].actionClass, kActionClass);
    // An interval without an event hands nothing on; a stopped merge lets the events through.
    clock->advance(1800000);
    table.RunDue(clock->nowMs());
    EXPECT_EQ(events.size(), 2u);
    ASSERT_EQ(table.Fire(listed, 4), S_OK);
    EXPECT_EQ(table.Stop(kAlice, merge), S_OK);
    clock->advance(1800000);
    table.RunDue(clock->nowMs());
    EXPECT_EQ(events.size(), 2u) << "what a stopped merge held is dropped";
    ASSERT_EQ(table.Fire(listed, 5), S_OK);
    EXPECT_EQ(events.size(), 3u);
}

TEST(TavTaskTable, EventDataAndProductListOfTheCaller)
{
    TavTaskTable table(std::nullopt, nullptr);
    ULONG a = 0, b = 0, c = 0;
    std::vector<BYTE> product = actionRecord();
    TavRecordWriter w(product.data(), product.size());
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.Guid(12, kMonitorClass);
    w.Guid(28, kActionClass);
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), product, a), S_OK);
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), b), S_OK);
    ASSERT_EQ(table.CreateTask(kBob, 0, usbRecord(), product, c), S_OK);
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), product, c), S_OK);
    std::vector<ULONG> ids;
    EXPECT_EQ(table.EnumTasks(kAlice, 0x90000, kMonitorClass, ids), S_OK);
    EXPECT_EQ(ids, (std::vector<ULONG>{a, c}));

    std::vector<BYTE> data;
    EXPECT_EQ(table.GetData(kAlice, a, data), S_OK);
    EXPECT_EQ(data, std::vector<BYTE>(8, 0));
    const std::vector<BYTE> status{0x04, 0, 0, 0, 0x50, 0x40, 0x30, 0x20};
    ASSERT_EQ(table.Fire(a, 1, status), S_OK);
    EXPECT_EQ(table.GetData(kAlice, a, data), S_OK);
    EXPECT_EQ(data, status);
    EXPECT_EQ(table.GetData(kBob, a, data), E_ACCESSDENIED);
}

TEST(TavTaskTable, EachUsersTasksLieApartWithinALimit)
{
    ULONG alice = 0, bob = 0;
    {
        TavTaskTable table(taskFile(), nullptr);
        ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), alice), S_OK);
        const std::string aliceBytes = bytesOf(userFile(kAlice));
        // Another user's tasks, up to the limit, go to that user's file only.
        ULONG id = 0;
        for (std::size_t i = 0; i < TavTaskTable::kMaxTasksPerUser; ++i)
            ASSERT_EQ(table.CreateTask(kBob, 0, usbRecord(4096), actionRecord(), id), S_OK) << i;
        bob = id;
        EXPECT_EQ(table.CreateTask(kBob, 0, usbRecord(), actionRecord(), id), HRESULT_FROM_WIN32(1816));
        EXPECT_EQ(bytesOf(userFile(kAlice)), aliceBytes);
        EXPECT_LT(fs::file_size(userFile(kBob)), 1'100'000u);
        // Deleting makes room again.
        EXPECT_EQ(table.DeleteTask(kBob, bob), S_OK);
        EXPECT_EQ(table.CreateTask(kBob, 0, usbRecord(), actionRecord(), bob), S_OK);
        EXPECT_EQ(bytesOf(userFile(kAlice)), aliceBytes);
    }
    // A damaged file of one user loses no other user's task.
    std::string bytes = bytesOf(userFile(kBob));
    bytes[bytes.size() / 2] ^= 0x40;
    std::ofstream(userFile(kBob), std::ios::binary | std::ios::trunc) << bytes;
    TavTaskTable table(taskFile(), nullptr);
    table.Load();
    ASSERT_EQ(table.Tasks().size(), 1u);
    EXPECT_EQ(table.Tasks()[0].id, alice);
    ULONG next = 0;
    ASSERT_EQ(table.CreateTask(kBob, 0, usbRecord(), actionRecord(), next), S_OK);
    EXPECT_GT(next, bob);
}

TEST(TavTaskTable, OneFileOfEveryUsersTasksIsSplitAtLoad)
{
    TavTask a{1, kAlice, 0, usbRecord(), actionRecord(), true};
    TavTask b{2, kBob, 0, usbRecord(), actionRecord(), false};
    fs::create_directories(taskFile().parent_path());
    std::ofstream(taskFile(), std::ios::binary) << TavTaskStore::Serialize({3, {a, b}});
    {
        TavTaskTable table(taskFile(), nullptr);
        table.Load();
        ASSERT_EQ(table.Tasks().size(), 2u);
    }
    EXPECT_FALSE(fs::exists(taskFile()));
    EXPECT_TRUE(fs::exists(userFile(kAlice)));
    EXPECT_TRUE(fs::exists(userFile(kBob)));
    // A user's file holding another user's task is damaged.
    std::ofstream(userFile(kAlice), std::ios::binary | std::ios::trunc) << TavTaskStore::Serialize({3, {a, b}});
    TavTaskTable table(taskFile(), nullptr);
    table.Load();
    ASSERT_EQ(table.Tasks().size(), 1u);
    EXPECT_EQ(table.Tasks()[0].owner, kBob);
    EXPECT_FALSE(table.Tasks()[0].running);
}

TEST(TavTaskTable, AMergeTaskHoldsOnlyItsOwnersTasks)
{
    qvrtest::ScopedFakeClock clock;
    std::vector<TavTaskEvent> events;
    TavTaskTable table(std::nullopt, [&](const TavTaskEvent& e) { events.push_back(e); });
    ULONG alices = 0, bobs = 0, merge = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), alices), S_OK);
    ASSERT_EQ(table.CreateTask(kBob, 0, mergeRecord(1800000, {alices}), std::vector<BYTE>(28), merge), S_OK);
    ASSERT_EQ(table.CreateTask(kBob, 0, usbRecord(), actionRecord(), bobs), S_OK);
    // Bob's merge names Alice's task: her event goes on at once, nothing of it is held.
    ASSERT_EQ(table.Fire(alices, 6), S_OK);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].taskId, alices);
    EXPECT_EQ(events[0].owner, kAlice);
    clock->advance(1800000);
    table.RunDue(clock->nowMs());
    EXPECT_EQ(events.size(), 1u);
}

TEST(TavTaskTable, ABalloonClickIsTheOwnersMessageTrayTaskOfTheIcon)
{
    std::vector<TavTaskEvent> events;
    ULONG first = 0, task = 0;
    {
        TavTaskTable table(taskFile(), [&](const TavTaskEvent& e) { events.push_back(e); });
        ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), first), S_OK);
        ASSERT_EQ(table.BalloonClicked(kAlice, 7, kMonitorClass), S_OK);
        ASSERT_EQ(table.BalloonClicked(kAlice, 7, kMonitorClass), S_OK);
        ASSERT_EQ(events.size(), 2u);
        task = events[0].taskId;
        EXPECT_NE(task, first);
        EXPECT_EQ(events[1].taskId, task) << "one task for the owner's icon";
        EXPECT_EQ(events[0].value, 7u);
        EXPECT_EQ(events[0].owner, kAlice);
        EXPECT_TRUE(events[0].actionClass == kMonitorClass);

        // Its owner reads the header of type 0x70001 and the icon; nobody lists, changes or counts it.
        std::vector<BYTE> record, data;
        EXPECT_EQ(table.OpenTask(kAlice, task), S_OK);
        ASSERT_EQ(table.GetMonitor(kAlice, task, record), S_OK);
        EXPECT_EQ(record, (std::vector<BYTE>{0, 0, 1, 0, 1, 0, 7, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
        EXPECT_EQ(table.GetData(kAlice, task, data), S_OK);
        EXPECT_EQ(data, std::vector<BYTE>(8, 0));
        EXPECT_EQ(table.GetMonitor(kBob, task, record), E_ACCESSDENIED);
        EXPECT_EQ(table.SetMonitor(kAlice, task, usbRecord()), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
        EXPECT_EQ(table.DeleteTask(kAlice, task), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
        EXPECT_EQ(table.Tasks().size(), 1u);
        ASSERT_EQ(table.BalloonClicked(kBob, 7, kMonitorClass), S_OK);
        EXPECT_NE(events.back().taskId, task) << "another user's icon is a task of its own";
    }
    // Its number is not given again after a restart.
    TavTaskTable table(taskFile(), nullptr);
    table.Load();
    EXPECT_EQ(table.Tasks().size(), 1u);
    ULONG next = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 0, usbRecord(), actionRecord(), next), S_OK);
    EXPECT_GT(next, task);
}

// A spooler monitor record of the mask, naming a printer or none.
static std::vector<BYTE> spoolerRecord(std::uint32_t mask, const std::wstring& printer = L"")
{
    std::vector<BYTE> r(1552);
    TavRecordWriter w(r.data(), r.size());
    w.U32(0, 0x10000);
    w.U32(4, 0x10000);
    w.U32(12, mask);
    w.Wide(16, 256, printer);
    return r;
}

TEST(TavTaskTable, SpoolerTasksFireWithTheirChangesAndRootsIsTheMachines)
{
    std::vector<TavTaskEvent> events;
    TavTaskTable table(std::nullopt, [&](const TavTaskEvent& e) { events.push_back(e); });
    ULONG jobs = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 100, spoolerRecord(0x100), actionRecord(), jobs), S_OK);
    EXPECT_TRUE(table.SpoolerTasksRun()) << "job changes are watched too";
    ASSERT_EQ(table.Stop(kAlice, jobs), S_OK);
    EXPECT_FALSE(table.SpoolerTasksRun());
    ULONG machine = 0, own = 0, named = 0;
    ASSERT_EQ(table.CreateTask(TavTaskTable::kRoot, 100, spoolerRecord(0x20000007), actionRecord(), machine), S_OK);
    ASSERT_EQ(table.CreateTask(kAlice, 100, spoolerRecord(0x4), actionRecord(), own), S_OK);
    ASSERT_EQ(table.CreateTask(kAlice, 100, spoolerRecord(0x7, L"q2"), actionRecord(), named), S_OK);
    EXPECT_TRUE(table.SpoolerTasksRun());
    std::vector<BYTE> tooShort = spoolerRecord(1);
    tooShort.resize(14);
    ULONG none = 0;
    EXPECT_EQ(table.CreateTask(kAlice, 100, tooShort, actionRecord(), none), E_INVALIDARG);

    // Each task once, with the flags of the changes it watches under its mask.
    table.SpoolerChanged({{0x1, L"q1"}, {0x2, L"q1"}, {0x4, L"q2"}, {0x8, L"q1"}});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].taskId, machine);
    EXPECT_EQ(events[0].value, 0x7u);
    EXPECT_TRUE(events[0].everyone);
    EXPECT_EQ(events[1].taskId, own);
    EXPECT_EQ(events[1].value, 0x4u);
    EXPECT_FALSE(events[1].everyone);
    EXPECT_EQ(events[2].taskId, named);
    EXPECT_EQ(events[2].value, 0x4u) << "only the printer it names";
    events.clear();
    table.SpoolerChanged({{0x2, L"q3"}});
    ASSERT_EQ(events.size(), 1u) << "nothing under the others' masks";
    EXPECT_EQ(events[0].taskId, machine);

    // Anyone reads the machine's task; only root changes or deletes it. Alice's own stays hers.
    std::vector<BYTE> record, data;
    EXPECT_EQ(table.OpenTask(kBob, machine), S_OK);
    EXPECT_EQ(table.GetMonitor(kBob, machine, record), S_OK);
    EXPECT_EQ(record, spoolerRecord(0x20000007));
    EXPECT_EQ(table.GetData(kBob, machine, data), S_OK);
    EXPECT_EQ(table.SetMonitor(kBob, machine, record), E_ACCESSDENIED);
    EXPECT_EQ(table.Stop(kBob, machine), E_ACCESSDENIED);
    EXPECT_EQ(table.Save(kBob, machine), E_ACCESSDENIED);
    EXPECT_EQ(table.DeleteTask(kBob, machine), E_ACCESSDENIED);
    EXPECT_EQ(table.GetMonitor(kBob, own, record), E_ACCESSDENIED);
    // Root's other tasks are root's alone.
    ULONG rootUsb = 0;
    ASSERT_EQ(table.CreateTask(TavTaskTable::kRoot, 128, usbRecord(), actionRecord(), rootUsb), S_OK);
    EXPECT_EQ(table.GetMonitor(kBob, rootUsb, record), E_ACCESSDENIED);

    // A status goes to the class at once, marked as one; a stopped task has none.
    events.clear();
    EXPECT_EQ(table.FireStatus(own, 0x10000), S_OK);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TavTaskEvent::Kind::Status);
    EXPECT_EQ(events[0].value, 0x10000u);
    EXPECT_EQ(table.Stop(kAlice, own), S_OK);
    EXPECT_EQ(table.FireStatus(own, 1), E_FAIL);
    EXPECT_EQ(table.FireStatus(999, 1), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));

    EXPECT_EQ(table.DeleteTask(TavTaskTable::kRoot, machine), S_OK);
    EXPECT_EQ(table.DeleteTask(kAlice, named), S_OK);
    EXPECT_FALSE(table.SpoolerTasksRun());

    // A job added at a queue fires the task watching that queue's new jobs, with the job flag.
    ASSERT_EQ(table.Start(kAlice, jobs), S_OK);
    ULONG q1Jobs = 0;
    ASSERT_EQ(table.CreateTask(kAlice, 100, spoolerRecord(0x100, L"q1"), actionRecord(), q1Jobs), S_OK);
    events.clear();
    table.SpoolerChanged({{0x100, L"q1"}, {0x400, L"q1"}, {0x2, L"q1"}});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].taskId, jobs);
    EXPECT_EQ(events[0].value, 0x100u);
    EXPECT_EQ(events[1].taskId, q1Jobs);
    EXPECT_EQ(events[1].value, 0x100u);
    events.clear();
    table.SpoolerChanged({{0x100, L"q2"}});
    ASSERT_EQ(events.size(), 1u) << "another queue's job reaches only the task of every queue";
    EXPECT_EQ(events[0].taskId, jobs);
}

// A record a writer of the alert system fills into a buffer of the size callers hand it.
template <class Fill> static std::vector<BYTE> written(Fill fill, ULONG buffer = Tav::MONITOR_BUFFER_SIZE)
{
    std::vector<BYTE> r(buffer);
    ULONG size = buffer;
    EXPECT_TRUE(fill(r.data(), &size));
    r.resize(size);
    return r;
}

// The scan and fax settings' SNMP monitor: the record version 0x10001, the device and the object.
static std::vector<BYTE> scanRecord(const std::string& object)
{
    std::vector<BYTE> r(1236);
    TavRecordWriter w(r.data(), r.size());
    w.U32(0, 0x10001);
    w.U32(4, 0x30000);
    w.U32(8, 0x20000);
    w.U32(52, 3000);
    w.Narrow(56, 256, "192.0.2.7");
    w.Narrow(316, 128, "public");
    w.U32(452, 10);
    w.Narrow(464, 256, object);
    w.U32(720, 0x40004);
    w.U8(980, 31);
    return r;
}

TEST(TavTaskTable, EveryTaskTheSettingsMakeIsReadBackEqualAfterARestart)
{
    constexpr CLSID kTimerMonitor = plat::com::guid("{F5F4DC78-7A2C-4CC2-B5B8-4DE406C96FDB}");
    plat::com::ClassRegistrar<NotingMonitor> timer(kTimerMonitor);
    const std::vector<BYTE> alertAction = written([](BYTE* b, ULONG* s) { return TavRecords::FillInvokeAction(b, s); },
                                                  Tav::ACTION_BUFFER_SIZE);
    const std::vector<BYTE> mergeAction =
        written([](BYTE* b, ULONG* s) { return TavRecords::FillMergeAction(b, s); }, Tav::ACTION_BUFFER_SIZE);
    const ULONG listed[] = {1};
    struct Case {
        const char* what;
        ULONG flags;
        std::vector<BYTE> monitor, action;
    } cases[] = {
        {"alert: USB status", 0x80,
         written([](BYTE* b, ULONG* s) { return TavRecords::FillUSBPrintMonitor(b, s, L"QVR T100", L"USB001", 7); }),
         alertAction},
        {"alert: SNMP status", 0x80,
         written([](BYTE* b, ULONG* s) { return TavRecords::FillSNMPAgentMonitor(b, s, "192.0.2.7", "", 5); }),
         alertAction},
        {"alert: print jobs", 0x80,
         written([](BYTE* b, ULONG* s) {
             return TavRecords::FillSpoolerMonitor(b, s, 0x100, L"t100", L"QVR T100", L"IP_192.0.2.7");
         }),
         alertAction},
        {"alert: DeviceAlert timer", 2,
         written([](BYTE* b, ULONG* s) { return TavRecords::FillCustomMonitor(b, s, 0xFF0003, 60000); }), alertAction},
        {"alert: EmailAlert timer", 2,
         written([](BYTE* b, ULONG* s) { return TavRecords::FillCustomMonitor(b, s, 0xFF0004, 60000); }), alertAction},
        {"alert: DeviceAlert merge", 0,
         written([&](BYTE* b, ULONG* s) { return TavRecords::FillMergeMonitor(b, s, 60000, 1, listed); }), mergeAction},
        {"alert: EmailAlert merge", 0,
         written([&](BYTE* b, ULONG* s) { return TavRecords::FillMergeMonitor(b, s, 1800000, 1, listed); }),
         mergeAction},
        {"alert: tray icon", 4,
         written([](BYTE* b, ULONG* s) {
             return TavRecords::FillTrayMonitor(b, s, 0x50000, 1, 0, L"/opt/qvr/pennant.png", L"Alerts", L"menu");
         }),
         alertAction},
        {"alert: tray menu", 4,
         written([](BYTE* b, ULONG* s) { return TavRecords::FillTrayMonitor(b, s, 0x50001, 1, 0, L"", L"", L"items"); }),
         alertAction},
        {"scan: USB device", 0x80, usbRecord(1844, 3000), actionRecord()},
        {"scan: network device", 0x80, scanRecord("1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.1"), actionRecord()},
        {"scan companion: printers", 100, spoolerRecord(0x7), actionRecord()},
        {"fax: network device", 0x80, scanRecord("1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.1"), actionRecord()},
        {"fax: USB device", 0x80, usbRecord(1844, 3000), actionRecord()},
    };
    std::vector<TavTask> made;
    {
        TavTaskTable table(taskFile(), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ULONG id = 0;
            ASSERT_EQ(table.CreateTask(kAlice, c.flags, c.monitor, c.action, id), S_OK);
        }
        made = table.Tasks();
    }
    TavTaskTable table(taskFile(), nullptr);
    table.Load();
    EXPECT_FALSE(fs::exists(userFile(kAlice).string() + ".damaged"));
    const std::vector<TavTask> read = table.Tasks();
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(read[i].id, made[i].id);
        EXPECT_EQ(read[i].flags, cases[i].flags);
        EXPECT_EQ(read[i].monitor, cases[i].monitor);
        EXPECT_EQ(read[i].action, cases[i].action);
        EXPECT_TRUE(read[i].running);
    }
}
