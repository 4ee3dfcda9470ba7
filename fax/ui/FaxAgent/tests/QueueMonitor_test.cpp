// The fax queue's monitor at a private scheduler on the fake clock: when it ends with no job, with
// its jobs done, and with a job that stays; which jobs it leaves to others.
#include "CupsJobs.h"
#include "QueueMonitor.h"

#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using faxagent::QueueMonitor;

// A raw job that is no marker; its id.
int Spool(const std::string& name)
{
    return static_cast<int>(faxagent::SpoolMarkerJob(L"fax", name));
}

// A job of another user through lp; its id.
int SpoolAs(const qvrtest::CupsLab& lab, const std::string& user, const fs::path& file)
{
    return lab.lp({"-d", "fax", "-U", user, "-o", "raw", file.string()});
}

// Whether all these jobs have ended at the scheduler (at most 30 s).
bool Ended(std::vector<int> ids)
{
    for (int i = 0; i < 300; ++i) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "fax", 0, CUPS_WHICHJOBS_COMPLETED);
        std::size_t done = 0;
        for (int j = 0; j < n; ++j)
            done += std::count(ids.begin(), ids.end(), jobs[j].id);
        cupsFreeJobs(n, jobs);
        if (done == ids.size())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class QueueMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lab_.started()) << lab_.log();
        ASSERT_TRUE(lab_.add("fax", "socket://127.0.0.1:9"));
        ASSERT_TRUE(monitor_.Subscribe());
    }
    qvrtest::CupsLab lab_{[] {
        qvrtest::CupsLab::Options options;
        options.defaultPpd = FAX_PPD;
        options.faxFilter = FAX_FILTER;
        options.faxBackend = FAX_BACKEND;
        return options;
    }()};
    QueueMonitor monitor_{"fax"};
    std::atomic<bool> cancel_{false};
};

TEST_F(QueueMonitorTest, NothingPrintedEndsAfter150Seconds)
{
    const qvrtest::ScopedFakeClock clock;
    const QueueMonitor::Result r = monitor_.Run(cancel_);
    EXPECT_TRUE(r.subscribed);
    EXPECT_TRUE(r.started.empty());
    EXPECT_GT(r.endMs - r.startMs, 150000u);
    EXPECT_LE(r.endMs - r.startMs, 150000u + 2 * QueueMonitor::kPollMs);
}

TEST_F(QueueMonitorTest, TwoJobsEndFiveSecondsAfterTheSecondCompletes)
{
    const int first = Spool("first");
    const int second = Spool("second");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(Ended({first, second})) << lab_.log();
    const qvrtest::ScopedFakeClock clock;
    const QueueMonitor::Result r = monitor_.Run(cancel_);
    EXPECT_EQ(r.started, (std::vector<int>{first, second}));
    EXPECT_EQ(r.completed, (std::vector<int>{first, second}));
    EXPECT_EQ(r.printed, (std::set<int>{first, second}));
    EXPECT_GT(r.endMs - r.lastDoneMs, 5000u);
    EXPECT_LE(r.endMs - r.lastDoneMs, 5000u + 2 * QueueMonitor::kPollMs);
}

TEST_F(QueueMonitorTest, AStuckJobEnds300SecondsAfterTheLastStart)
{
    ASSERT_TRUE(lab_.stop("fax"));
    const int job = Spool("stays");
    ASSERT_GT(job, 0);
    const qvrtest::ScopedFakeClock clock;
    const QueueMonitor::Result r = monitor_.Run(cancel_);
    EXPECT_EQ(r.started, std::vector<int>{job});
    EXPECT_TRUE(r.completed.empty());
    EXPECT_GT(r.endMs - r.lastStartMs, 300000u);
    EXPECT_LE(r.endMs - r.lastStartMs, 300000u + 2 * QueueMonitor::kPollMs);
}

TEST_F(QueueMonitorTest, MarkersOthersJobsAndJobsDoneBeforeTheyCameDoNotCount)
{
    ASSERT_TRUE(lab_.stop("fax"));
    // A job queued before the subscription and cancelled in the run: seen done, never seen added.
    const int before = Spool("before");
    ASSERT_GT(before, 0);
    ASSERT_TRUE(monitor_.Subscribe());
    const int marker = Spool("__$$#CALDER~Header#$$__");
    ASSERT_GT(marker, 0);
    monitor_.Skip(marker);
    const fs::path file = qvrtest::currentHome().root() / "other.txt";
    std::ofstream(file) << "another user's page\n";
    // Another user's job: a queue that does not verify its users takes a name given.
    ASSERT_TRUE(lab_.lpadmin({"-p", "fax", "-o", "printer-op-policy=open"}));
    ASSERT_GT(SpoolAs(lab_, "somebodyelse", file), 0);
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "fax", before, 0), IPP_STATUS_OK);
    const qvrtest::ScopedFakeClock clock;
    const QueueMonitor::Result r = monitor_.Run(cancel_);
    EXPECT_TRUE(r.started.empty()) << r.started.front();
    EXPECT_TRUE(r.completed.empty());
    EXPECT_GT(r.endMs - r.startMs, 150000u);
}

} // namespace
