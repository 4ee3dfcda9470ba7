// The port base: job conditions over scripted job tables, the job history, and the spooler's
// queue status and job count against a private cupsd.
#include "statusmon/PrinterPort.h"
#include "statusmon/Spooler.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "qvrtest/cupslab.h"

namespace {

// A port whose job table a test writes.
class TablePort : public PrinterPort {
public:
    explicit TablePort(const std::wstring& printer = L"q") : PrinterPort(L"IP_10.0.0.1", printer, L"m")
    {
        JobHistory().fill(JobEntry{});
    }
    int GetServiceTag(std::wstring&) override { return 0; }
    int GetStatus() override { return 0; }
    int GetXmlFile() override { return 0; }
    int GetJobTable() override { return 0; }
    int GetPrinterImageNameFromDevice() override { return 0; }
    int GetPrinterImageFile(const std::wstring&) override { return 0; }
    // One poll's table: (id, status) pairs from the first entry on, each job registered.
    void poll(std::initializer_list<std::pair<int, int>> jobs)
    {
        m_stJobTable.fill(JobEntry{});
        int i = 0;
        for (auto [id, status] : jobs) {
            m_stJobTable[i].nJobID = id;
            m_stJobTable[i++].byStatus = static_cast<std::uint8_t>(status);
            RegisterJob(id);
        }
    }
};

} // namespace

TEST(PrinterPortJobs, ConditionsOverPolls)
{
    TablePort port;
    int cancel = 0;
    // 8, 1, 3: cancelled once.
    port.poll({{7, 8}});
    EXPECT_EQ(port.IsPreparing(), 1);
    port.poll({{7, 1}});
    EXPECT_EQ(port.IsPrinting(), 1);
    port.poll({{7, 3}});
    EXPECT_EQ(port.IsCancelled(), 1);
    EXPECT_EQ(port.IsCancelled(), 0);
    // 3 never seen printing: never reported.
    port.poll({{9, 3}});
    EXPECT_EQ(port.IsCancelled(), 0);
    // 2 beside 1: not completed until the printing job ends.
    port.poll({{10, 2}, {11, 1}});
    EXPECT_EQ(port.IsCompleted(cancel), 0);
    EXPECT_EQ(port.IsMultipleJobs(), 1);
    port.poll({{10, 2}, {11, 2}});
    EXPECT_EQ(port.CheckConditionComplete(cancel), 1);
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(port.IsMultipleJobs(), 0);
    // Account error end once, and only for a job that was started.
    port.poll({{12, 7}});
    EXPECT_EQ(port.IsJobAccountErrorEnd(), 0);
    port.poll({{12, 1}});
    port.IsPrinting();
    port.poll({{12, 7}});
    EXPECT_EQ(port.IsCurrentJobAccountError(), 1);
    EXPECT_EQ(port.IsCurrentJobAccountError(), 0);
    port.poll({{13, 6}});
    EXPECT_EQ(port.IsCurrentJobAccountError(), 1);
}

TEST(PrinterPortJobs, SixteenthJobDropsTheOldest)
{
    TablePort port;
    for (int id = 1; id <= 15; ++id)
        PrinterPort::RegisterJob(id);
    PrinterPort::JobHistory()[14].bPrintingStarted = 1;
    PrinterPort::RegisterJob(5); // known: unchanged
    PrinterPort::RegisterJob(16);
    const auto& h = PrinterPort::JobHistory();
    EXPECT_EQ(h[0].nJobID, 2);
    EXPECT_EQ(h[13].nJobID, 15);
    EXPECT_EQ(h[13].bPrintingStarted, 1);
    EXPECT_EQ(h[14].nJobID, 16);
    EXPECT_EQ(h[14].bPrintingStarted, 0);
    EXPECT_EQ(h[14].bCancelHandled, 0);
}

