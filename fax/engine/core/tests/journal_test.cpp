// The job journal: the device's notify table (fast) and TX report (slow) into the caller's arrays
// and the job records, each entry to the newest job with its low 16 bits and a notify entry only
// when this computer sent the job.
#include "CFaxCore.h"
#include "fax_device.h"

#include "fax/SFaxReports.h"

#include "plat/sharedfile.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using faxtest::FaxDevice;

namespace {

// A new job record in JS_SENDING, its PC start in 2031.
DWORD SendingJob(CFaxCore& core)
{
    DWORD id = 0;
    EXPECT_EQ(core.LockJobStorage(0, 1000), S_OK);
    EXPECT_EQ(core.CreateEmptyJobRecord(&id), S_OK);
    core.UnlockJobStorage(0);
    JobRecord job{};
    core.GetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE);
    job.JobState = JS_SENDING;
    job.TimePCStart = {2031, 1, 2, 3, 4, 5};
    EXPECT_EQ(core.SetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE), S_OK);
    return id;
}

JobRecord Job(CFaxCore& core, DWORD id)
{
    JobRecord r{};
    EXPECT_EQ(core.GetJobRecord(id, reinterpret_cast<LONG_PTR>(&r), JOB_RECORD_SIZE), S_OK);
    return r;
}

// The job file's last identifier, so the next job gets `last` + 1.
void SetLastJobId(CFaxCore& core, DWORD last)
{
    plat::SharedFile file;
    ASSERT_TRUE(file.open(core.DataFolder() / "JobRecs.bin"));
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(last), static_cast<std::uint8_t>(last >> 8),
                                   static_cast<std::uint8_t>(last >> 16),
                                   static_cast<std::uint8_t>(last >> 24)};
    ASSERT_TRUE(file.writeAt(4, bytes, 4));
}

// One IPv4 record of the network notify table.
std::string NotifyRecord(const std::string& origin, std::uint16_t job, std::uint8_t status)
{
    std::string r = origin;
    r.append(2, '\0');
    r.push_back(static_cast<char>(job >> 8));
    r.push_back(static_cast<char>(job));
    r.push_back(static_cast<char>(status));
    return r;
}

const std::string kLoopbackOrigin("\x7F\x00\x00\x01", 4);

} // namespace

