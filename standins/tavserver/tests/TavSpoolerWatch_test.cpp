// The spooler tasks' watch against a private scheduler: subscribed only while a spooler task runs,
// a queue added, modified and deleted handed on as the flags 0x1, 0x2 and 0x4 with its name, a job
// added and ended as 0x100 and 0x400.
#include "tavserver/TavSpoolerWatch.h"

#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"

#include <cups/cups.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

// The changes handed on, from the watch's thread.
class Changes {
public:
    void add(const std::vector<TavSpoolerChange>& changes)
    {
        std::lock_guard<std::mutex> l(lock_);
        for (const TavSpoolerChange& c : changes)
            seen_.push_back(std::to_string(c.flag) + ":" + std::string(c.printer.begin(), c.printer.end()));
        changed_.notify_all();
    }
    // The changes once one with the text shows, waiting at most five seconds; then none are kept.
    std::vector<std::string> waitFor(const std::string& text)
    {
        std::unique_lock<std::mutex> l(lock_);
        changed_.wait_for(l, std::chrono::seconds(5),
                          [&] { return std::find(seen_.begin(), seen_.end(), text) != seen_.end(); });
        std::vector<std::string> out;
        out.swap(seen_);
        return out;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
};

// Waits at most five seconds for the watch to hold a subscription, or to hold none.
bool waitWatching(const TavSpoolerWatch& watch, bool watching)
{
    for (int i = 0; i < 250 && watch.Watching() != watching; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return watch.Watching() == watching;
}

} // namespace

TEST(TavSpoolerWatch, WatchesOnlyWhileWantedAndHandsOnEachChangeAsItsFlag)
{
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    std::atomic<bool> wanted{false};
    Changes changes;
    TavSpoolerWatch watch([&] { return wanted.load(); }, [&](const auto& c) { changes.add(c); }, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(watch.Watching()) << "no spooler task, no subscription";

    wanted = true;
    ASSERT_TRUE(waitWatching(watch, true)) << cups.log();
    ASSERT_TRUE(cups.add("q1", "socket://127.0.0.1:9"));
    EXPECT_EQ(changes.waitFor("1:q1"), std::vector<std::string>{"1:q1"});
    ASSERT_TRUE(cups.lpadmin({"-p", "q1", "-v", "socket://127.0.0.2:9"}));
    EXPECT_EQ(changes.waitFor("2:q1"), std::vector<std::string>{"2:q1"});
    ASSERT_TRUE(cups.remove("q1"));
    EXPECT_EQ(changes.waitFor("4:q1"), std::vector<std::string>{"4:q1"});

    // Unwanted, the subscription goes; what changes meanwhile is not handed on later.
    wanted = false;
    ASSERT_TRUE(waitWatching(watch, false));
    ASSERT_TRUE(cups.add("q2", "socket://127.0.0.1:9"));
    wanted = true;
    ASSERT_TRUE(waitWatching(watch, true));
    ASSERT_TRUE(cups.remove("q2"));
    EXPECT_EQ(changes.waitFor("4:q2"), std::vector<std::string>{"4:q2"});
    EXPECT_EQ(TavSpoolerWatch::FlagOf("printer-state-changed"), 0u);
}

TEST(TavSpoolerWatch, AJobAddedAndEndedAtAQueueIsHandedOnWithItsJobFlags)
{
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("q3", "socket://127.0.0.1:9"));
    ASSERT_TRUE(cups.stop("q3"));
    Changes changes;
    TavSpoolerWatch watch([] { return true; }, [&](const auto& c) { changes.add(c); }, 50);
    ASSERT_TRUE(waitWatching(watch, true)) << cups.log();
    const std::filesystem::path file = qvrtest::currentHome().tmp() / "job.txt";
    std::ofstream(file) << "a page\n";
    const int job = cupsPrintFile("q3", file.c_str(), "held", 0, nullptr);
    ASSERT_GT(job, 0) << cupsLastErrorString();
    std::vector<std::string> seen = changes.waitFor("256:q3");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "256:q3"), seen.end());
    ASSERT_EQ(cupsCancelJob("q3", job), 1) << cupsLastErrorString();
    seen = changes.waitFor("1024:q3");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "1024:q3"), seen.end());
}
