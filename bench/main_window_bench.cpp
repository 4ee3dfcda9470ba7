// The main program's first picture of its window (offscreen, the picture taken on the window's own
// loop 200 ms after start-up) with 50 saved devices that take a connection and never answer, next
// to the same program with an empty saved list. Each run starts the program in
// a fresh home of its own.
// Measured (the ci build, shared 15-core machine at load 35, means of four interleaved repetitions
// of three runs): 1022 ms against 916 ms, 1.12x (1.38x in one run of three without interleaving);
// before, each silent device held every other's HTTP request for its whole time-out.
// Side by side (BM_FirstPictureBesideAnEmptyList: a start with the silent devices and one with the
// empty list in each iteration, each first every other time; x_empty the median of the pairs'
// ratios; release, six pairs a run, five runs at load 16-3): 1.02x, 1.01x, 1.05x, 1.05x, 1.01x.
#include "qvrtest/child.h"
#include "qvrtest/loopback.h"

#include "brief.h"
#include "goal.h"
#include "turns.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSilent = 50;

// Devices that listen on port 80 of their own loopback addresses and never take a request: the
// kernel completes each connection, nobody reads it.
struct SilentDevices {
    std::vector<std::unique_ptr<qvrtest::LoopbackAddress>> addresses;
    std::vector<int> sockets;
    bool ok = true;
    SilentDevices()
    {
        for (int i = 0; i < kSilent && ok; ++i) {
            addresses.push_back(std::make_unique<qvrtest::LoopbackAddress>());
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(80);
            inet_pton(AF_INET, addresses.back()->ip().c_str(), &a.sin_addr);
            const int one = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 64) == 0;
            sockets.push_back(fd);
        }
    }
    ~SilentDevices()
    {
        for (int fd : sockets)
            if (fd >= 0)
                ::close(fd);
    }
};

// The saved list of the devices (none for an empty list).
std::string configText(const std::vector<std::string>& ips)
{
    std::string records;
    int position = 0;
    for (const std::string& ip : ips) {
        const std::string index = std::to_string(position);
        records +=
            "<printerinfo serialnumber=\"SIL" + index + "\" ipaddress=\"" + ip + "\" portname=\"IP_" + ip +
            "\" printername=\"Silent " + index +
            "\" modelname=\"QVR M5521cdn\" fullmodelname=\"QVR M5521cdn\" manufacturer=\"QVR\" status=\"2\" "
            "extdevid=\"MFG:QVR;MDL:QVR M5521cdn;\" isqvrsupported=\"1\" isinfoavailable=\"1\" position=\"" +
            std::to_string(++position) + "\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QVRConfig><section id=\"UI\"><devicelist>" + records +
           "</devicelist></section></QVRConfig>";
}

// One start of the program in a fresh home with the saved list; the seconds until its picture, or
// a negative number when none came.
double firstPicture(const std::vector<std::string>& ips)
{
    char pattern[] = "/tmp/qvr-bench-window-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        return -1;
    const fs::path home = made;
    fs::create_directories(home / "data" / "Calder" / "Wexley");
    for (const char* sub : {"config", "cache", "state", "tmp", "machine-data", "machine-config", "runtime"})
        fs::create_directories(home / sub);
    fs::permissions(home / "runtime", fs::perms::owner_all);
    std::ofstream(home / "data" / "Calder" / "Wexley" / "Config.xml") << configText(ips);
    const std::map<std::string, std::string> env = {
        {"HOME", home.string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_STATE_HOME", (home / "state").string()},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()},
        {"TMPDIR", (home / "tmp").string()},
        {"QVR_MACHINE_DATA_DIR", (home / "machine-data").string()},
        {"QVR_MACHINE_CONFIG_DIR", (home / "machine-config").string()},
        {"QVR_OBJECT_NAMESPACE", "benchwindow" + std::to_string(::getpid())},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QVR_SCREENSHOT_DIR", (home / "shots").string()},
        {"QVR_SCREENSHOT_DELAY_MS", "200"},
        {"QVR_QUIT_AFTER_SCREENSHOT", "1"},
    };
    const auto start = std::chrono::steady_clock::now();
    qvrtest::Child program;
    double seconds = -1;
    if (program.start(CALDER_APPLICATION, {"/T=1"}, env) && program.waitForOutput("screenshot: ", 300000))
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    program.finish(30000);
    std::error_code ec;
    fs::remove_all(home, ec);
    return seconds;
}

SilentDevices& silent()
{
    static SilentDevices d;
    return d;
}

const int kRuns = qvrbench::briefOr(1, 3);

// The silent devices' addresses; false when they could not be bound.
bool silentAddresses(benchmark::State& state, std::vector<std::string>& ips)
{
    if (!silent().ok) {
        state.SkipWithError("the silent devices' addresses could not be bound");
        return false;
    }
    for (const auto& a : silent().addresses)
        ips.push_back(a->ip());
    return true;
}

void run(benchmark::State& state, bool withSilent)
{
    std::vector<std::string> ips;
    if (withSilent && !silentAddresses(state, ips))
        return;
    for (auto _ : state) {
        const double seconds = firstPicture(ips);
        if (seconds < 0) {
            state.SkipWithError("the main program gave no picture of its window");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

static void BM_FirstPictureWith50SilentDevices(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(BM_FirstPictureWith50SilentDevices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);

static void BM_FirstPictureWithAnEmptyList(benchmark::State& state)
{
    run(state, false);
}
BENCHMARK(BM_FirstPictureWithAnEmptyList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// A start with the silent devices and one with the empty list in every iteration, in turns: the
// time shown is the first's, x_empty the median of the pairs' ratios.
static void BM_FirstPictureBesideAnEmptyList(benchmark::State& state)
{
    std::vector<std::string> ips;
    if (!silentAddresses(state, ips))
        return;
    const auto side = [](const std::vector<std::string>& list) {
        return [&list](double& seconds) {
            seconds = firstPicture(list);
            return seconds >= 0;
        };
    };
    const std::vector<std::string> none;
    qvrbench::inTurns(state, side(ips), side(none), "x_empty",
                      "the main program gave no picture of its window");
}
BENCHMARK(BM_FirstPictureBesideAnEmptyList)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qvrbench::briefOr(1, 6));

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(argc, argv, {},
                                  {{"BM_FirstPictureBesideAnEmptyList", "BM_FirstPictureWithAnEmptyList",
                                    qvrbench::Goal::TimeWithin, 1.2, "x_empty"}});
}
