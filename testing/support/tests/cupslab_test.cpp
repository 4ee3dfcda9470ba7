// The private scheduler of a test goes with the test process.
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/loopback.h"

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
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("CupsLabChild.DISABLED_Holder", {{qvrtest::kChildRoleVar, "holder"}}));
    ASSERT_TRUE(child.waitForOutput(" ready", 60000)) << child.kill().describe();
    const std::string out = child.output();
    const std::size_t at = out.find("scheduler at 127.0.0.");
    ASSERT_NE(at, std::string::npos) << out;
    const int octet = std::stoi(out.substr(at + 21));
    EXPECT_TRUE(qvrtest::loopbackInUse(octet)) << "the scheduler listens";
    child.kill();
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
        gone = !qvrtest::loopbackInUse(octet);
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "a scheduler still listens on 127.0.0." << octet;
}
