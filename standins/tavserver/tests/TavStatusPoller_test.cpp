// Status tasks of network devices against devsim's SNMP responder: each interval the device's 8
// status bytes are read; a change whose level bits meet the task's mask fires the task once with
// the bytes, anything else fires nothing, and a silent device holds up neither the caller nor the
// other devices.
#include "tavserver/TavStatusPoller.h"
#include "tavserver/TavTaskTable.h"

#include "common/TavRecordWriter.h"
#include "devsim/scan2pc.h"
#include "devsim/snmp_agent.h"
#include "plat/clock.h"
#include "qvrtest/loopback.h"
#include "tavrecords/TavRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr std::uint32_t kOwner = 1000;
constexpr std::uint64_t kSafetyMs = 20000;
// One get of 5 s: the responder answers at once, but a loaded machine can hold an answer past the
// daemon's second, and a press answers one get only, so a second try would find nothing.
constexpr int kReadSeconds = 5;
constexpr int kReadRetries = 0;

// The events the table hands on, from the reads' threads.
class Events {
public:
    void add(const TavTaskEvent& e)
    {
        std::lock_guard<std::mutex> l(lock_);
        events_.push_back(e);
        changed_.notify_all();
    }
    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> l(lock_);
        return changed_.wait_for(l, std::chrono::milliseconds(kSafetyMs), [&] { return events_.size() >= count; });
    }
    std::vector<TavTaskEvent> all() const
    {
        std::lock_guard<std::mutex> l(lock_);
        return events_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<TavTaskEvent> events_;
};

// The status object's value, or its silence.
devsim::SnmpValue statusValue(const std::string& hex, const char* answer = "")
{
    devsim::SnmpValue v;
    v.oid = devsim::snmpoid::kStatus;
    v.type = "hex";
    v.value = hex;
    v.answer = answer;
    return v;
}

// A device on its own loopback address answering its status object.
struct Device {
    explicit Device(const std::string& status)
    {
        devsim::Snmp snmp;
        snmp.present = true;
        snmp.values.push_back(statusValue(status));
        responder = std::make_unique<devsim::SnmpResponder>(snmp, address.ip());
        responder->start();
    }
    void set(const std::string& status) { responder->set(statusValue(status)); }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::SnmpResponder> responder;
};

class StatusPoller : public ::testing::Test {
protected:
    // A status task for the device's address with the mask, made as the alert configuration makes it.
    ULONG create(const std::string& address, std::uint8_t mask)
    {
        std::vector<BYTE> monitor(Tav::MONITOR_BUFFER_SIZE), action(Tav::ACTION_BUFFER_SIZE);
        ULONG monitorSize = Tav::MONITOR_BUFFER_SIZE, actionSize = Tav::ACTION_BUFFER_SIZE;
        EXPECT_TRUE(TavRecords::FillSNMPAgentMonitor(monitor.data(), &monitorSize, address, "public", mask));
        EXPECT_TRUE(TavRecords::FillInvokeAction(action.data(), &actionSize));
        monitor.resize(monitorSize);
        action.resize(actionSize);
        ULONG id = 0;
        EXPECT_EQ(table.CreateTask(kOwner, 0, monitor, action, id), S_OK);
        return id;
    }
    // Runs what is due at the next due time and waits until every read ended.
    void nextInterval()
    {
        ASSERT_TRUE(table.NextDue());
        table.RunDue(*table.NextDue());
        ASSERT_TRUE(poller.WaitIdle(kSafetyMs));
    }
    std::vector<BYTE> dataOf(ULONG id)
    {
        std::vector<BYTE> data;
        EXPECT_EQ(table.GetData(kOwner, id, data), S_OK);
        return data;
    }

    Events events;
    TavTaskTable table{std::nullopt, [this](const TavTaskEvent& e) { events.add(e); },
                       [this](ULONG id, const TavStatusTarget& target) { poller.Poll(id, target); }};
    TavStatusPoller poller{[this](ULONG id, const TavTaskTable::StatusBytes& bytes) { table.StatusRead(id, bytes); },
                           kReadSeconds, kReadRetries, [this](ULONG id) { table.StatusSilent(id); }};
};

} // namespace

