// A running stand-in engine with its three streams piped, for the engine's tests.
#pragma once

#include "plat/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

namespace pictor_test {

// A running engine with its three streams piped.
struct Engine {
    plat::Process process;
    std::string out, err;

    explicit Engine(const std::map<std::string, std::string>& env = {})
    {
        plat::ProcessOptions options;
        options.pipeStdin = options.pipeStdout = options.pipeStderr = true;
        options.environment = env;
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
    bool waitFor(const std::string& needle, bool onError = false, int seconds = 5)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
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

} // namespace pictor_test
