#include <faxcommon/JobStatus.h>

#include <gtest/gtest.h>

TEST(JobStatus, ClassesOfTheServersStates)
{
    struct Case {
        std::uint32_t state, expected;
    };
    // Stopped is final even when marked to be tried again; checking is not, a retry is neither.
    for (const Case c : {Case{27, 1}, Case{0x11B, 1}, Case{0x119, 0x100}, Case{0x117, 0x100}, Case{23, 0},
                         Case{24, 1}, Case{0, 1}, Case{0x1FF, 0x100}, Case{0x217, 0}})
        EXPECT_EQ(faxutil::ClassifyJobStatus(c.state), c.expected) << std::hex << c.state;
}