TEST_F(StatusPoller, AChangeMeetingTheMaskFiresOnceWithTheBytes)
{
    Device device("02 00 00 05 10 00 00 00");
    const ULONG id = create(device.address.ip(), TAV_STATUS_MASK_WARNING | TAV_STATUS_MASK_ERROR);
    ASSERT_NE(id, 0u);
    table.RunDue(*table.NextDue() - 1);
    ASSERT_TRUE(poller.WaitIdle(kSafetyMs));
    EXPECT_EQ(device.responder->requestCount(), 0) << "read before the interval";

    nextInterval();
    ASSERT_TRUE(events.waitFor(1));
    std::vector<TavTaskEvent> seen = events.all();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].taskId, id);
    EXPECT_EQ(seen[0].owner, kOwner);
    EXPECT_EQ(seen[0].actionClass, CLSID_QVRAlert);
    EXPECT_EQ(dataOf(id), (std::vector<BYTE>{0x02, 0, 0, 0x05, 0x10, 0, 0, 0}));

    struct Step {
        const char* status;
        std::size_t events; // fired so far
        std::vector<BYTE> data;
    } steps[] = {
        // No change.
        {"02 00 00 05 10 00 00 00", 1, {0x02, 0, 0, 0x05, 0x10, 0, 0, 0}},
        // A change to information only, which the mask leaves out: kept, not fired.
        {"01 00 00 01 00 00 00 00", 1, {0x02, 0, 0, 0x05, 0x10, 0, 0, 0}},
        // A change with no level bit.
        {"00 00 00 00 00 00 00 00", 1, {0x02, 0, 0, 0x05, 0x10, 0, 0, 0}},
        // An error.
        {"04 10 00 00 00 00 00 00", 2, {0x04, 0x10, 0, 0, 0, 0, 0, 0}},
        // A change past the level byte while the error stays fires again.
        {"04 11 00 00 00 00 00 00", 3, {0x04, 0x11, 0, 0, 0, 0, 0, 0}},
        // Back to the warning after the information: a change from the bytes last read.
        {"01 00 00 01 00 00 00 00", 3, {0x04, 0x11, 0, 0, 0, 0, 0, 0}},
        {"02 00 00 05 10 00 00 00", 4, {0x02, 0, 0, 0x05, 0x10, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        device.set(s.status);
        nextInterval();
        if (s.events > events.all().size()) {
            ASSERT_TRUE(events.waitFor(s.events)) << s.status;
        }
        EXPECT_EQ(events.all().size(), s.events) << s.status;
        EXPECT_EQ(dataOf(id), s.data) << s.status;
    }

    // A stopped task is not read; started again it keeps the bytes it read.
    EXPECT_EQ(table.Stop(kOwner, id), S_OK);
    EXPECT_FALSE(table.NextDue());
    EXPECT_EQ(table.Start(kOwner, id), S_OK);
    nextInterval();
    EXPECT_EQ(events.all().size(), 4u);
}

TEST_F(StatusPoller, InformationFiresWhenTheMaskTakesIt)
{
    Device device("01 00 00 01 00 00 00 00");
    const ULONG id = create(device.address.ip(), TAV_STATUS_MASK_INFORMATION | TAV_STATUS_MASK_WARNING);
    nextInterval();
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(dataOf(id), (std::vector<BYTE>{0x01, 0, 0, 0x01, 0, 0, 0, 0}));
    // An error only, outside this mask.
    device.set("04 00 00 00 00 00 00 00");
    nextInterval();
    EXPECT_EQ(events.all().size(), 1u);
}

TEST_F(StatusPoller, ASilentDeviceFiresNothingAndHoldsUpNoOne)
{
    Device silent("04 00 00 00 00 00 00 00");
    silent.responder->script(devsim::snmpoid::kStatus, {statusValue("04 00 00 00 00 00 00 00", "silent")});
    Device live("02 00 00 00 00 00 00 00");
    const ULONG silentId = create(silent.address.ip(), 0x06);
    const ULONG liveId = create(live.address.ip(), 0x06);

    table.RunDue(std::max(*table.NextDue() + 5000, plat::tickMs() + 5000));
    EXPECT_TRUE(poller.Reading(silentId)) << "the caller waited for the silent device";
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_TRUE(poller.Reading(silentId)) << "the live device waited for the silent one";
    ASSERT_TRUE(poller.WaitIdle(kSafetyMs));
    const std::vector<TavTaskEvent> seen = events.all();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].taskId, liveId);
    EXPECT_EQ(dataOf(silentId), std::vector<BYTE>(8, 0));
    EXPECT_GE(silent.responder->requestCount(), 1);
}

