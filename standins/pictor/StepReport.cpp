// Completion, progress and error lines of the engine's calls.
#include "StepReport.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace pictor {

// One completion line, flushed.
void reportStep(const char* name, Step result)
{
    const char* word = result == Step::ok ? "OK" : result == Step::fail ? "FAIL" : "FALSE";
    std::printf("%s:%s\n", name, word);
    std::fflush(stdout);
}

// One progress line, flushed.
void reportProgress(const char* name, int percent)
{
    std::printf("%s:%%%d\n", name, percent);
    std::fflush(stdout);
}

// One error line on standard error, flushed; the completion line that follows waits a moment, so
// a reader of both channels has the error text when it sees the step end.
void reportError(const char* text)
{
    std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Reports the step and hands back the count of results.
int finishStep(lua_State*, const char* name, Step result, int results)
{
    reportStep(name, result);
    return results;
}

} // namespace pictor