// Jobs 0x..(completed, normal), another not completed with no answer, a job 0 and one another
// computer sent: three entries, the first two at their positions with states 24 and 284, the
// records changed; with room for three, E_OUTOFMEMORY and the records changed all the same. A job
// still sending gets its device start once. An entry goes to the newest job with its low 16 bits,
// found by a walk that holds the whole job file.
TEST(FaxJournal, FastQueryFromTheNotifyTable)
{
    qvrtest::ScopedFakeClock clock;
    plat::TraceCapture trace;
    auto core = plat::com::makeObject<CFaxCore>();
    const DWORD old = SendingJob(*core);
    SetLastJobId(*core, old + 0xFFFF);
    const DWORD a = SendingJob(*core), b = SendingJob(*core);
    ASSERT_EQ(a, old + 0x10000);
    const std::string table =
        NotifyRecord(kLoopbackOrigin, static_cast<std::uint16_t>(old), 0x00) +
        NotifyRecord(kLoopbackOrigin, static_cast<std::uint16_t>(b), 0x81) +
        NotifyRecord(kLoopbackOrigin, 0, 0x00) +
        NotifyRecord(std::string("\xC6\x33\x64\x07", 4), static_cast<std::uint16_t>(b), 0x07);
    FaxDevice device([&](devsim::Description& d) {
        d.snmp.values.push_back(
            {plat::toUtf8(VeltorFramework::FaxSDK::kNotifyTableOid), "hex", faxtest::Hex(table)});
    });
    const BSTR name(plat::fromUtf8(device.ip()));
    ULONG ids[5] = {7, 7, 7, 7, 7}, states[5] = {7, 7, 7, 7, 7}, count = 5;
    ASSERT_EQ(core->QueryJournalFast(name, ids, states, &count), S_OK);
    EXPECT_EQ(count, 3u) << "another computer's job is not this journal's";
    EXPECT_EQ(ids[0], a);
    EXPECT_EQ(ids[1], b);
    EXPECT_EQ(ids[2], 7u);
    EXPECT_EQ(states[0], 24u);
    EXPECT_EQ(states[1], 284u);
    EXPECT_EQ(states[2], 7u);
    EXPECT_EQ(Job(*core, old).JobState, JS_SENDING) << "the older job with the same low bits";
    const JobRecord first = Job(*core, a);
    EXPECT_EQ(first.JobState, JS_SENT);
    EXPECT_NE(first.TimeDevStart.year, 0);
    EXPECT_EQ(Job(*core, b).JobState, 284);
    EXPECT_FALSE(trace.contains("Storage must be locked")) << "the job walk holds the job file";

    clock->advance(3600 * 1000);
    ULONG small[3], smallStates[3], three = 3;
    EXPECT_EQ(core->QueryJournalFast(name, small, smallStates, &three), E_OUTOFMEMORY);
    EXPECT_EQ(three, 3u);
    const JobRecord again = Job(*core, a);
    EXPECT_EQ(std::memcmp(&again.TimeDevStart, &first.TimeDevStart, sizeof first.TimeDevStart), 0)
        << "the device start is set once";

    ULONG none = 0;
    EXPECT_EQ(core->QueryJournalFast(name, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(core->QueryJournalFast(name, nullptr, nullptr, &none), S_OK);
    qvrtest::LoopbackAddress silent;
    count = 5;
    EXPECT_EQ(core->QueryJournalFast(BSTR(plat::fromUtf8(silent.ip())), ids, states, &count),
              E_FE_DEVICE_IO_ERROR);
    EXPECT_EQ(count, 0u);
    unsetenv("QVR_USB_BACKEND");
    count = 5;
    EXPECT_EQ(core->QueryJournalFast(BSTR(L"USB"), ids, states, &count), E_FAIL) << "no USB fax device";
}

// A TX report of seven jobs with room for five: five entries and five records with the device's
// outcome, the last two left; at least 3000 ms after the report. A device that cannot be reached
// is a failure, without the wait. The job walk holds the whole job file.
TEST(FaxJournal, SlowQueryFromTheTxReport)
{
    qvrtest::ScopedFakeClock clock;
    plat::TraceCapture trace;
    auto core = plat::com::makeObject<CFaxCore>();
    std::vector<DWORD> jobs;
    for (int i = 0; i < 7; ++i)
        jobs.push_back(SendingJob(*core));
    const std::uint8_t results[] = {0x00, 0x01, 0x07, 0x0A, 0x0D, 0x0E, 0x00};
    FaxDevice device([&](devsim::Description& d) {
        for (int i = 0; i < 7; ++i)
            d.fax.txItems.push_back(devsim::faxTxReportItem(
                static_cast<std::uint16_t>(jobs[i]), 3, 14, 9, static_cast<std::uint8_t>(30 + i), 1,
                static_cast<std::uint8_t>(5 + i), 1, 2, 3, results[i], 0, "0123"));
    });
    core->SelectDevice(BSTR(plat::fromUtf8(device.ip())));
    ULONG ids[5], states[5], count = 5;
    const std::size_t sleeps = clock->sleeps().size();
    ASSERT_EQ(core->QueryJournalSlow(BSTR(), ids, states, &count), S_OK);
    EXPECT_EQ(count, 5u);
    const std::int32_t expected[][2] = {{24, 0}, {28, 1}, {29, 7}, {31, 10}, {27, 13}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ids[i], jobs[i]);
        EXPECT_EQ(states[i], static_cast<ULONG>(expected[i][0]));
        const JobRecord job = Job(*core, jobs[i]);
        EXPECT_EQ(job.JobState, expected[i][0]) << i;
        EXPECT_EQ(job.ErrorCode, expected[i][1]) << i;
        EXPECT_EQ(job.SentPages, 2);
        EXPECT_EQ(job.TotalPages, 3);
        EXPECT_EQ(job.TimeDevStart.year, 2031);
        EXPECT_EQ(job.TimeDevStart.month, 3);
        EXPECT_EQ(job.TimeDevStart.minute, 30 + i);
        EXPECT_EQ(job.TimeDevElapsed.second, 5 + i);
    }
    for (int i = 5; i < 7; ++i)
        EXPECT_EQ(Job(*core, jobs[i]).JobState, JS_SENDING) << i;
    const std::vector<std::uint64_t> after = clock->sleeps();
    ASSERT_GT(after.size(), sleeps);
    EXPECT_EQ(after.back(), 3000u);
    EXPECT_EQ(core->QueryJournal(), S_OK);
    EXPECT_FALSE(trace.contains("Storage must be locked")) << "the job walk holds the job file";

    qvrtest::LoopbackAddress silent;
    core->SelectDevice(BSTR(plat::fromUtf8(silent.ip())));
    count = 5;
    const std::size_t before = clock->sleeps().size();
    EXPECT_EQ(core->QueryJournalSlow(BSTR(), ids, states, &count), E_FE_DEVICE_IO_ERROR);
    EXPECT_EQ(count, 0u);
    for (std::size_t i = before; i < clock->sleeps().size(); ++i)
        EXPECT_NE(clock->sleeps()[i], 3000u);
}

// Every device result ends its job in a final state, with the device's own code beside it: a
// refused number (39) and results without a state of their own (failed, with the code) as much as
// the others, through the notify table and the TX report alike. A job its user cancelled as the
// device dialed stays cancelled whatever the device tells of the dropped call, unless it was sent.
TEST(FaxJournal, EveryDeviceResultEndsInAFinalStateWithItsCode)
{
    qvrtest::ScopedFakeClock clock;
    const struct {
        std::uint8_t code;
        std::int32_t state;
        bool cancelled = false;
    } table[] = {{0x00, JS_SENT},           {0x01, JS_NO_ANSWER},      {0x07, JS_LINE_ERROR},
                 {0x0A, JS_LINE_BUSY},      {0x0D, JS_STOPPED},        {0x0E, JS_MEMORY_FULL},
                 {39, JS_PERMISSION_FAIL},  {0x02, JS_FAILED},         {99, JS_FAILED},
                 {0x02, JS_CANCELED, true}, {0x0A, JS_CANCELED, true}, {0x00, JS_SENT, true}};
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "TX report" : "notify table");
        auto core = plat::com::makeObject<CFaxCore>();
        std::vector<DWORD> jobs;
        std::string notify;
        for (std::size_t i = 0; i < std::size(table); ++i) {
            jobs.push_back(SendingJob(*core));
            if (table[i].cancelled) {
                JobRecord job = Job(*core, jobs.back());
                job.JobState = JS_CANCELED;
                ASSERT_EQ(core->SetJobRecord(jobs.back(), reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE),
                          S_OK);
            }
            notify += NotifyRecord(kLoopbackOrigin, static_cast<std::uint16_t>(jobs.back()), table[i].code);
        }
        FaxDevice device([&](devsim::Description& d) {
            d.snmp.values.push_back(
                {plat::toUtf8(VeltorFramework::FaxSDK::kNotifyTableOid), "hex", faxtest::Hex(notify)});
            for (std::size_t i = 0; i < std::size(table); ++i)
                d.fax.txItems.push_back(devsim::faxTxReportItem(static_cast<std::uint16_t>(jobs[i]), 3, 14, 9, 30,
                                                                1, 5, 1, 1, 1, table[i].code, 0, "0123"));
        });
        ULONG ids[16], states[16], count = 16;
        if (slow) {
            core->SelectDevice(BSTR(plat::fromUtf8(device.ip())));
            ASSERT_EQ(core->QueryJournalSlow(BSTR(), ids, states, &count), S_OK);
        } else {
            ASSERT_EQ(core->QueryJournalFast(BSTR(plat::fromUtf8(device.ip())), ids, states, &count), S_OK);
        }
        ASSERT_EQ(count, std::size(table));
        for (std::size_t i = 0; i < std::size(table); ++i) {
            SCOPED_TRACE("device result " + std::to_string(table[i].code) +
                         (table[i].cancelled ? ", cancelled" : ""));
            EXPECT_EQ(states[i], static_cast<ULONG>(table[i].state));
            const JobRecord job = Job(*core, jobs[i]);
            EXPECT_EQ(job.JobState, table[i].state);
            EXPECT_EQ(job.ErrorCode, table[i].code);
        }
    }
}