TEST(PrinterPortJobs, CommunicationErrorAndNames)
{
    TablePort port;
    const std::uint8_t ten[8] = {0x0C, 0x00, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t other[8] = {0x0C, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    port.SetCommunicationError(10);
    EXPECT_EQ(std::memcmp(port.GetStatusBytes(), ten, 8), 0);
    for (int code : {20, 40, 50}) {
        port.SetCommunicationError(code);
        EXPECT_EQ(std::memcmp(port.GetStatusBytes(), other, 8), 0) << code;
    }
    EXPECT_EQ(port.GetJobStatusName(8), L"Preparing");
    EXPECT_EQ(port.GetJobStatusName(9), L"N/A");
    EXPECT_EQ(TablePort(L"").GetSpoolerJobCount(), -1);
}

namespace {

// Waits up to 20 s for the job to reach one of the states.
bool waitForJobState(const char* printer, int job, std::initializer_list<int> states)
{
    for (int i = 0; i < 400; ++i) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer, 0, CUPS_WHICHJOBS_ALL);
        bool reached = false;
        for (int k = 0; k < n; ++k)
            if (jobs[k].id == job)
                for (int s : states)
                    reached = reached || jobs[k].state == s;
        cupsFreeJobs(n, jobs);
        if (reached)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A raw job of a few bytes; its id, or 0.
int printRaw(const char* printer, int options, cups_option_t* values)
{
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer, "doc", options, values);
    if (job <= 0)
        return 0;
    cupsStartDocument(CUPS_HTTP_DEFAULT, printer, job, "doc", CUPS_FORMAT_RAW, 1);
    cupsWriteRequestData(CUPS_HTTP_DEFAULT, "data\n", 5);
    cupsFinishDocument(CUPS_HTTP_DEFAULT, printer);
    return job;
}

} // namespace

TEST(PrinterPortSpooler, QueueStatusAndJobCountFromCups)
{
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("q", "socket://10.0.0.1"));
    TablePort port(L"q");

    // Only printed jobs: nothing counts, and with an empty device table there is no job.
    const int done = printRaw("q", 0, nullptr);
    ASSERT_GT(done, 0) << cupsLastErrorString();
    ASSERT_TRUE(waitForJobState("q", done, {IPP_JSTATE_COMPLETED})) << lab.log();
    EXPECT_EQ(port.GetSpoolerJobCount(), 0);
    EXPECT_EQ(port.CheckNoJob(), 1);
    EXPECT_EQ(port.GetSpoolerStatus(), 0);
    // The queue alone answers its URI and its count of unfinished jobs, which spares a poll the
    // list of jobs when it is 0.
    Spooler::Printer queue;
    ASSERT_TRUE(Spooler::GetPrinter(L"q", queue));
    EXPECT_EQ(queue.deviceUri, L"socket://10.0.0.1");
    EXPECT_TRUE(queue.jobsKnown);
    EXPECT_EQ(queue.jobs, 0u);
    {
        const SpoolerSnapshotScope poll(&port);
        EXPECT_EQ(port.GetSpoolerStatus(), 0);
        EXPECT_EQ(port.CheckNoJob(), 1);
    }

    // A held job pends.
    cups_option_t* hold = nullptr;
    const int n = cupsAddOption("job-hold-until", "indefinite", 0, &hold);
    const int held = printRaw("q", n, hold);
    cupsFreeOptions(n, hold);
    ASSERT_TRUE(waitForJobState("q", held, {IPP_JSTATE_HELD})) << lab.log();
    EXPECT_EQ(port.GetSpoolerStatus(), PrinterPort::SPOOLER_JOB_PENDING);
    EXPECT_EQ(port.GetSpoolerJobCount(), 1);
    EXPECT_EQ(port.CheckNoJob(), 0);
    ASSERT_TRUE(Spooler::GetPrinter(L"q", queue));
    EXPECT_EQ(queue.jobs, 1u);
    {
        const SpoolerSnapshotScope poll(&port);
        EXPECT_EQ(port.GetSpoolerStatus(), PrinterPort::SPOOLER_JOB_PENDING);
        EXPECT_EQ(port.GetSpoolerJobCount(), 1) << "a queue with a job lists its jobs";
    }
    cupsCancelJob("q", held);

    // A job still being sent spools.
    const int incoming = cupsCreateJob(CUPS_HTTP_DEFAULT, "q", "open", 0, nullptr);
    ASSERT_GT(incoming, 0);
    EXPECT_EQ(port.GetSpoolerStatus(), PrinterPort::SPOOLER_JOB_SPOOLING);
    cupsCancelJob("q", incoming);
    ASSERT_TRUE(waitForJobState("q", incoming, {IPP_JSTATE_CANCELED}));
    EXPECT_EQ(port.GetSpoolerStatus(), 0);

    // A stopped queue is offline, without a job in it; an unknown queue is nothing.
    ASSERT_TRUE(lab.stop("q"));
    EXPECT_EQ(port.GetSpoolerStatus(), PrinterPort::SPOOLER_JOB_PENDING);
    EXPECT_EQ(TablePort(L"missing").GetSpoolerStatus(), 0);
}

// A question sent ahead answers the queue's name, state and job count as the queue read does (its
// URI and driver, which a poll does not read, are not asked), on the thread's kept connection and
// through the library's: after an answer left unread, beside another question still out, after the
// scheduler was replaced, and anew when the same queue is asked again after it changed.
TEST(PrinterPortSpooler, QuestionSentAheadAnswersAsTheQueueRead)
{
    for (int scheduler = 0; scheduler < 2; ++scheduler) {
        qvrtest::CupsLab lab;
        ASSERT_TRUE(lab.started()) << lab.log();
        ASSERT_TRUE(lab.add("q", "socket://10.0.0.1"));
        ASSERT_TRUE(lab.add("r", "socket://10.0.0.2"));
        ASSERT_TRUE(lab.stop("r"));
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                ASSERT_TRUE(lab.stop("q"));
            }
            {
                const Spooler::PrinterQuery unread(L"q");
            }
            Spooler::PrinterQuery q(L"q");
            Spooler::PrinterQuery r(L"r"); // the kept connection is q's: the library's exchange
            Spooler::Printer queue;
            ASSERT_TRUE(q.Read(queue)) << "scheduler " << scheduler << ", round " << round;
            EXPECT_EQ(queue.name, L"q");
            EXPECT_TRUE(queue.deviceUri.empty() && queue.driverName.empty());
            EXPECT_TRUE(queue.jobsKnown);
            EXPECT_EQ(queue.jobs, 0u);
            EXPECT_EQ((queue.attributes & Spooler::kAttributeWorkOffline) != 0, round == 1)
                << "scheduler " << scheduler << ", round " << round;
            ASSERT_TRUE(r.Read(queue));
            EXPECT_EQ(queue.name, L"r");
            EXPECT_TRUE(queue.deviceUri.empty() && queue.jobsKnown);
            EXPECT_NE(queue.attributes & Spooler::kAttributeWorkOffline, 0u) << "a stopped queue";
            Spooler::PrinterQuery missing(L"missing"); // on the kept connection again
            EXPECT_FALSE(missing.Read(queue));
        }
    }
}
