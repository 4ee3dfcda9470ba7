// Starting other programs, waiting for them with a time-out and reading their exit code; and the
// splitting and quoting of command lines written the way the suite writes them:
//   - spaces and tabs separate arguments outside double quotes;
//   - double quotes group, and "" inside quotes is one literal quote;
//   - 2n backslashes before a quote give n backslashes (the quote groups), 2n+1 give n and a
//     literal quote; backslashes anywhere else are plain characters.
#pragma once

#include "plat/pipe.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace plat {

// Splits a command line into its arguments (the program is the first).
std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine);
std::vector<std::string> splitCommandLine(std::string_view commandLine);
// Quotes one argument so that splitCommandLine gives it back unchanged.
std::wstring quoteArgument(std::wstring_view argument);
std::string quoteArgument(std::string_view argument);
// Joins arguments into a command line, each quoted as needed.
std::wstring joinCommandLine(const std::vector<std::wstring>& arguments);
std::string joinCommandLine(const std::vector<std::string>& arguments);

// How a program is started.
struct ProcessOptions {
    // The working folder of the new program; empty for the caller's.
    std::filesystem::path workingDir;
    // The first argument the program is shown in place of its path; empty for the path.
    std::string argv0;
    // Variables added to (or replacing in) the caller's environment.
    std::map<std::string, std::string> environment;
    // Files that standard input, output and error are read from or written to (output files are
    // created or truncated, with mode 0600); empty to share the caller's.
    std::filesystem::path stdinFile;
    std::filesystem::path stdoutFile;
    std::filesystem::path stderrFile;
    // Connect standard input, output or error to a pipe instead (stdinPipe() and the others give
    // this side's end); a pipe wins over a file.
    bool pipeStdin = false;
    bool pipeStdout = false;
    bool pipeStderr = false;
    // The program leads a process group of its own (its pid is the group's id); what it starts
    // stays in that group unless it leaves it.
    bool ownProcessGroup = false;
};

// One started program. Destroying the object neither waits for nor stops the program; it is
// reaped in the background once it ends, so it leaves no zombie.
class Process {
public:
    // Waits without limit.
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

    enum class WaitResult { Exited, TimedOut, Failed };

    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `program` (searched on PATH when it holds no '/') with the given arguments (not
    // counting the program itself). Returns false, with error() set to the errno value, when it
    // cannot be started. A Process that still holds a program cannot start another.
    bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const ProcessOptions& options = {});
    // Starts a program from a command line (first argument the program); wide text is UTF-8 to
    // the program.
    bool startCommandLine(std::wstring_view commandLine, const ProcessOptions& options = {});
    bool startCommandLine(std::string_view commandLine, const ProcessOptions& options = {});

    // Waits for the program to end, at most `timeoutMs` milliseconds.
    WaitResult wait(std::uint32_t timeoutMs = kInfinite);
    // Whether the program was started and has not yet been seen to end (does not block).
    bool running();
    // The exit code once it ended: its exit status, or 128 + the signal that ended it; -1 before.
    int exitCode() const { return exitCode_; }
    // Whether it was ended by a signal.
    bool signaled() const { return signaled_; }
    // The process id; 0 when nothing was started.
    pid_t pid() const { return pid_; }
    // The errno value of the last failed call.
    int error() const { return error_; }
    // Ends the program at once (SIGKILL to its own pid only). False if it already ended.
    bool kill();

    // This side's ends of the pipes asked for in ProcessOptions: the program's standard input
    // (written here), output and error (read here). Closed ends when none was asked for.
    Pipe& stdinPipe() { return stdin_; }
    Pipe& stdoutPipe() { return stdout_; }
    Pipe& stderrPipe() { return stderr_; }

private:
    // Records the wait status of the reaped program.
    void reaped(int status);
    void release();

    pid_t pid_ = 0;
    int pidfd_ = -1;
    bool ended_ = false;
    bool signaled_ = false;
    int exitCode_ = -1;
    int error_ = 0;
    Pipe stdin_;
    Pipe stdout_;
    Pipe stderr_;
};

// Another program's process, followed from now on by a descriptor of its own: whether it still
// runs, never mistaken for a later process that took its id (without the kernel's process
// descriptors, by its id). Copies follow the same process.
class FollowedProcess {
public:
    FollowedProcess() = default;
    // Follows the process of that id, which runs now.
    explicit FollowedProcess(pid_t pid);
    // Whether it has not ended; false for none.
    bool running() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    std::shared_ptr<const int> fd_;
};

// This process's id.
DWORD currentProcessId();
// Whether a process of that id is running: it exists, of any user, and has not ended (a process that
// ended but was not yet reaped by its parent counts as ended). False for 0.
bool processIsRunning(DWORD pid);

} // namespace plat
