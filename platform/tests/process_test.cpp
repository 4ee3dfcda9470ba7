#include "plat/process.h"

#include "qvrtest/home.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The whole content of a file.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(CommandLine, SplitsAsWritten)
{
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"   \t ", {}},
        {"a b c", {"a", "b", "c"}},
        {"  a\t b  ", {"a", "b"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"(\"a\")", {R"("a")"}},
        {R"(a\\\\"b c")", {R"(a\\b c)"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"(C:\Program Files\x)", {R"(C:\Program)", R"(Files\x)"}},
        {R"("C:\Program Files\x" /s)", {R"(C:\Program Files\x)", "/s"}},
        {R"("say ""hi""")", {R"(say "hi")"}},
        {R"(dir\\ next)", {R"(dir\\)", "next"}},
        {R"("unterminated  arg)", {"unterminated  arg"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::splitCommandLine(std::string_view(c.line)), c.args) << c.line;
    EXPECT_EQ(plat::splitCommandLine(std::wstring_view(L"\"caf\u00e9 \u65e5\" x")),
              (std::vector<std::wstring>{L"caf\u00e9 \u65e5", L"x"}));
}

TEST(CommandLine, QuotingRoundTrips)
{
    const std::vector<std::string> args = {
        "plain",
        "",
        "two words",
        "tab\there",
        R"(quote"inside)",
        R"(ends\)",
        R"(ends with space\ )",
        R"(\\server\share)",
        R"(many\\\"mixed\")",
        "\"",
        "\\",
        "new\nline",
    };
    for (const auto& a : args)
        EXPECT_EQ(plat::splitCommandLine(std::string_view(plat::quoteArgument(std::string_view(a)))),
                  std::vector<std::string>{a})
            << a;
    EXPECT_EQ(plat::splitCommandLine(std::string_view(plat::joinCommandLine(args))), args);
    EXPECT_EQ(plat::quoteArgument(std::string_view("plain")), "plain");
    EXPECT_EQ(plat::quoteArgument(std::string_view("a b\\")), R"("a b\\")");
    const std::vector<std::wstring> wide = {L"prog", L"\u00fcber alles", L""};
    EXPECT_EQ(plat::splitCommandLine(std::wstring_view(plat::joinCommandLine(wide))), wide);
}

TEST(Process, ExitCodeWorkingFolderEnvironmentAndOutput)
{
    const fs::path dir = qvrtest::currentHome().tmp();
    plat::ProcessOptions opts;
    opts.workingDir = dir;
    opts.environment["QVR_PROCESS_TEST"] = "value \u00e9";
    opts.stdoutFile = dir / "out.txt";
    opts.stderrFile = dir / "out.txt";
    plat::Process p;
    ASSERT_TRUE(p.start("sh", {"-c", "pwd; echo \"$QVR_PROCESS_TEST\"; echo err >&2; exit 7"}, opts))
        << p.error();
    EXPECT_GT(p.pid(), 0);
    ASSERT_EQ(p.wait(10000), plat::Process::WaitResult::Exited);
    EXPECT_EQ(p.exitCode(), 7);
    EXPECT_FALSE(p.signaled());
    EXPECT_FALSE(p.running());
    EXPECT_EQ(readFile(dir / "out.txt"), fs::canonical(dir).string() + "\nvalue \u00e9\nerr\n");

    // The program may be shown another first argument than its path.
    opts.argv0 = "/Shown";
    plat::Process named;
    ASSERT_TRUE(named.start("sh", {"-c", "echo \"$0\""}, opts));
    ASSERT_EQ(named.wait(10000), plat::Process::WaitResult::Exited);
    EXPECT_EQ(readFile(dir / "out.txt"), "/Shown\n");
}

TEST(Process, CommandLineFormsAndStdin)
{
    const fs::path dir = qvrtest::currentHome().tmp();
    std::ofstream(dir / "in.txt") << "from stdin\n";
    plat::ProcessOptions opts;
    opts.stdinFile = dir / "in.txt";
    opts.stdoutFile = dir / "out.txt";
    plat::Process p;
    ASSERT_TRUE(
        p.startCommandLine(std::wstring_view(L"/bin/sh -c \"read l; echo \\\"[$l]\\\"; exit 3\""), opts));
    ASSERT_EQ(p.wait(), plat::Process::WaitResult::Exited);
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_EQ(readFile(dir / "out.txt"), "[from stdin]\n");
    // A finished Process can start the next program.
    ASSERT_TRUE(p.startCommandLine(std::string_view("true")));
    EXPECT_EQ(p.wait(10000), plat::Process::WaitResult::Exited);
    EXPECT_EQ(p.exitCode(), 0);
}

// A descriptor the caller left inheritable (a listening socket without close-on-exec) does not
// reach the program, so the program cannot keep the caller's port open.
TEST(Process, OnlyTheThreeStreamsAreInherited)
{
    const fs::path dir = qvrtest::currentHome().tmp();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); // no O_CLOEXEC
    ASSERT_GE(fd, 3);
    plat::ProcessOptions opts;
    opts.stdoutFile = dir / "fds.txt";
    plat::Process p;
    const std::string script =
        "for f in 0 1 2 " + std::to_string(fd) +
        "; do if [ -e /proc/$$/fd/$f ]; then echo \"$f open\"; else echo \"$f shut\"; fi; done";
    ASSERT_TRUE(p.start("/bin/sh", {"-c", script}, opts));
    ASSERT_EQ(p.wait(10000), plat::Process::WaitResult::Exited);
    ::close(fd);
    EXPECT_EQ(readFile(dir / "fds.txt"), "0 open\n1 open\n2 open\n" + std::to_string(fd) + " shut\n");
}

TEST(Process, TimeOutThenKill)
{
    plat::Process p;
    ASSERT_TRUE(p.start("sleep", {"30"}));
    EXPECT_TRUE(p.running());
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.wait(50), plat::Process::WaitResult::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
    EXPECT_EQ(p.exitCode(), -1);
    // A running Process refuses a second start.
    EXPECT_FALSE(p.start("true", {}));
    EXPECT_EQ(p.error(), EBUSY);
    EXPECT_TRUE(p.kill());
    ASSERT_EQ(p.wait(10000), plat::Process::WaitResult::Exited);
    EXPECT_TRUE(p.signaled());
    EXPECT_EQ(p.exitCode(), 128 + SIGKILL);
    EXPECT_FALSE(p.kill());
}

TEST(Process, StartFailuresAreReported)
{
    plat::Process p;
    EXPECT_FALSE(p.start("/no/such/program", {}));
    EXPECT_EQ(p.error(), ENOENT);
    EXPECT_FALSE(p.startCommandLine(std::string_view("  ")));
    EXPECT_EQ(p.error(), EINVAL);
    plat::ProcessOptions opts;
    opts.workingDir = qvrtest::currentHome().root() / "missing";
    EXPECT_FALSE(p.start("true", {}, opts));
    EXPECT_EQ(p.error(), ENOENT);
    EXPECT_EQ(p.wait(0), plat::Process::WaitResult::Failed);
}

TEST(Process, DestroyedWhileRunningLeavesNoZombie)
{
    pid_t pid = 0;
    {
        plat::Process p;
        ASSERT_TRUE(p.start("sleep", {"0.2"}));
        pid = p.pid();
        plat::Process moved(std::move(p));
        EXPECT_EQ(moved.pid(), pid);
        EXPECT_EQ(p.pid(), 0);
    }
    // kill(pid, 0) still succeeds on a zombie; it fails once the program is reaped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(Process, PipesCarryTheThreeStreamsAndAWriteAfterTheEndFailsQuietly)
{
    plat::ProcessOptions opts;
    opts.pipeStdin = opts.pipeStdout = opts.pipeStderr = true;
    opts.stdoutFile = qvrtest::currentHome().root() / "unused.txt"; // the pipe wins
    plat::Process p;
    ASSERT_TRUE(p.start("sh", {"-c", "read line; echo \"got $line\"; echo oops >&2"}, opts)) << p.error();
    ASSERT_TRUE(p.stdinPipe().write("hello\n"));
    auto readAll = [](plat::Pipe& pipe) {
        std::string text;
        char buf[64];
        while (pipe.waitReadable(5000)) {
            EXPECT_GE(pipe.available(), 0);
            ssize_t n = pipe.read(buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        return text;
    };
    EXPECT_EQ(readAll(p.stdoutPipe()), "got hello\n");
    EXPECT_EQ(readAll(p.stderrPipe()), "oops\n");
    ASSERT_EQ(p.wait(5000), plat::Process::WaitResult::Exited);
    EXPECT_FALSE(fs::exists(opts.stdoutFile));
    // The reader is gone: the write fails with EPIPE and no signal ends this process.
    EXPECT_FALSE(p.stdinPipe().write(std::string(100000, 'x')));
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(p.stdoutPipe().available(), 0);
    plat::Pipe closed;
    EXPECT_EQ(closed.available(), -1);
    EXPECT_FALSE(closed.write("x"));
}

TEST(Process, ANonBlockingPipeEndReturnsAtOnceAndASmallWriteGoesWholeOrNotAtAll)
{
    plat::Pipe readEnd, writeEnd;
    ASSERT_TRUE(plat::Pipe::create(readEnd, writeEnd));
    ASSERT_TRUE(readEnd.setNonBlocking());
    ASSERT_TRUE(writeEnd.setNonBlocking());
    char buf[PIPE_BUF];
    EXPECT_EQ(readEnd.read(buf, sizeof buf), -1);
    EXPECT_EQ(errno, EAGAIN);
    // Filled to less than a piece's room: the piece is refused whole, then taken once there is room.
    const std::string piece(PIPE_BUF, 'y');
    std::size_t filled = 0;
    while (writeEnd.write(piece))
        filled += piece.size();
    while (writeEnd.write("x"))
        ++filled;
    EXPECT_EQ(errno, EAGAIN);
    ASSERT_GT(filled, std::size_t{PIPE_BUF});
    ASSERT_EQ(readEnd.read(buf, PIPE_BUF / 2), PIPE_BUF / 2);
    EXPECT_FALSE(writeEnd.write(piece));
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(readEnd.available(), static_cast<long>(filled - PIPE_BUF / 2));
    ASSERT_EQ(readEnd.read(buf, PIPE_BUF), PIPE_BUF);
    EXPECT_TRUE(writeEnd.write(piece));
    writeEnd.close();
    std::size_t rest = 0;
    for (ssize_t n; (n = readEnd.read(buf, sizeof buf)) > 0;)
        rest += static_cast<std::size_t>(n);
    EXPECT_EQ(rest, filled - PIPE_BUF / 2);
    EXPECT_EQ(readEnd.read(buf, sizeof buf), 0);
}
