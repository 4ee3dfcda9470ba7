// The main page's build state shared by the user-interface thread and the prefetch worker.
#include "PCScanPageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

TEST(PCScanPageCache, OneBuildForTwoRequestsAndTheWaitsEnd)
{
    // Two requests at "not built": the worker builds, the other waits and uses its page.
    PCScanPageCache cache(5s);
    std::atomic<int> builds{0};
    std::atomic<bool> release{false};
    std::thread worker([&] {
        ASSERT_EQ(cache.Acquire(), PCScanPageCache::Build);
        ++builds;
        while (!release)
            std::this_thread::sleep_for(1ms);
        cache.Finish(true);
    });
    while (cache.Current() != PCScanPageCache::Building)
        std::this_thread::sleep_for(1ms);
    std::thread releaser([&] {
        std::this_thread::sleep_for(30ms);
        release = true;
    });
    EXPECT_EQ(cache.Acquire(), PCScanPageCache::UseReady);
    worker.join();
    releaser.join();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(cache.Acquire(), PCScanPageCache::UseReady) << "later requests answer at once";
}

TEST(PCScanPageCache, WaitRunsThePumpUntilTheBuildThatNeedsItEnds)
{
    // The build asks the waiting thread for something (a message box on the GUI thread): only the
    // pump lets it finish.
    std::atomic<bool> asked{false}, answered{false};
    PCScanPageCache cache(5s, [&] {
        if (asked)
            answered = true;
    });
    ASSERT_EQ(cache.Acquire(), PCScanPageCache::Build);
    std::thread build([&] {
        asked = true;
        while (!answered)
            std::this_thread::sleep_for(1ms);
        cache.Finish(true);
    });
    EXPECT_EQ(cache.Acquire(), PCScanPageCache::UseReady);
    build.join();
}

TEST(PCScanPageCache, FailedInvalidatedAndStuckBuilds)
{
    PCScanPageCache cache(50ms);
    // A failed build is retried by the next request.
    ASSERT_EQ(cache.Acquire(), PCScanPageCache::Build);
    cache.Finish(false);
    EXPECT_EQ(cache.Current(), PCScanPageCache::Failed);
    ASSERT_EQ(cache.Acquire(), PCScanPageCache::Build);
    // Invalidated while it was built: its page does not count.
    cache.Invalidate();
    cache.Finish(true);
    EXPECT_EQ(cache.Current(), PCScanPageCache::NotBuilt);
    ASSERT_EQ(cache.Acquire(), PCScanPageCache::Build);
    cache.Finish(true);
    cache.Invalidate();
    EXPECT_EQ(cache.Current(), PCScanPageCache::NotBuilt);
    // A build that never ends: the wait ends at its bound.
    ASSERT_EQ(cache.Acquire(), PCScanPageCache::Build);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(cache.Acquire(), PCScanPageCache::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // A save makes the page current.
    cache.MarkReady();
    EXPECT_EQ(cache.Acquire(), PCScanPageCache::UseReady);
}
