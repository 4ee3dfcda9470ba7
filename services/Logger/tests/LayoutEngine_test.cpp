#include "LayoutEngine.h"

#include "qvrtest/fakeclock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

loggersys::LocalTime g_time;
loggersys::LocalTime fixedTime()
{
    return g_time;
}
unsigned long fixedThread()
{
    return 1234;
}

LayoutEngine engineAt(int y, int mo, int d, int h, int mi, int s, int ms)
{
    g_time = loggersys::LocalTime{y, mo, d, h, mi, s, ms};
    LayoutEngine e;
    e.SetTimeSource(&fixedTime);
    e.SetThreadSource(&fixedThread);
    e.SetComponent(L"qvr.devio");
    e.SetLevelText(L"API");
    return e;
}

} // namespace

TEST(LayoutEngine, DefaultLayoutGivesTheDocumentedLine)
{
    LayoutEngine e = engineAt(2013, 3, 5, 14, 7, 9, 42);
    EXPECT_EQ(e.Format(L"^[DDMMYYYY]^ :: ^[TIME12]^ ::: ^[MSG]^ ", L"Started"),
              L"TID: 1234 05-03-2013 :: 02:07:09 PM ::: Started ");
    e.SetDateSeparator(L"/");
    e.SetTimeSeparator(L".");
    EXPECT_EQ(e.Format(L"^[DDMMYYYY]^ :: ^[TIME12]^ ::: ^[MSG]^ ", L"Started"),
              L"TID: 1234 05/03/2013 :: 02.07.09 PM ::: Started ");
}

TEST(LayoutEngine, MacroTable)
{
    struct Case {
        const wchar_t* layout;
        const wchar_t* expected;
    } cases[] = {
        {L"^[MMDDYYYY]^", L"03-05-2013"},
        {L"^[YYYYMMDD]^", L"2013-03-05"},
        {L"^[TIME12M]^", L"02:07:09:042 PM"},
        {L"^[TIME24M]^", L"14:07:09:042"},
        {L"^[comp]^|^[Level]^|^[msg]^|^[APPNAME]^", L"qvr.devio|API|hello|QVR"},
        {L"a ^[HOST]^ b", L"a ^[HOST]^ b"},
        {L"^[]^", L"^[]^"},
        {L"x ^[MSG", L"x ^[MSG"},
        {L"x ]^ y", L"x ]^ y"},
        {L"", L""},
        {L"^[MSG]^^[MSG]^", L"hellohello"},
    };
    for (const Case& c : cases) {
        LayoutEngine e = engineAt(2013, 3, 5, 14, 7, 9, 42);
        EXPECT_EQ(e.Format(c.layout, L"hello"), std::wstring(L"TID: 1234 ") + c.expected) << c.layout;
    }
}

TEST(LayoutEngine, TwelveHourClockAtMidnightAndNoon)
{
    EXPECT_EQ(engineAt(2013, 3, 5, 0, 0, 1, 0).Format(L"^[TIME12]^", L""), L"TID: 1234 00:00:01 AM");
    EXPECT_EQ(engineAt(2013, 3, 5, 12, 30, 0, 0).Format(L"^[TIME12]^", L""), L"TID: 1234 12:30:00 PM");
    EXPECT_EQ(engineAt(2013, 3, 5, 23, 59, 59, 0).Format(L"^[TIME12]^", L""), L"TID: 1234 11:59:59 PM");
}

TEST(LayoutEngine, LongSeparatorsAreCutAtNineteenCharacters)
{
    LayoutEngine e = engineAt(2013, 3, 5, 14, 7, 9, 42);
    e.SetDateSeparator(L"<-------->");
    EXPECT_EQ(e.Format(L"^[DDMMYYYY]^", L""), L"TID: 1234 05<-------->03<----");
}

TEST(LayoutEngine, LevelTexts)
{
    EXPECT_EQ(LayoutEngine::LevelText(0), L"CRITICAL");
    EXPECT_EQ(LayoutEngine::LevelText(3), L"API");
    EXPECT_EQ(LayoutEngine::LevelText(4), L"INFO");
    EXPECT_EQ(LayoutEngine::LevelText(7), L"");
    EXPECT_EQ(LayoutEngine::LevelText(-1), L"");
}

TEST(LayoutEngine, AnotherLayoutOnTheSameEngineIsReadAfresh)
{
    LayoutEngine e = engineAt(2013, 3, 5, 14, 7, 9, 42);
    EXPECT_EQ(e.Format(L"^[MSG]^ ^[LEVEL]^", L"a"), L"TID: 1234 a API");
    EXPECT_EQ(e.Format(L"^[YYYYMMDD]^|^[x]^", L"b"), L"TID: 1234 2013-03-05|^[x]^");
    EXPECT_EQ(e.Format(L"^[MSG]^ ^[LEVEL]^", L"c"), L"TID: 1234 c API");
    EXPECT_EQ(engineAt(987, 1, 2, 3, 4, 5, 6).Format(L"^[YYYYMMDD]^ ^[TIME12M]^", L""),
              L"TID: 1234 0987-01-02 03:04:05:006 AM");
    e.SetThreadSource([]() -> unsigned long { return 0; });
    EXPECT_EQ(e.Format(L"", L""), L"TID: 0 ");
    e.SetThreadSource([]() -> unsigned long { return 4294967295ul; });
    EXPECT_EQ(e.Format(L"", L""), L"TID: 4294967295 ");
}

TEST(LayoutEngine, LocalClockFollowsTheClockInForceToTheMillisecond)
{
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    {
        qvrtest::ScopedFakeClock clock; // its wall clock starts at 2023-11-14 22:30:00 UTC
        LayoutEngine e;
        e.SetThreadSource(&fixedThread);
        const std::wstring layout = L"^[DDMMYYYY]^ ^[TIME24M]^";
        EXPECT_EQ(e.Format(layout, L""), L"TID: 1234 14-11-2023 22:30:00:000");
        clock->advance(999);
        EXPECT_EQ(e.Format(layout, L""), L"TID: 1234 14-11-2023 22:30:00:999");
        clock->advance(1);
        EXPECT_EQ(e.Format(layout, L""), L"TID: 1234 14-11-2023 22:30:01:000");
        clock->advance(2 * 3600 * 1000 + 250);
        EXPECT_EQ(e.Format(layout, L""), L"TID: 1234 15-11-2023 00:30:01:250");
    }
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
