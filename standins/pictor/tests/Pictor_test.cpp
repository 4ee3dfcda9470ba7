// The stand-in engine over its pipes: whole texts, lasting variables, errors, cancel and exit.
#include "plat/process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// A running engine with its three streams piped.
struct Engine {
    plat::Process process;
    std::string out, err;

    Engine()
    {
        plat::ProcessOptions options;
        options.pipeStdin = options.pipeStdout = options.pipeStderr = true;
        EXPECT_TRUE(process.start(QVR_PICTOR, {}, options)) << process.error();
    }
    ~Engine()
    {
        if (process.running())
            process.kill();
        process.wait(5000);
    }
    void send(const std::string& text) { ASSERT_TRUE(process.stdinPipe().write(text)); }
    // Reads both streams until `needle` is in the text of `stream`, at most five seconds.
    bool waitFor(const std::string& needle, bool onError = false)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string& text = onError ? err : out;
        while (text.find(needle) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            drain(process.stdoutPipe(), out);
            drain(process.stderrPipe(), err);
        }
        return true;
    }
    static void drain(plat::Pipe& pipe, std::string& into)
    {
        char buf[4096];
        if (pipe.waitReadable(10) && pipe.available() > 0)
            if (ssize_t n = pipe.read(buf, sizeof buf); n > 0)
                into.append(buf, static_cast<std::size_t>(n));
    }
};

} // namespace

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