// A job that ended stays ended when the notify table then tells it in progress (the TX report told
// its end first); one in progress goes on, and a notify entry's end ends it.
TEST(FaxJournal, AJobThatEndedNeverGoesBackToSending)
{
    qvrtest::ScopedFakeClock clock;
    const struct {
        std::int32_t recorded;
        std::uint8_t status; // the notify entry's: the high bit while not completed
        std::int32_t state;
    } table[] = {
        {JS_SENT, 0x80, JS_SENT},
        {JS_NO_ANSWER, 0x80, JS_NO_ANSWER},
        {JS_LINE_BUSY, 0x81, JS_LINE_BUSY},
        {JS_SENDING | JS_NOT_COMPLETED, 0x80, JS_SENDING | JS_NOT_COMPLETED},
        {JS_SENDING, 0x81, JS_NO_ANSWER | JS_NOT_COMPLETED},
        {JS_SENDING | JS_NOT_COMPLETED, 0x00, JS_SENT},
    };
    auto core = plat::com::makeObject<CFaxCore>();
    std::vector<DWORD> jobs;
    std::string notify;
    for (const auto& c : table) {
        jobs.push_back(SendingJob(*core));
        JobRecord job = Job(*core, jobs.back());
        job.JobState = c.recorded;
        ASSERT_EQ(core->SetJobRecord(jobs.back(), reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE), S_OK);
        notify += NotifyRecord(kLoopbackOrigin, static_cast<std::uint16_t>(jobs.back()), c.status);
    }
    FaxDevice device([&](devsim::Description& d) {
        d.snmp.values.push_back(
            {plat::toUtf8(VeltorFramework::FaxSDK::kNotifyTableOid), "hex", faxtest::Hex(notify)});
    });
    ULONG ids[16], states[16], count = 16;
    ASSERT_EQ(core->QueryJournalFast(BSTR(plat::fromUtf8(device.ip())), ids, states, &count), S_OK);
    ASSERT_EQ(count, std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE("recorded " + std::to_string(table[i].recorded) + ", told " +
                     std::to_string(table[i].status));
        EXPECT_EQ(states[i], static_cast<ULONG>(table[i].state));
        EXPECT_EQ(Job(*core, jobs[i]).JobState, table[i].state);
    }
}

