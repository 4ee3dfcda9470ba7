#include "uimanager/PluginLibrary.h"

#include <gtest/gtest.h>

TEST(PluginLibrary, LoadsLooksUpAndFrees)
{
    PluginLibrary lib;
    EXPECT_FALSE(lib.Load("/nonexistent/QVR.Missing.so"));
    ASSERT_TRUE(lib.Load(QVR_TEST_PLUGIN_NOINIT));
    EXPECT_EQ(lib.Symbol("InitLib"), nullptr);
    EXPECT_NE(lib.Symbol("UnInitLib"), nullptr);
    lib.Free();
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.Symbol("UnInitLib"), nullptr);
}
