#include "plat/process.h"

#include "plat/text.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace plat {
namespace {

// Whether a character separates arguments outside quotes.
template <typename Ch> bool isBlank(Ch c)
{
    return c == Ch(' ') || c == Ch('\t');
}

// Splits a command line by the rules the header gives.
template <typename Ch> std::vector<std::basic_string<Ch>> split(std::basic_string_view<Ch> line)
{
    std::vector<std::basic_string<Ch>> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::basic_string<Ch> arg;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(line[i]))) {
            if (line[i] == Ch('\\')) {
                std::size_t slashes = 0;
                while (i < n && line[i] == Ch('\\')) {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == Ch('"')) {
                    arg.append(slashes / 2, Ch('\\'));
                    if (slashes % 2) {
                        arg += Ch('"');
                        ++i;
                    }
                    // An even count leaves the quote for the next round to group with.
                } else {
                    arg.append(slashes, Ch('\\'));
                }
            } else if (line[i] == Ch('"')) {
                if (quoted && i + 1 < n && line[i + 1] == Ch('"')) {
                    arg += Ch('"'); // "" inside quotes
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

// Quotes one argument so that split() gives it back.
template <typename Ch> std::basic_string<Ch> quote(std::basic_string_view<Ch> arg)
{
    bool needs = arg.empty();
    for (Ch c : arg)
        if (isBlank(c) || c == Ch('"') || c == Ch('\n') || c == Ch('\v') || c == Ch('\r'))
            needs = true;
    if (!needs)
        return std::basic_string<Ch>(arg);
    std::basic_string<Ch> out(1, Ch('"'));
    std::size_t slashes = 0;
    for (Ch c : arg) {
        if (c == Ch('\\')) {
            ++slashes;
            continue;
        }
        if (c == Ch('"')) {
            out.append(2 * slashes + 1, Ch('\\'));
        } else {
            out.append(slashes, Ch('\\'));
        }
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, Ch('\\')); // doubled so the closing quote stays a quote
    out += Ch('"');
    return out;
}

// Joins quoted arguments with single spaces.
template <typename Ch> std::basic_string<Ch> join(const std::vector<std::basic_string<Ch>>& args)
{
    std::basic_string<Ch> out;
    for (const auto& a : args) {
        if (!out.empty())
            out += Ch(' ');
        out += quote(std::basic_string_view<Ch>(a));
    }
    return out;
}

// Opens a descriptor that becomes readable when the process ends; -1 where the kernel has none.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

// Reaps a program that is still running when its Process goes away.
void reapInBackground(pid_t pid)
{
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Frees the spawn attributes and file actions on every path out of start().
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

} // namespace

std::vector<std::wstring> splitCommandLine(std::wstring_view commandLine)
{
    return split(commandLine);
}

std::vector<std::string> splitCommandLine(std::string_view commandLine)
{
    return split(commandLine);
}

std::wstring quoteArgument(std::wstring_view argument)
{
    return quote(argument);
}

std::string quoteArgument(std::string_view argument)
{
    return quote(argument);
}

std::wstring joinCommandLine(const std::vector<std::wstring>& arguments)
{
    return join(arguments);
}

std::string joinCommandLine(const std::vector<std::string>& arguments)
{
    return join(arguments);
}

Process::~Process()
{
    release();
}

Process::Process(Process&& other) noexcept
{
    *this = std::move(other);
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        release();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        ended_ = other.ended_;
        signaled_ = other.signaled_;
        exitCode_ = other.exitCode_;
        error_ = other.error_;
        stdin_ = std::move(other.stdin_);
        stdout_ = std::move(other.stdout_);
        stderr_ = std::move(other.stderr_);
        other.pid_ = 0;
        other.pidfd_ = -1;
        other.ended_ = false;
        other.exitCode_ = -1;
    }
    return *this;
}

void Process::release()
{
    if (pid_ > 0 && !ended_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0)
            reapInBackground(pid_);
    }
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
    pid_ = 0;
    ended_ = false;
}

bool Process::start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const ProcessOptions& options)
{
    if (pid_ > 0 && !ended_ && running()) {
        error_ = EBUSY;
        return false;
    }
    if (program.empty()) {
        error_ = EINVAL;
        return false;
    }
    release();
    signaled_ = false;
    exitCode_ = -1;

    std::vector<std::string> argStore;
    argStore.reserve(arguments.size() + 1);
    argStore.push_back(program.string());
    argStore.insert(argStore.end(), arguments.begin(), arguments.end());
    std::string shownName = options.argv0.empty() ? argStore[0] : options.argv0;
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv[0] = shownName.data();
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string key(entry.substr(0, entry.find('=')));
        if (!options.environment.count(key))
            envStore.emplace_back(entry);
    }
    for (const auto& [k, v] : options.environment)
        envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The program's ends of the pipes asked for; this side's ends are kept once it started.
    Pipe childEnds[3], ownEnds[3];
    const bool piped[3] = {options.pipeStdin, options.pipeStdout, options.pipeStderr};
    for (int i = 0; i < 3; ++i)
        if (piped[i] &&
            !(i == 0 ? Pipe::create(childEnds[0], ownEnds[0]) : Pipe::create(ownEnds[i], childEnds[i]))) {
            error_ = errno;
            return false;
        }

    SpawnSetup setup;
    if (!options.workingDir.empty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDir.c_str());
    if (!options.stdinFile.empty() && !piped[0])
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, options.stdinFile.c_str(), O_RDONLY,
                                         0);
    const int outFlags = O_WRONLY | O_CREAT | O_TRUNC;
    if (!options.stdoutFile.empty() && !piped[1])
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, options.stdoutFile.c_str(), outFlags,
                                         0600);
    if (!options.stderrFile.empty() && !piped[2]) {
        if (options.stderrFile == options.stdoutFile)
            posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, options.stderrFile.c_str(),
                                             outFlags, 0600);
    }
    for (int i = 0; i < 3; ++i)
        if (piped[i])
            posix_spawn_file_actions_adddup2(&setup.actions, childEnds[i].fd(), i);
    // Only standard input, output and error reach the program: a descriptor some library left
    // inheritable (a listening socket without close-on-exec) would otherwise stay open in it and
    // hold the caller's port for as long as the program lives.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    // A fresh signal state: nothing blocked, and what the caller ignores (SIGPIPE, ...) back to
    // the default.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        posix_spawnattr_setpgroup(&setup.attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attr, flags);

    pid_t pid = 0;
    const int rc =
        ::posix_spawnp(&pid, argStore[0].c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc != 0) {
        error_ = rc;
        return false;
    }
    pid_ = pid;
    pidfd_ = openPidFd(pid);
    stdin_ = std::move(ownEnds[0]);
    stdout_ = std::move(ownEnds[1]);
    stderr_ = std::move(ownEnds[2]);
    ended_ = false;
    error_ = 0;
    return true;
}

