#include "qvrtest/child.h"

#include "plat/folders.h"
#include "qvrtest/home.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

// Child cases: left out of the normal run, started by the parents below.

TEST(ChildSupportChild, DISABLED_Writer)
{
    ASSERT_EQ(qvrtest::childRole(), "writer");
    // The parent's folders and namespace, not the child's own fresh home.
    std::ofstream(plat::userDataDir() / "from-child.txt")
        << std::getenv("QVR_OBJECT_NAMESPACE") << "|" << std::getenv("EXTRA");
    std::cout << "child stdout" << std::endl;
    std::cerr << "child stderr" << std::endl;
}

TEST(ChildSupportChild, DISABLED_Waiter)
{
    ASSERT_EQ(qvrtest::childRole(), "waiter");
    qvrtest::childSay("ready");
    const fs::path go = plat::tempDir() / "go";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(go) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::exit(fs::exists(go) ? 5 : 6);
}

TEST(ChildSupportChild, DISABLED_Fails)
{
    ADD_FAILURE() << "failing on purpose";
}

TEST(ChildSupport, OnlyAsChild)
{
    QVRTEST_CHILD_ONLY("only");
    qvrtest::childSay("ran as child");
}

TEST(ChildSupport, RunsAProgramAndCapturesItsOutput)
{
    auto r = qvrtest::runChild("sh", {"-c", "echo out; echo err >&2; exit 4"});
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_FALSE(r.ok());

    auto missing = qvrtest::runChild("/no/such/program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.startError, 0);
}

TEST(ChildSupport, KillsAChildThatOverruns)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto r = qvrtest::runChild("sleep", {"30"}, {}, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(r.signaled);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.describe().find("timed out"), std::string::npos);
}

TEST(ChildSupport, SelfChildSharesTheParentsHome)
{
    EXPECT_EQ(qvrtest::childRole(), ""); // not a child here
    auto r = qvrtest::runSelf("ChildSupportChild.DISABLED_Writer",
                              {{"QVR_CHILD_ROLE", "writer"}, {"EXTRA", "x"}}, 60000);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_NE(r.out.find("child stdout"), std::string::npos);
    EXPECT_NE(r.err.find("child stderr"), std::string::npos);
    std::ifstream in(qvrtest::currentHome().dataHome() / "from-child.txt");
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, std::string(std::getenv("QVR_OBJECT_NAMESPACE")) + "|x");
}

TEST(ChildSupport, ParentActsWhileChildRuns)
{
    qvrtest::Child child;
    ASSERT_TRUE(child.startSelf("ChildSupportChild.DISABLED_Waiter", {{"QVR_CHILD_ROLE", "waiter"}}));
    ASSERT_TRUE(child.waitForOutput("ready", 60000)) << child.output();
    std::ofstream(qvrtest::currentHome().tmp() / "go") << "go";
    auto r = child.finish(60000);
    EXPECT_EQ(r.exitCode, 5) << r.describe();
}

TEST(ChildSupport, FailuresOfTheChildCaseShow)
{
    auto failed = qvrtest::runSelf("ChildSupportChild.DISABLED_Fails", {}, 60000);
    EXPECT_TRUE(failed.testRan);
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_FALSE(failed.ok());
    // A misspelt case runs nothing, which is not success.
    auto misspelt = qvrtest::runSelf("ChildSupportChild.NoSuchCase", {}, 60000);
    EXPECT_EQ(misspelt.exitCode, 0);
    EXPECT_FALSE(misspelt.testRan);
    EXPECT_FALSE(misspelt.ok());
    // A role-only case runs in its role and is skipped in another.
    EXPECT_TRUE(qvrtest::runSelf("ChildSupport.OnlyAsChild", {{"QVR_CHILD_ROLE", "only"}}, 60000).ok());
    EXPECT_FALSE(qvrtest::runSelf("ChildSupport.OnlyAsChild", {{"QVR_CHILD_ROLE", "other"}}, 60000).ok());
}
