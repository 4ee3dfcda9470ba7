// The job-event subscription against a private scheduler: events of a new job, none after them, a
// scheduler gone.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "qvrtest/cupslab.h"
#include "statusmon/SpoolerWatch.h"

namespace {

// Polls until an event shows or two seconds pass (the scheduler records events as it goes).
SpoolerWatch::Check pollFor(SpoolerWatch& watch)
{
    SpoolerWatch::Check check = SpoolerWatch::Check::None;
    for (int i = 0; i < 40 && check == SpoolerWatch::Check::None; ++i) {
        check = watch.Poll();
        if (check == SpoolerWatch::Check::None)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check;
}

} // namespace

TEST(SpoolerWatch, JobEventsThenNoneThenTheSchedulerGone)
{
    auto cups = std::make_unique<qvrtest::CupsLab>();
    ASSERT_TRUE(cups->started()) << cups->log();
    ASSERT_TRUE(cups->add("watched", "socket://127.0.0.1:9"));
    SpoolerWatch watch;
    ASSERT_TRUE(watch.Subscribe()) << cupsLastErrorString();
    EXPECT_EQ(watch.Poll(), SpoolerWatch::Check::None);

    cups_option_t* hold = nullptr;
    const int n = cupsAddOption("job-hold-until", "indefinite", 0, &hold);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, "watched", "doc", n, hold);
    cupsFreeOptions(n, hold);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    EXPECT_EQ(pollFor(watch), SpoolerWatch::Check::Changed);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (watch.Poll() == SpoolerWatch::Check::Changed) {
    }
    EXPECT_EQ(watch.Poll(), SpoolerWatch::Check::None) << "events already seen are not seen again";
    EXPECT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "watched", job, 1), IPP_STATUS_OK);
    EXPECT_EQ(pollFor(watch), SpoolerWatch::Check::Changed);

    // A second subscription, cancelled, is lost to its polls; the first is not.
    SpoolerWatch other;
    ASSERT_TRUE(other.Subscribe());
    other.Cancel();
    EXPECT_FALSE(other.Subscribed());
    EXPECT_EQ(other.Poll(), SpoolerWatch::Check::Lost);
    EXPECT_NE(watch.Poll(), SpoolerWatch::Check::Lost);

    cups.reset();
    EXPECT_EQ(watch.Poll(), SpoolerWatch::Check::Lost);
    EXPECT_FALSE(watch.Subscribed());
    EXPECT_FALSE(watch.Subscribe());
}
