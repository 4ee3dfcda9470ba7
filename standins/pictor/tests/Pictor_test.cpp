// The stand-in engine over its pipes: whole texts, lasting variables, errors, cancel and exit.
#include "EngineProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using pictor_test::Engine;

TEST(Pictor, VariablesLastErrorsAreReportedAndExitEndsIt)
{
    Engine e;
    e.send("x = 41\n");
    e.send("print('x=' .. (x + 1)) emit('no end')\n");
    ASSERT_TRUE(e.waitFor("x=42\nno end"));
    e.send("error('disk full', 0)\n");
    ASSERT_TRUE(e.waitFor("Error: disk full\n", true));
    e.send("emiterr('plain') print(io == nil and 'no io' or 'io')\n");
    ASSERT_TRUE(e.waitFor("no io\n"));
    ASSERT_TRUE(e.waitFor("plain", true));
    e.send("exit\n");
    EXPECT_EQ(e.process.wait(5000), plat::Process::WaitResult::Exited);
    EXPECT_EQ(e.process.exitCode(), 0);
}

// The input ending at any moment after "exit\n" (the front end closes it) still ends the engine
// cleanly, whatever its reader was doing then.
TEST(Pictor, ExitWithTheInputClosedBehindItEndsCleanly)
{
    for (int gapUs : {0, 50, 100, 200, 300, 500, 800, 1200, 2000}) {
        Engine e;
        e.send("print('up')\n");
        ASSERT_TRUE(e.waitFor("up\n"));
        e.send("exit\n");
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs));
        e.process.stdinPipe().close();
        ASSERT_EQ(e.process.wait(5000), plat::Process::WaitResult::Exited) << gapUs;
        EXPECT_FALSE(e.process.signaled()) << gapUs;
        EXPECT_EQ(e.process.exitCode(), 0) << gapUs;
    }
}

TEST(Pictor, ALargeScriptArrivesWhole)
{
    Engine e;
    std::string script = "t = {}\n";
    while (script.size() < 192 * 1024)
        script += "t[#t + 1] = 'padding padding padding padding padding'\n";
    script += "print('lines=' .. #t)\n";
    e.send(script);
    ASSERT_TRUE(e.waitFor("lines="));
    ASSERT_TRUE(e.waitFor("\n"));
    EXPECT_EQ(e.err, "");
    EXPECT_EQ(e.out.find("lines="), 0u);
}

TEST(Pictor, CancelAbandonsTheRunningTextOnly)
{
    Engine e;
    e.send("print('looping') while true do end\n");
    ASSERT_TRUE(e.waitFor("looping\n"));
    e.send("cancel\n");
    ASSERT_TRUE(e.waitFor("Error: cancelled\n", true));
    e.send("print('pausing') pause(60000)\n");
    ASSERT_TRUE(e.waitFor("pausing\n"));
    e.send("cancel\n");
    ASSERT_TRUE(e.waitFor("Error: cancelled\nError: cancelled\n", true));
    // A cancel while nothing runs changes nothing later.
    e.send("cancel\n");
    e.send("print('after')\n");
    ASSERT_TRUE(e.waitFor("after\n"));
    EXPECT_EQ(e.err, "Error: cancelled\nError: cancelled\n");
}
