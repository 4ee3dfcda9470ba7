#include "plat/clock.h"
#include "plat/types.h"

#include <gtest/gtest.h>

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