bool Process::startCommandLine(std::wstring_view commandLine, const ProcessOptions& options)
{
    return startCommandLine(std::string_view(toUtf8(commandLine)), options);
}

bool Process::startCommandLine(std::string_view commandLine, const ProcessOptions& options)
{
    std::vector<std::string> args = splitCommandLine(commandLine);
    if (args.empty() || args[0].empty()) {
        error_ = EINVAL;
        return false;
    }
    const std::filesystem::path program = args[0];
    args.erase(args.begin());
    return start(program, args, options);
}

void Process::reaped(int status)
{
    ended_ = true;
    if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        signaled_ = true;
        exitCode_ = 128 + WTERMSIG(status);
    }
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
}

bool Process::running()
{
    if (pid_ <= 0 || ended_)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reaped(status);
        return false;
    }
    if (r < 0 && errno == ECHILD) { // reaped elsewhere (SIGCHLD ignored): the code is lost
        error_ = ECHILD;
        ended_ = true;
        return false;
    }
    return true;
}

Process::WaitResult Process::wait(std::uint32_t timeoutMs)
{
    if (pid_ <= 0) {
        error_ = ECHILD;
        return WaitResult::Failed;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (ended_)
            return WaitResult::Exited;
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped(status);
            return WaitResult::Exited;
        }
        if (r < 0 && errno != EINTR) {
            error_ = errno;
            if (errno == ECHILD)
                ended_ = true; // reaped elsewhere: the code is lost
            return WaitResult::Failed;
        }
        int sliceMs = -1;
        if (timeoutMs != kInfinite) {
            const auto rest = deadline - Clock::now();
            if (rest <= Clock::duration::zero())
                return WaitResult::TimedOut;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(rest).count();
            sliceMs = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            ::poll(&p, 1, sliceMs);
        } else {
            const int step = sliceMs < 0 ? 10 : std::min(sliceMs, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
        }
    }
}

bool Process::kill()
{
    // The pid is ours until it is reaped, so it cannot name another process here.
    if (pid_ <= 0 || ended_ || !running()) {
        error_ = ESRCH;
        return false;
    }
    if (::kill(pid_, SIGKILL) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

DWORD currentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

// Signal 0 tells whether the id exists; the state in /proc tells a zombie from a running process.
bool processIsRunning(DWORD pid)
{
    if (pid == 0 || pid > static_cast<DWORD>(INT_MAX))
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true; // it exists, though its state cannot be read
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ||
           (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

FollowedProcess::FollowedProcess(pid_t pid) : pid_(pid)
{
    const int fd = pid > 0 ? openPidFd(pid) : -1;
    if (fd >= 0)
        fd_ = std::shared_ptr<const int>(new int(fd), [](const int* f) {
            ::close(*f);
            delete f;
        });
}

bool FollowedProcess::running() const
{
    if (pid_ <= 0)
        return false;
    if (!fd_)
        return processIsRunning(static_cast<DWORD>(pid_));
    // The descriptor becomes readable once the process ended.
    pollfd p{*fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

} // namespace plat
