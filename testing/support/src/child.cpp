#include "qvrtest/child.h"

#include "plat/folders.h"
#include "plat/pipe.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace qvrtest {
namespace {

namespace fs = std::filesystem;

// The variables of a temporary home that a child takes over from its parent.
constexpr const char* kHomeVars[] = {
    "HOME",   "XDG_DATA_HOME",        "XDG_CONFIG_HOME",        "XDG_RUNTIME_DIR",
    "TMPDIR", "QVR_MACHINE_DATA_DIR", "QVR_MACHINE_CONFIG_DIR", "QVR_OBJECT_NAMESPACE",
};
constexpr const char* kParentPrefix = "QVR_PARENT_HOME_";
constexpr const char* kSelfChildVar = "QVR_CHILD_OF_TEST";

// The whole content of a file; empty if it cannot be read.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder the capture files go in: the test's temporary home, else the temporary folder.
fs::path captureDir()
{
    try {
        return currentHome().tmp();
    } catch (const std::logic_error&) {
        return plat::tempDir();
    }
}

} // namespace

std::string ChildResult::describe() const
{
    std::ostringstream s;
    if (!started)
        s << "child not started (errno " << startError << ")";
    else if (timedOut)
        s << "child timed out and was killed";
    else if (!testRan)
        s << "child did not run its test case (name wrong, or skipped for its role)";
    else
        s << "child exit code " << exitCode << (signaled ? " (signal)" : "");
    s << "\n--- stdout ---\n" << out << "\n--- stderr ---\n" << err;
    return s.str();
}

Child::Child()
{
    static std::atomic<int> serial{0};
    const std::string stem = "child-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const fs::path dir = captureDir();
    outFile_ = dir / (stem + ".out");
    errFile_ = dir / (stem + ".err");
}

Child::~Child()
{
    if (started_ && process_.running()) {
        process_.kill();
        process_.wait(plat::Process::kInfinite);
    }
    std::error_code ec;
    fs::remove(outFile_, ec);
    fs::remove(errFile_, ec);
}

bool Child::start(const fs::path& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env)
{
    plat::ProcessOptions opts;
    opts.environment = env;
    opts.stdoutFile = outFile_;
    opts.stderrFile = errFile_;
    started_ = process_.start(program, args, opts);
    startError_ = started_ ? 0 : process_.error();
    return started_;
}

bool Child::startSelf(const std::string& testName, const std::map<std::string, std::string>& env)
{
    selfTest_ = testName;
    std::map<std::string, std::string> all = env;
    all.emplace(kChildRoleVar, "child");
    all[kSelfChildVar] = "1";
    for (const char* var : kHomeVars)
        if (const char* v = std::getenv(var))
            all[std::string(kParentPrefix) + var] = v;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        startError_ = ec.value();
        return false;
    }
    return start(self, {"--gtest_filter=" + testName, "--gtest_also_run_disabled_tests", "--gtest_color=no"},
                 all);
}

std::string Child::output() const
{
    return readFile(outFile_);
}

