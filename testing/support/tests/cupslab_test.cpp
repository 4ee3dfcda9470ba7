// The private scheduler of a test goes with the test process; its fax filter runs wherever the
// build lies.
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// The scheduler runs the fax filter as its own user, who cannot enter a build in a private folder
// (a clone in a folder made by mktemp -d): the filter still finds the libraries it links.
TEST(CupsLab, TheFaxFilterRunsFromABuildInAPrivateFolder)
{
    if (!fs::exists("/usr/sbin/cupsd"))
        GTEST_SKIP() << "cupsd is not installed";
    qvrtest::CupsLab::Options o;
    o.defaultPpd = FAX_PPD;
    o.faxFilter = PRIVATE_FILTER;
    qvrtest::CupsLab lab(o);
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("fax", "socket://127.0.0.1:9")) << lab.log();
    const fs::path text = qvrtest::currentHome().tmp() / "page.txt";
    std::ofstream(text) << "one page\n";
    const auto lp = qvrtest::runChild("/usr/bin/lp", {"-h", lab.server(), "-d", "fax", text.string()}, {}, 20000);
    ASSERT_TRUE(lp.ok()) << lp.describe();
    int active = 1;
    for (int i = 0; i < 300 && active > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cups_job_t* jobs = nullptr;
        active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "fax", 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(active, jobs);
    }
    const auto done = lab.jobs("fax");
    ASSERT_EQ(done.size(), 1u) << lab.log();
    EXPECT_EQ(done[0].bytes, "the filter's own library was loaded") << lab.log();
}
