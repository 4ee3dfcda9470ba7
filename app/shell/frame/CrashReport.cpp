#include "CrashReport.h"

#include "plat/files.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The report's path prefix, fixed before any crash: the handler only formats into it.
char g_prefix[4096];

// Writes the signal and the backtrace to a new file, then lets the signal end the process.
void onFatalSignal(int sig)
{
    char path[sizeof g_prefix + 64];
    std::snprintf(path, sizeof path, "%s/crash-%ld-%ld.txt", g_prefix, long(::getpid()),
                  long(::time(nullptr)));
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char head[64];
        int n = std::snprintf(head, sizeof head, "signal %d\n", sig);
        [[maybe_unused]] ssize_t w = ::write(fd, head, std::size_t(n));
        void* frames[64];
        int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

// Prepares the folder and installs the handler.
bool CrashReport::Install(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    struct stat st {};
    if (plat::checkOwnership(folder, plat::FileKind::directory) != plat::FileTrust::trusted ||
        ::stat(folder.c_str(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
        folder.native().size() >= sizeof g_prefix)
        return false;
    std::strcpy(g_prefix, folder.c_str());
    // Loads the unwinder now, not inside the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(sig, &sa, nullptr);
    return true;
}
