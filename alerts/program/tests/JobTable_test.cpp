#include "alertcore/JobTable.h"

#include <gtest/gtest.h>

using Alert::_tabJOB;
using Alert::JobTable;

TEST(AlertJobTable, UsbEntriesAndActiveStates)
{
    std::string bytes;
    for (int i = 1; i <= 17; ++i)
        bytes += std::string{static_cast<char>(i), 0x01, 0, 0, static_cast<char>(i == 2 ? 0 : i % 10)};
    std::vector<_tabJOB> jobs = JobTable::ReadUsb(bytes);
    ASSERT_EQ(jobs.size(), 13u); // 15 entries at most, states 0 (entries 2 and 10) skipped
    EXPECT_EQ(jobs[0].jobId, 0x101u);
    EXPECT_EQ(jobs[0].status, 1);
    EXPECT_FALSE(JobTable::NoActiveJob(jobs));
    struct Case {
        std::uint8_t state;
        bool none;
    } cases[] = {{1, false}, {5, false}, {8, false}, {2, true}, {3, true}, {9, true}};
    for (const Case& c : cases) {
        _tabJOB job;
        job.jobId = 1;
        job.status = c.state;
        EXPECT_EQ(JobTable::NoActiveJob({job}), c.none) << int(c.state);
    }
    EXPECT_TRUE(JobTable::NoActiveJob({}));
}
