// The stand-in device-task server and its per-user face on private buses of their own, for a run of
// the suite's programs outside the tests: registers the in-process class libraries it is given for
// the machine (as their install does), prints the buses' addresses and "tavrun ready", and serves
// until a signal (or the end of the program that started it) ends it; the face, the server and the
// buses are then stopped by their pids. The server runs on the real clock, so its tasks poll their
// devices; with --test-control its clock moves only when a test's control call moves it.
//   tavrun --log-dir <folder> [--test-control] [--register <library>]...
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <sys/prctl.h>
#include <vector>

#include "TavBusFixture.h"
#include "plat/library.h"
#include "plat/types.h"

namespace {

constexpr const char* kUsage = "usage: tavrun --log-dir <folder> [--test-control] [--register <library>]...\n";

// The library's DllRegisterServer; false, told on stderr, when it does not load or refuses.
bool registerLibrary(const std::filesystem::path& path)
{
    plat::SharedLibrary library(path);
    auto entry = library.function<HRESULT (*)()>("DllRegisterServer");
    const HRESULT hr = entry ? entry() : E_FAIL;
    if (FAILED(hr))
        std::fprintf(stderr, "tavrun: %s not registered (%s, 0x%08x)\n", path.c_str(), library.error().c_str(),
                     static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

// The children of every thread of this process.
std::set<pid_t> children()
{
    std::set<pid_t> pids;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid = 0; in >> pid;)
            pids.insert(pid);
    }
    return pids;
}

} // namespace

// Blocks the ending signals (the bus threads inherit that), runs the server and the face, waits.
int main(int argc, char** argv)
{
    std::filesystem::path logDir;
    std::vector<std::filesystem::path> libraries;
    bool testControl = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--log-dir") == 0 && i + 1 < argc)
            logDir = argv[++i];
        else if (std::strcmp(argv[i], "--test-control") == 0)
            testControl = true;
        else if (std::strcmp(argv[i], "--register") == 0 && i + 1 < argc)
            libraries.emplace_back(argv[++i]);
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (logDir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (const std::filesystem::path& library : libraries)
        if (!registerLibrary(library))
            return 1;
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, s);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // The starter's end ends this run too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    int rc = 0;
    {
        tavtest::TavBusFixture fixture(true, false, testControl);
        if (!fixture.started()) {
            std::fprintf(stderr, "tavrun: the private buses did not start: %s\n", fixture.error().c_str());
            return 1;
        }
        if (!fixture.StartFace(logDir)) {
            std::fprintf(stderr, "tavrun: the face did not register with the server (see %s)\n",
                         (logDir / "face.err").c_str());
            rc = 1;
        } else {
            std::printf("DBUS_SYSTEM_BUS_ADDRESS=%s\nDBUS_SESSION_BUS_ADDRESS=%s\ntavrun ready\n",
                        fixture.bus().systemAddress().c_str(), fixture.bus().sessionAddress().c_str());
            std::fflush(stdout);
            // What the server's programs leave behind comes to this process (the buses make it a
            // subreaper): reaped as it ends, but never one of the children it started itself, which
            // are stopped and waited for by their pids.
            const std::set<pid_t> own = children();
            const timespec second{1, 0};
            while (sigtimedwait(&ending, nullptr, &second) < 0)
                for (pid_t pid : children())
                    if (!own.count(pid))
                        ::waitpid(pid, nullptr, WNOHANG);
        }
    }
    return rc;
}
