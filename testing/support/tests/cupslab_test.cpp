// The private scheduler of a test goes with the test process.
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

// The child side: a lab started on the main thread, its address told, then waiting to be killed.
TEST(CupsLabChild, DISABLED_Holder)
{
    ASSERT_EQ(qvrtest::childRole(), "holder");
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    qvrtest::childSay("scheduler at " + lab.address() + " ready");
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

// A test killed as on its time-out leaves no scheduler listening on the address it held.
TEST(CupsLab, TheSchedulerEndsWithAKilledTest)
{
    if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "cupsd or setpriv is not installed";
    EXPECT_EQ(qvrtest::leftoverAfterKill("CupsLabChild.DISABLED_Holder"), "");
}
