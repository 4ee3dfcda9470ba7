#include "LoggerTestSupport.h"

#include "common/FunctionTrace.h"
#include "common/PerfTrace.h"
#include "qvrtest/fakeclock.h"

using namespace loggertest;

TEST_F(LoggerFixture, TraceWithoutLoggerOrComponentCallsNothing)
{
    useRecorder();
    {
        FunctionTrace a(nullptr, &g_logCompUi, L"A::a");
        a.Log(L"x");
        FunctionTrace b(SingletonLogger::Instance(), nullptr, L"B::b");
        b.LogReturnValue(L"1");
    }
    EXPECT_TRUE(calls().empty());
}

TEST(PerfTrace, HoldsTheStartTickWhileOpen)
{
    qvrtest::ScopedFakeClock clock(5000);
    PerfTrace t("src/device.cpp", 42);
    EXPECT_EQ(t.Line(), 42);
    EXPECT_EQ(t.File(), L"src/device.cpp");
    EXPECT_EQ(t.TickCount(), 5000u);
}
