// Running a child process from a test: any program, or the test program itself re-run for one
// test case in a "child role". Each run has a time-out; a child that overruns it is killed (by its
// own pid) and reported as timed out. Standard output and error are captured.
//
// Child cases in the test program itself:
//
//   // The child side: named DISABLED_ so the normal run leaves it out (runSelf runs it anyway).
//   TEST(NamedMutexChild, DISABLED_Holder)
//   {
//       ASSERT_EQ(qvrtest::childRole(), "holder");
//       ... take a named mutex: the same namespace and folders as the parent ...
//       qvrtest::childSay("holding");          // the parent can wait for this line
//       _exit(0);                              // ends without releasing
//   }
//
//   // The parent side.
//   TEST(NamedMutex, AbandonedByDeadHolder)
//   {
//       auto r = qvrtest::runSelf("NamedMutexChild.DISABLED_Holder", {{"QVR_CHILD_ROLE", "holder"}}, 10000);
//       ASSERT_TRUE(r.ok()) << r.describe();
//       ...
//   }
//
// For a child that must run while the parent acts, use qvrtest::Child: start it, wait for a line
// it prints with waitForOutput(), act, then finish() (or kill()).
//
// A child case may also be an ordinary test that starts with QVRTEST_CHILD_ONLY("role"); it is
// then skipped in the normal run.
//
// While it runs, the child sees the parent's temporary home (the user and machine folders, the
// runtime folder and the named-object namespace) as soon as it calls childRole() or
// useParentHome(), so files and named objects are shared between the two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plat/process.h"

namespace qvrtest {

// The environment variable that carries a child's role.
inline constexpr const char* kChildRoleVar = "QVR_CHILD_ROLE";

// What became of a child.
struct ChildResult {
    bool started = false;  // false: it could not be started at all (see startError)
    int startError = 0;    // errno of a failed start
    bool timedOut = false; // it overran the time-out and was killed
    bool signaled = false; // ended by a signal (including the kill after a time-out)
    int exitCode = -1;     // exit status, or 128 + signal
    bool testRan = true;   // runSelf only: the named test case was found and run
    std::string out;       // captured standard output
    std::string err;       // captured standard error

    // Started, ran its test case (runSelf), finished in time with exit code 0.
    bool ok() const { return started && testRan && !timedOut && exitCode == 0; }
    // A short account for failure messages, with the captured output.
    std::string describe() const;
};

// One child process with captured output.
class Child {
public:
    Child();
    ~Child(); // kills a child that still runs, and reaps it
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts `program` (searched on PATH without a '/') with arguments and extra environment.
    bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {});
    // Starts this test program again for the single test case `testName` ("Suite.Case"),
    // with the parent's home passed on and the extra environment (a role in QVR_CHILD_ROLE;
    // "child" when none is given).
    bool startSelf(const std::string& testName, const std::map<std::string, std::string>& env = {});

    // Waits until the child's standard output holds `text`; false on time-out or if the child
    // ended without printing it.
    bool waitForOutput(std::string_view text, std::uint32_t timeoutMs);
    // Waits for the child to end, killing it if it overruns `timeoutMs`; collects the result.
    ChildResult finish(std::uint32_t timeoutMs);
    // Kills the child (by its pid) and collects the result.
    ChildResult kill();

    pid_t pid() const { return process_.pid(); }
    // The standard output captured so far.
    std::string output() const;

private:
    ChildResult collect(bool timedOut);

    plat::Process process_;
    std::filesystem::path outFile_;
    std::filesystem::path errFile_;
    std::string selfTest_;
    int startError_ = 0;
    bool started_ = false;
};

// Runs a program to its end (or the time-out) and returns what became of it.
ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {}, std::uint32_t timeoutMs = 30000);
// Runs one test case of this test program as a child (see above) and returns what became of it.
ChildResult runSelf(const std::string& testName, const std::map<std::string, std::string>& env = {},
                    std::uint32_t timeoutMs = 30000);

// In a child, its role (QVR_CHILD_ROLE); empty in a normal run. In a child it also calls
// useParentHome().
std::string childRole();
// In a child started by runSelf/startSelf, points the home folders, runtime folder and named-
// object namespace back at the parent's; does nothing elsewhere.
void useParentHome();
// Writes one line to standard output at once (unbuffered), for the parent's waitForOutput().
void childSay(std::string_view line);

// Runs the child test case `testName` in the role "holder", which says "at 127.0.0.N ready" once
// what it started listens there and then waits; checks that the address is in use, kills the
// child by its pid as a time-out would, and waits up to ten seconds for the address to come free.
// Empty when it did, else what went wrong.
std::string leftoverAfterKill(const std::string& testName);

// Whether the process has ended: gone, or a zombie waiting to be reaped (what the tests' buses
// start is left to the test process, which reaps it only when the buses end).
bool processEnded(long pid);

// Waits until the named pipe's socket ("\\.\pipe\<name>", plat::namedPipeSocket) exists, as a
// service the test started makes it; false once `timeoutMs` passed or that process (`pid`) ended.
bool waitForPipe(std::wstring_view pipeName, long pid, std::uint32_t timeoutMs = 30000);

// The processes a process started and those they started in turn, read from /proc (children of
// every thread, zombies included); the process itself is not among them.
std::vector<pid_t> descendants(pid_t pid);

// Ends a process group (by its id) once this process has ended without ending it: killed (by a
// test's time-out too), crashed or left through _exit. A watcher leading a group of its own reads a
// pipe whose other end only this process holds; at its end of file it sends the group SIGTERM and,
// to what is left of it a second later, SIGKILL; then it removes the folder it was given, where
// what the group used is left. An owner that ends the group itself releases the watch afterwards,
// which kills the watcher by its pid.
class GroupWatch {
public:
    GroupWatch() = default;
    ~GroupWatch(); // release()
    GroupWatch(GroupWatch&&) noexcept = default;
    GroupWatch& operator=(GroupWatch&&) = delete;
    GroupWatch(const GroupWatch&) = delete;
    GroupWatch& operator=(const GroupWatch&) = delete;

    // Starts watching the group, and `folder` (none when empty) to remove after it; false when the
    // watcher could not be started (or one runs).
    bool watch(pid_t group, const std::filesystem::path& folder = {});
    // Stops the watcher (SIGKILL to its pid) and reaps it; nothing when none runs.
    void release();

private:
    plat::Process watcher_;
};

} // namespace qvrtest

// Skips the current test unless it runs as a child in the given role.
#define QVRTEST_CHILD_ONLY(role)                                                                             \
    do {                                                                                                     \
        if (::qvrtest::childRole() != (role))                                                                \
            GTEST_SKIP() << "runs only as a child in role " << (role);                                       \
    } while (0)
