#include "alertcore/JobTable.h"

#include <gtest/gtest.h>

using Alert::_tabJOB;
using Alert::JobTable;

namespace {

// One 29-byte network record.
std::string record(const std::string& host, const std::string& job, const std::string& state)
{
    std::string r = host;
    r.resize(15, ' ');
    return r + job + state;
}

} // namespace

TEST(AlertJobTable, NetworkRecordsOfThisComputerOnly)
{
    std::string bytes = record("10.0.0.12", "0000000007", "0005") + record("10.0.0.1", "0000000042", "0001") +
                        record(std::string("10.0.0.1\0\0", 10), "0000000043", "0008") +
                        record("110.0.0.1", "0000000044", "0001") + record("10.0.0.1", "00000000x5", "0001") +
                        "10.0.0.1 short";
    std::vector<_tabJOB> jobs = JobTable::ReadNetwork(bytes, {"10.0.0.1"});
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].jobNumber, 42u);
    EXPECT_EQ(jobs[0].state, 1u);
    EXPECT_EQ(jobs[1].jobNumber, 43u);
    EXPECT_EQ(jobs[1].state, 8u);
    EXPECT_TRUE(JobTable::ReadNetwork(bytes, {}).empty());
    EXPECT_EQ(JobTable::ReadNetwork(bytes, {"10.0.0.12"}).size(), 1u);
}

TEST(AlertJobTable, UsbEntriesAndActiveStates)
{
    std::string bytes;
    for (int i = 1; i <= 17; ++i)
        bytes += std::string{static_cast<char>(i), 0x01, 0, 0, static_cast<char>(i == 2 ? 0 : i % 10)};
    std::vector<_tabJOB> jobs = JobTable::ReadUsb(bytes);
    ASSERT_EQ(jobs.size(), 13u); // 15 entries at most, states 0 (entries 2 and 10) skipped
    EXPECT_EQ(jobs[0].jobNumber, 0x101u);
    EXPECT_EQ(jobs[0].state, 1u);
    EXPECT_FALSE(JobTable::NoActiveJob(jobs));
    struct Case {
        std::uint32_t state;
        bool none;
    } cases[] = {{1, false}, {5, false}, {8, false}, {2, true}, {3, true}, {9, true}};
    for (const Case& c : cases)
        EXPECT_EQ(JobTable::NoActiveJob({{1, c.state}}), c.none) << c.state;
    EXPECT_TRUE(JobTable::NoActiveJob({}));
}
