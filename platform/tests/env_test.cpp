#include "plat/env.h"

#include "plat/folders.h"

#include "envguard.h"
#include "plat/path.h"

#include <gtest/gtest.h>

using plattest::EnvGuard;

TEST(Env, ExpandsKnownNamesAndKeepsTheRest)
{
    EnvGuard a("QVR_ENV_TEST_A", "alpha");
    EnvGuard upper("QVR_ENV_TEST_UP", "upper");
    EnvGuard unknown("QVR_ENV_TEST_NONE", nullptr);
    struct Case {
        const wchar_t* text;
        const wchar_t* expanded;
    } cases[] = {
        {L"plain", L"plain"},
        {L"%QVR_ENV_TEST_A%\\x", L"alpha\\x"},
        {L"<%QVR_ENV_TEST_A%%QVR_ENV_TEST_A%>", L"<alphaalpha>"},
        {L"%qvr_env_test_up%", L"upper"}, // looked up again in upper case
        {L"%QVR_ENV_TEST_NONE%\\x", L"%QVR_ENV_TEST_NONE%\\x"},
        {L"100%", L"100%"},
        {L"%%QVR_ENV_TEST_A%", L"%alpha"}, // an empty name stays, the next % starts a reference
        {L"%QVR_ENV_TEST_NONE%QVR_ENV_TEST_A%", L"%QVR_ENV_TEST_NONEalpha"},
        {L"a%QVR_ENV_TEST_A", L"a%QVR_ENV_TEST_A"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::expandEnvironment(c.text), c.expanded) << c.text;
}

TEST(Env, AppDataFallsBackToTheUserDataFolderAndResultsAreCut)
{
    {
        EnvGuard unset("APPDATA", nullptr);
        EXPECT_EQ(plat::expandEnvironment(L"%AppData%\\Logs"), plat::toWide(plat::userDataDir()) + L"\\Logs");
    }
    EnvGuard set("APPDATA", "/somewhere");
    EXPECT_EQ(plat::expandEnvironment(L"%APPDATA%\\Logs"), L"/somewhere\\Logs");
    EXPECT_EQ(plat::expandEnvironment(L"%APPDATA%\\Logs", 5), L"/some");
    EXPECT_EQ(plat::expandEnvironment(L"abc", 0), L"");
}
