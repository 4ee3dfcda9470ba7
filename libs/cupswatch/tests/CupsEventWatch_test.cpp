// The event watch against a private scheduler: a queue added, modified and deleted, each event once
// with its queue's name; a job event only under a job watch; a scheduler gone.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "cupswatch/CupsEventWatch.h"
#include "qvrtest/cupslab.h"

namespace {

using Events = std::vector<CupsEventWatch::Event>;

// The events of polls until one of `name` shows or two seconds pass (the scheduler records events as
// it goes).
Events pollUntil(CupsEventWatch& watch, const std::string& name)
{
    Events events;
    for (int i = 0; i < 40; ++i) {
        EXPECT_NE(watch.Poll(&events), CupsEventWatch::Check::Lost);
        for (const CupsEventWatch::Event& e : events)
            if (e.name == name)
                return events;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return events;
}

// The names and queues of events, "name:queue" each.
std::vector<std::string> describe(const Events& events)
{
    std::vector<std::string> out;
    for (const CupsEventWatch::Event& e : events)
        out.push_back(e.name + ":" + e.printer);
    return out;
}

} // namespace

TEST(CupsEventWatch, QueueAddedModifiedDeletedEachOnceAndTheSchedulerGone)
{
    auto cups = std::make_unique<qvrtest::CupsLab>();
    ASSERT_TRUE(cups->started()) << cups->log();
    CupsEventWatch printers(CupsEventWatch::PrinterEvents());
    CupsEventWatch jobs(CupsEventWatch::JobEvents());
    ASSERT_TRUE(printers.Subscribe()) << cupsLastErrorString();
    ASSERT_TRUE(jobs.Subscribe()) << cupsLastErrorString();
    EXPECT_EQ(printers.Poll(), CupsEventWatch::Check::None);

    ASSERT_TRUE(cups->add("watched", "socket://127.0.0.1:9"));
    Events seen = pollUntil(printers, "printer-added");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(describe(seen).front(), "printer-added:watched");
    EXPECT_GT(seen.front().sequence, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (printers.Poll() == CupsEventWatch::Check::Changed) {
    }
    EXPECT_EQ(printers.Poll(), CupsEventWatch::Check::None) << "events already seen are not seen again";

    ASSERT_TRUE(cups->lpadmin({"-p", "watched", "-v", "socket://127.0.0.2:9"}));
    seen = pollUntil(printers, "printer-modified");
    EXPECT_EQ(describe(seen), std::vector<std::string>{"printer-modified:watched"});
    ASSERT_TRUE(cups->remove("watched"));
    seen = pollUntil(printers, "printer-deleted");
    EXPECT_EQ(describe(seen), std::vector<std::string>{"printer-deleted:watched"});

    // Queues changing are no job event; a job is one, with its number.
    Events jobEvents;
    EXPECT_EQ(jobs.Poll(&jobEvents), CupsEventWatch::Check::None);
    ASSERT_TRUE(cups->add("jobs", "socket://127.0.0.1:9"));
    cups_option_t* hold = nullptr;
    const int n = cupsAddOption("job-hold-until", "indefinite", 0, &hold);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, "jobs", "doc", n, hold);
    cupsFreeOptions(n, hold);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    jobEvents = pollUntil(jobs, "job-created");
    ASSERT_FALSE(jobEvents.empty());
    EXPECT_EQ(jobEvents.front().job, job);
    EXPECT_EQ(jobEvents.front().printer, "jobs");
    // With its owner and state; its format once its document came.
    EXPECT_EQ(jobEvents.front().user, cupsUser());
    EXPECT_EQ(jobEvents.front().state, IPP_JSTATE_HELD);
    EXPECT_EQ(jobEvents.front().format, "");
    ASSERT_EQ(cupsStartDocument(CUPS_HTTP_DEFAULT, "jobs", job, "doc", "application/vnd.cups-raw", 1),
              HTTP_STATUS_CONTINUE);
    cupsWriteRequestData(CUPS_HTTP_DEFAULT, "x", 1);
    ASSERT_EQ(cupsFinishDocument(CUPS_HTTP_DEFAULT, "jobs"), IPP_STATUS_OK) << cupsLastErrorString();
    ipp_t* release = ippNewRequest(IPP_OP_RELEASE_JOB);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", job);
    ippAddString(release, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(release, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, release, "/jobs"));
    std::string format;
    for (int i = 0; i < 40 && format.empty(); ++i) {
        Events more;
        jobs.Poll(&more);
        for (const CupsEventWatch::Event& e : more)
            if (e.job == job && !e.format.empty())
                format = e.format;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(format, "application/vnd.cups-raw");

    cups.reset();
    EXPECT_EQ(printers.Poll(), CupsEventWatch::Check::Lost);
    EXPECT_FALSE(printers.Subscribed());
    EXPECT_FALSE(printers.Subscribe());
}
