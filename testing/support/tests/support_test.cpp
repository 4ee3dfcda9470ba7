#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST(TempHome, PointsUserFoldersIntoItsRoot)
{
    auto& home = qvrtest::currentHome();
    EXPECT_EQ(std::getenv("XDG_DATA_HOME"), home.dataHome().string());
    EXPECT_EQ(std::getenv("QVR_MACHINE_DATA_DIR"), home.machineData().string());
    std::string outer = std::getenv("QVR_OBJECT_NAMESPACE");
    {
        qvrtest::TempHome inner;
        EXPECT_NE(std::getenv("QVR_OBJECT_NAMESPACE"), outer);
        EXPECT_TRUE(std::filesystem::exists(inner.configHome()));
    }
    EXPECT_EQ(std::getenv("QVR_OBJECT_NAMESPACE"), outer);
}

TEST(Loopback, TwoReservationsDiffer)
{
    qvrtest::LoopbackAddress a, b;
    EXPECT_NE(a.ip(), b.ip());
    EXPECT_GT(qvrtest::freePort(a.ip()), 0);
}

TEST(FakeClock, SleepsMoveTimeAtOnce)
{
    qvrtest::ScopedFakeClock fake(5000);
    plat::sleepMs(45000);
    EXPECT_EQ(plat::tickMs(), 50000u);
    EXPECT_EQ(fake->sleeps(), std::vector<std::uint64_t>{45000});
}
