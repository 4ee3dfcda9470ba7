// Completion, progress and error lines of the engine's calls.
#include "StepReport.h"

#include <chrono>
#include <cstdio>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pictor {
namespace {

// Waits until the reader of standard error has taken all of it off the pipe, at most two
// seconds; a stream that is not a pipe is not waited for.
void awaitErrorsTaken()
{
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode))
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int unread = 0;
    while (::ioctl(STDERR_FILENO, FIONREAD, &unread) == 0 && unread > 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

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

// One error line on standard error, flushed. The completion line that follows is written only once
// the reader has taken the error off the pipe (two seconds at most) and a moment later, so a reader
// of both channels has the error text when it sees the step end, however late its error thread runs.
void reportError(const char* text)
{
    std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    awaitErrorsTaken();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Reports the step and hands back the count of results.
int finishStep(lua_State*, const char* name, Step result, int results)
{
    reportStep(name, result);
    return results;
}

} // namespace pictor
