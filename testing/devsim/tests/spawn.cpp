#include "spawn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace devsimtest {
namespace {

// Starts the program with its standard input and output on pipes.
int spawnWithPipes(const std::vector<std::string>& argv, int& inFd, int& outFd)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    inFd = in[1];
    outFd = out[0];
    return pid;
}

// Waits for the child at most `ms` milliseconds; returns its exit code or -1.
int waitBounded(int pid, int ms)
{
    for (int waited = 0; waited <= ms; waited += 10) {
        int st = 0;
        int r = waitpid(pid, &st, WNOHANG);
        if (r == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

} // namespace

Ran run(const std::vector<std::string>& argv, const std::string& input)
{
    int inFd, outFd;
    int pid = spawnWithPipes(argv, inFd, outFd);
    std::size_t done = 0;
    while (done < input.size()) {
        ssize_t n = write(inFd, input.data() + done, input.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(inFd);
    Ran r;
    char buf[65536];
    for (;;) {
        pollfd p{outFd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0)
            break;
        ssize_t n = read(outFd, buf, sizeof buf);
        if (n <= 0)
            break;
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    close(outFd);
    r.exitCode = waitBounded(pid, 30000);
    if (r.exitCode < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return r;
}

Background::Background(const std::vector<std::string>& argv, bool input)
{
    pid_ = spawnWithPipes(argv, inFd_, outFd_);
    if (!input) {
        close(inFd_);
        inFd_ = -1;
    }
}

bool Background::send(const std::string& text)
{
    std::size_t done = 0;
    while (inFd_ >= 0 && done < text.size()) {
        const ssize_t n = write(inFd_, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return inFd_ >= 0;
}

Background::~Background()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (inFd_ >= 0)
        close(inFd_);
    if (outFd_ >= 0)
        close(outFd_);
}

std::string Background::firstLine(int timeoutMs)
{
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{outFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        char c;
        if (read(outFd_, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    return line;
}

int Background::stop(int signal)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, signal);
    int code = waitBounded(pid_, 10000);
    if (code >= 0)
        pid_ = -1;
    return code;
}

} // namespace devsimtest