TEST(StatusPollerRecords, StatusRecordsAreCheckedAndOthersKept)
{
    std::vector<BYTE> monitor(Tav::MONITOR_BUFFER_SIZE);
    ULONG size = Tav::MONITOR_BUFFER_SIZE;
    ASSERT_TRUE(TavRecords::FillSNMPAgentMonitor(monitor.data(), &size, "127.0.0.9", "", 0x06));
    TavTaskSpec spec;
    ASSERT_EQ(TavTaskRecords::ReadMonitor(monitor.data(), size, spec), S_OK);
    ASSERT_TRUE(spec.status);
    EXPECT_EQ(spec.status->address, "127.0.0.9");
    EXPECT_EQ(spec.status->community, "public");
    EXPECT_EQ(spec.status->oid, devsim::snmpoid::kStatus);
    EXPECT_EQ(spec.status->mask, 0x06);
    EXPECT_EQ(spec.intervalMs, TavRecords::kStatusPollingMs);
    EXPECT_EQ(TavTaskRecords::ReadMonitor(monitor.data(), 900, spec), E_INVALIDARG);
    // Another SNMP agent record (the scan request's) is taken and not read.
    monitor[0] = 0x01;
    EXPECT_EQ(TavTaskRecords::ReadMonitor(monitor.data(), 900, spec), S_OK);
    EXPECT_FALSE(spec.status);
}

namespace {

// A scan task as the PC-scan settings make it: the device's address and the object it watches.
ULONG CreateScanTask(TavTaskTable& table, const std::string& address, const std::string& object)
{
    std::vector<BYTE> monitor(1236), action(44);
    TavRecordWriter m(monitor.data(), monitor.size());
    m.U32(0, TavTaskRecords::kScanRecordVersion);
    m.U32(4, TavTaskRecords::kSnmpAgentType);
    m.U32(52, 3000);
    m.Narrow(56, 256, address);
    m.Narrow(316, 128, "public");
    m.Narrow(464, 256, object);
    TavRecordWriter a(action.data(), action.size());
    a.U32(0, 0x10000);
    a.Guid(28, CLSID_QVRAlert);
    ULONG id = 0;
    EXPECT_EQ(table.CreateTask(kOwner, 0, monitor, action, id), S_OK);
    return id;
}

} // namespace

TEST_F(StatusPoller, EveryAnswerOfTheScanRequestIsAPressOnThePanel)
{
    qvrtest::LoopbackAddress address;
    devsim::Snmp snmp;
    snmp.present = true;
    devsim::SnmpResponder responder(snmp, address.ip());
    responder.start();
    // A fax task's object is not polled.
    CreateScanTask(table, address.ip(), "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2.7");
    EXPECT_FALSE(table.NextDue());

    const std::string object = std::string(TavTaskRecords::kScanRequestObject) + ".7";
    const ULONG id = CreateScanTask(table, address.ip(), object);
    nextInterval();
    EXPECT_GT(responder.requestCount(), 0);
    EXPECT_TRUE(events.all().empty()) << "no answer, no press";

    // The SNMP layer sends a get on every socket it has: a copy of the last get the device takes
    // after the press would take the press's answer from the next get.
    ASSERT_TRUE(responder.settle());
    devsim::Scan2Pc::press(responder, object, "01 00 00 00 00 00 00 00");
    nextInterval();
    ASSERT_TRUE(events.waitFor(1));
    EXPECT_EQ(events.all()[0].taskId, id);
    EXPECT_EQ(dataOf(id), (std::vector<BYTE>{0x01, 0, 0, 0, 0, 0, 0, 0}));

    // A second press before the next read, with no silent read between: a press of its own.
    ASSERT_TRUE(responder.settle());
    devsim::Scan2Pc::press(responder, object, "02 00 00 00 00 00 00 00");
    nextInterval();
    ASSERT_TRUE(events.waitFor(2));
    EXPECT_EQ(dataOf(id), (std::vector<BYTE>{0x02, 0, 0, 0, 0, 0, 0, 0}));
    nextInterval();
    nextInterval();
    EXPECT_EQ(events.all().size(), 2u) << "no answer, no press";
}