// A job the TX report ends is final only once the notify table agrees: while the table lists it in
// progress (the fax still going out, a redial after a busy line) the job shows the table's state, and
// it ends when the table ends it or no longer lists it; a job the table does not list ends on the TX
// report at once, a cancelled one stays cancelled unless both tell it sent. While the device cannot be
// asked its notify table, no job ends on the TX report.
TEST(FaxJournal, AJobIsFinalOnlyOnceBothReportsAgree)
{
    qvrtest::ScopedFakeClock clock;
    constexpr int kNone = -1; // not listed in the notify table
    const struct {
        std::int32_t recorded;
        std::uint8_t tx;
        int notify, later;
        std::int32_t held, ended;
    } table[] = {
        {JS_SENDING, 0x00, 0x80, 0x00, JS_SENDING | JS_NOT_COMPLETED, JS_SENT},
        {JS_SENDING, 0x0A, 0x8A, kNone, JS_LINE_BUSY | JS_NOT_COMPLETED, JS_LINE_BUSY},
        {JS_SENDING, 0x0A, 0x8A, 0x00, JS_LINE_BUSY | JS_NOT_COMPLETED, JS_SENT},
        {JS_SENDING | JS_NOT_COMPLETED, 0x01, kNone, kNone, JS_NO_ANSWER, JS_NO_ANSWER},
        {JS_CANCELED, 0x00, 0x80, 0x00, JS_CANCELED, JS_SENT},
    };
    auto core = plat::com::makeObject<CFaxCore>();
    std::vector<DWORD> jobs;
    for (const auto& c : table) {
        jobs.push_back(SendingJob(*core));
        JobRecord job = Job(*core, jobs.back());
        job.JobState = c.recorded;
        ASSERT_EQ(core->SetJobRecord(jobs.back(), reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE), S_OK);
    }
    const auto notifyTable = [&](int phase) {
        std::string notify;
        for (std::size_t i = 0; i < std::size(table); ++i) {
            const int status = phase == 0 ? table[i].notify : table[i].later;
            if (status != kNone)
                notify += NotifyRecord(kLoopbackOrigin, static_cast<std::uint16_t>(jobs[i]),
                                       static_cast<std::uint8_t>(status));
        }
        return devsim::SnmpValue{plat::toUtf8(VeltorFramework::FaxSDK::kNotifyTableOid), "hex",
                                 faxtest::Hex(notify)};
    };
    FaxDevice device(
        [&](devsim::Description& d) {
            d.snmp.values.push_back(notifyTable(0));
            for (std::size_t i = 0; i < std::size(table); ++i)
                d.fax.txItems.push_back(devsim::faxTxReportItem(static_cast<std::uint16_t>(jobs[i]), 3, 14, 9,
                                                                30, 1, 5, 1, 1, 1, table[i].tx, 0, "0123"));
        },
        faxtest::kFax3DeviceId, true);
    core->SelectDevice(BSTR(plat::fromUtf8(device.ip())));
    for (const int phase : {0, 1}) {
        SCOPED_TRACE(phase == 0 ? "the notify table at first" : "the notify table later");
        if (phase == 1)
            device.sim->snmpResponder()->set(notifyTable(1));
        ULONG ids[16], states[16], count = 16;
        ASSERT_EQ(core->QueryJournalSlow(BSTR(), ids, states, &count), S_OK);
        ASSERT_EQ(count, std::size(table));
        for (std::size_t i = 0; i < std::size(table); ++i) {
            SCOPED_TRACE(i);
            const std::int32_t expected = phase == 0 ? table[i].held : table[i].ended;
            EXPECT_EQ(states[i], static_cast<ULONG>(expected));
            EXPECT_EQ(Job(*core, jobs[i]).JobState, expected);
        }
        EXPECT_EQ(Job(*core, jobs[1]).ErrorCode, phase == 0 || table[1].ended != JS_SENT ? 10 : 0);
    }

    // A job in progress the TX report ends while the device does not answer for its notify table.
    const DWORD late = SendingJob(*core);
    device.sim->fax()->script([&](devsim::FaxScript& f) {
        f.txItems.push_back(devsim::faxTxReportItem(static_cast<std::uint16_t>(late), 3, 14, 9, 30, 1, 5, 1,
                                                    1, 1, 0x00, 0, "0123"));
    });
    device.sim->snmpResponder()->stop();
    ULONG ids[16], states[16], count = 16;
    ASSERT_EQ(core->QueryJournalSlow(BSTR(), ids, states, &count), S_OK);
    EXPECT_EQ(Job(*core, late).JobState, JS_SENDING);
}