bool Child::waitForOutput(std::string_view text, std::uint32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const bool alive = started_ && process_.running();
        if (output().find(text) != std::string::npos)
            return true;
        if (!alive || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

ChildResult Child::finish(std::uint32_t timeoutMs)
{
    if (!started_)
        return collect(false);
    if (process_.wait(timeoutMs) == plat::Process::WaitResult::TimedOut) {
        process_.kill();
        process_.wait(plat::Process::kInfinite);
        return collect(true);
    }
    return collect(false);
}

ChildResult Child::kill()
{
    if (started_ && process_.running()) {
        process_.kill();
        process_.wait(plat::Process::kInfinite);
    }
    return collect(false);
}

ChildResult Child::collect(bool timedOut)
{
    ChildResult r;
    r.started = started_;
    r.startError = startError_;
    r.timedOut = timedOut;
    r.signaled = process_.signaled();
    r.exitCode = process_.exitCode();
    r.out = readFile(outFile_);
    r.err = readFile(errFile_);
    if (!selfTest_.empty())
        r.testRan = r.out.find("[ RUN      ] " + selfTest_) != std::string::npos &&
                    r.out.find("[  SKIPPED ] " + selfTest_) == std::string::npos;
    return r;
}

ChildResult runChild(const fs::path& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, std::uint32_t timeoutMs)
{
    Child c;
    c.start(program, args, env);
    return c.finish(timeoutMs);
}

ChildResult runSelf(const std::string& testName, const std::map<std::string, std::string>& env,
                    std::uint32_t timeoutMs)
{
    Child c;
    c.startSelf(testName, env);
    return c.finish(timeoutMs);
}

void useParentHome()
{
    if (!std::getenv(kSelfChildVar))
        return;
    for (const char* var : kHomeVars)
        if (const char* v = std::getenv((std::string(kParentPrefix) + var).c_str()))
            setenv(var, v, 1);
}

std::string childRole()
{
    const char* role = std::getenv(kChildRoleVar);
    if (!role)
        return {};
    useParentHome();
    return role;
}

void childSay(std::string_view line)
{
    std::string text(line);
    text += '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
}

std::string leftoverAfterKill(const std::string& testName)
{
    Child child;
    if (!child.startSelf(testName, {{kChildRoleVar, "holder"}}))
        return "the child did not start";
    if (!child.waitForOutput(" ready", 60000))
        return "the child did not get ready: " + child.kill().describe();
    const std::string out = child.output();
    const std::size_t at = out.find("at 127.0.0.");
    if (at == std::string::npos)
        return "no address in: " + out;
    const int octet = std::stoi(out.substr(at + 11));
    const std::string ip = "127.0.0." + std::to_string(octet);
    if (!loopbackInUse(octet))
        return "nothing listens on " + ip + " while the child runs";
    child.kill();
    for (int i = 0; i < 1000; ++i) {
        if (!loopbackInUse(octet))
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "something still listens on " + ip + " after the child was killed";
}

bool processEnded(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return true;
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
           stat[close + 2] == 'X';
}

bool waitForPipe(std::wstring_view pipeName, long pid, std::uint32_t timeoutMs)
{
    const fs::path socket = plat::namedPipeSocket(pipeName);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const bool ended = processEnded(pid);
        std::error_code ec;
        if (!socket.empty() && fs::exists(socket, ec))
            return true;
        if (ended || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

std::vector<pid_t> descendants(pid_t pid)
{
    std::vector<pid_t> out;
    std::set<pid_t> seen{pid};
    std::vector<pid_t> todo{pid};
    while (!todo.empty()) {
        const pid_t parent = todo.back();
        todo.pop_back();
        std::error_code ec;
        for (const fs::directory_entry& task :
             fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", ec)) {
            std::ifstream in(task.path() / "children");
            for (pid_t child = 0; in >> child;)
                if (seen.insert(child).second) {
                    out.push_back(child);
                    todo.push_back(child);
                }
        }
    }
    return out;
}

namespace {

// The watcher: waits for the end of its standard input, then ends the group $1, asked first and
// forced a second later, and removes the folder $2 when one is given.
constexpr const char* kGroupWatcher =
    "while read -r _; do :; done\n"
    "if kill -TERM -\"$1\" 2>/dev/null; then\n"
    "  i=0\n"
    "  while [ $i -lt 20 ] && kill -0 -\"$1\" 2>/dev/null; do sleep 0.05; i=$((i + 1)); done\n"
    "  kill -KILL -\"$1\" 2>/dev/null\n"
    "fi\n"
    "[ -z \"$2\" ] || rm -rf -- \"$2\"\n"
    "exit 0\n";

} // namespace

GroupWatch::~GroupWatch()
{
    release();
}

bool GroupWatch::watch(pid_t group, const fs::path& folder)
{
    if (group <= 1 || watcher_.running())
        return false;
    plat::ProcessOptions o;
    // Its own group, so that what ends the owner's group leaves it to do its work.
    o.ownProcessGroup = true;
    o.pipeStdin = true;
    o.stdoutFile = "/dev/null";
    o.stderrFile = "/dev/null";
    return watcher_.start("/bin/sh",
                          {"-c", kGroupWatcher, "groupwatch", std::to_string(group), folder.string()}, o);
}

void GroupWatch::release()
{
    if (watcher_.running()) {
        watcher_.kill();
        watcher_.wait(plat::Process::kInfinite);
    }
}

} // namespace qvrtest
