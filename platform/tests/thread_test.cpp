#include "plat/thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

TEST(Thread, IdsAreTheKernelsAndDifferBetweenThreads)
{
    const DWORD mine = plat::currentThreadId();
    EXPECT_EQ(mine, plat::currentThreadId());
    EXPECT_EQ(mine, static_cast<DWORD>(getpid())); // the test body runs on the main thread
    DWORD other = 0;
    std::thread([&] { other = plat::currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}
