// Completion, progress and error lines of the engine's calls.
#include "StepReport.h"

#include <cstdio>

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

// One error line on standard error, flushed.
void reportError(const char* text)
{
    std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
}

// Reports the step and hands back the count of results.
int finishStep(lua_State*, const char* name, Step result, int results)
{
    reportStep(name, result);
    return results;
}

} // namespace pictor
