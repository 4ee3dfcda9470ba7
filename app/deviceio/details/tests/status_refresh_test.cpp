// The status re-read of the detail screens: the page's ask never runs the read itself, a later ask
// takes the read's end once, and a run that still reads is waited for as its owner goes.
#include "details/StatusRefresh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using QVR::DetailInfo::StatusRefresh;

namespace {

// Asks until the ask gives an end, at most 10 s.
std::wstring endOf(StatusRefresh& refresh)
{
    for (int i = 0; i < 1000; ++i) {
        if (!refresh.Running())
            return refresh.Ask([] { return false; });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return L"still reading";
}

} // namespace

TEST(StatusRefresh, AsksStartOneReadOffTheCallersThreadAndTakeItsEndOnce)
{
    StatusRefresh refresh;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> reads{0};
    std::thread::id reader;
    auto read = [&] {
        ++reads;
        reader = std::this_thread::get_id();
        released.wait();
        return true;
    };
    // The read waits on the device; the asks do not.
    EXPECT_EQ(refresh.Ask(read), L"");
    EXPECT_TRUE(refresh.Running());
    EXPECT_EQ(refresh.Ask(read), L"");
    release.set_value();
    EXPECT_EQ(endOf(refresh), L"true");
    EXPECT_EQ(reads.load(), 1);
    EXPECT_NE(reader, std::this_thread::get_id());
    // Told once: the next ask starts another read, which writes nothing.
    EXPECT_EQ(refresh.Ask([] { return false; }), L"");
    EXPECT_EQ(endOf(refresh), L"false");
}

TEST(StatusRefresh, ARunStillReadingIsWaitedForAsItsOwnerGoes)
{
    std::atomic<bool> ended{false};
    {
        StatusRefresh refresh;
        EXPECT_EQ(refresh.Ask([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ended = true;
            return true;
        }),
                  L"");
    }
    EXPECT_TRUE(ended.load());
}
