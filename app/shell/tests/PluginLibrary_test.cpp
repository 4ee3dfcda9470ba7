#include "uimanager/PluginLibrary.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(PluginLibrary, OnlyAbsolutePathsAndNamesInTheProgramFolder)
{
    const fs::path program = "/opt/qvr/bin";
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"/usr/lib/qvr/QVR.Popups.so", "/usr/lib/qvr/QVR.Popups.so"},
        {L"QVR.Popups.so", "/opt/qvr/bin/QVR.Popups.so"},
        {L"plugins\\QVR.Popups.so", "/opt/qvr/bin/plugins/QVR.Popups.so"},
        {L"plugins/../QVR.Popups.so", "/opt/qvr/bin/QVR.Popups.so"},
        {L"../lib/QVR.Popups.so", ""},
        {L"plugins/../../QVR.Popups.so", ""},
        {L".", ""},
        {L"", ""},
    };
    for (auto [configured, expected] : cases)
        EXPECT_EQ(PluginLibrary::Resolve(configured, program), fs::path(expected)) << fs::path(configured);
    EXPECT_EQ(PluginLibrary::Resolve(L"QVR.Popups.so", fs::path()), fs::path());
}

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
