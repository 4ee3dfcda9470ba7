#include "plat/clock.h"
#include "plat/types.h"

#include "qvrtest/fakeclock.h"

#include "envguard.h"

#include <ctime>
#include <gtest/gtest.h>
#include <vector>

TEST(Types, ResultCodes)
{
    EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(RPC_E_WRONG_THREAD), 0x8001010Eu);
    EXPECT_EQ(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_NOT_FOUND)), 0x80070490u);
    EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
}

TEST(Clock, RealClockMovesForward)
{
    auto a = plat::tickMs();
    plat::sleepMs(5);
    EXPECT_GE(plat::tickMs(), a + 5);
}

TEST(Clock, ClockInForceFollowsSetClockAndAShareOutlivesIt)
{
    plat::Clock* real = plat::currentClock().get();
    ASSERT_NE(real, nullptr);
    auto fake = std::make_shared<qvrtest::FakeClock>(42);
    std::weak_ptr<qvrtest::FakeClock> gone = fake;
    EXPECT_EQ(plat::setClock(fake), nullptr);
    std::shared_ptr<plat::Clock> held = plat::currentClock();
    EXPECT_EQ(held.get(), fake.get());
    EXPECT_EQ(plat::tickMs(), 42u);
    fake.reset();
    // Restoring the real clock hands back the override, and a share taken before keeps it alive.
    EXPECT_NE(plat::setClock(nullptr), nullptr);
    EXPECT_EQ(plat::currentClock().get(), real);
    EXPECT_EQ(&plat::clock(), real);
    EXPECT_FALSE(gone.expired());
    EXPECT_EQ(held->nowMs(), 42u);
    held.reset();
    EXPECT_TRUE(gone.expired());
}

TEST(Clock, LocalTimeFollowsTheTimeZoneAndTheClockInForce)
{
    struct Case {
        const char* tz;
        std::int64_t wallMs;
        plat::LocalTime expected;
    } cases[] = {
        {"UTC0", 1362527940123, {2013, 3, 5, 23, 59, 0, 123}},
        {"CET-1", 1362527940123, {2013, 3, 6, 0, 59, 0, 123}}, // the next day, an hour east
        {"EST5", 1362527940123, {2013, 3, 5, 18, 59, 0, 123}},
        {"UTC0", 951782400999, {2000, 2, 29, 0, 0, 0, 999}},
    };
    for (const auto& c : cases) {
        plattest::EnvGuard tz("TZ", c.tz);
        tzset();
        const plat::LocalTime t = plat::localTime(c.wallMs);
        const auto& e = c.expected;
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millis}),
                  std::vector<int>({e.year, e.month, e.day, e.hour, e.minute, e.second, e.millis}))
            << c.tz << " " << c.wallMs;
    }
    {
        plattest::EnvGuard tz("TZ", "UTC0");
        tzset();
        qvrtest::ScopedFakeClock fake; // its wall clock starts at 2023-11-14 22:30:00 UTC
        fake->advance(61'250);
        const plat::LocalTime t = plat::localNow();
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millis}),
                  std::vector<int>({2023, 11, 14, 22, 31, 1, 250}));
    }
    tzset();
}
