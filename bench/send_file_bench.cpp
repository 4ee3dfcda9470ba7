// A 4 MB font through the file-sending dialog to the simulated device's port 9100, with its PJL
// header and trailer, next to a plain blocking send() loop of the same 1460-byte chunks on a
// connection of its own. Goal: the dialog at least 0.8x as fast as the loop in every run (it was
// half as fast).
// Measured (release, shared 15-core machine, medians of five): 0.45x-0.59x (three runs), with one
// untimed dialog first so the process's font and style load is not counted. It was 0.22x-0.29x while
// the dialog laid itself out and painted for every chunk, its thread busy for the whole transfer;
// the progress now shows at most every 40 ms and at the end. The rest of the gap is the port's
// small-segment sends (TCP_NODELAY, one segment per 1460-byte write on loopback) and the file read
// per chunk, which the plain loop does not do.
// With writes of 44 segments and the power-save state asked once a connection: 0.99x, 0.85x at load
// 25-33, 0.47x-0.76x at load 19 (the loop 6-8 ms); what is left is the dialog's own (an empty file
// through it takes 4-7 ms: the widgets made, shown and painted, the worker and the connection).
// With the transfer started as the dialog runs and no paint of the bar of its own: a one-byte file
// through the dialog 0.63 ms (1.13 ms before), the dialog's thread 1.7 ms for the 4 MB; 0.92x-1.05x
// at load 10-12, 0.52x-0.94x at load 9, 0.63x-0.80x at load 25-27 (interleaved). What varies is the
// device's pace: the simulated device copies each 64 KB it reads into a download buffer that grows
// (a single read then takes it 1-5 ms), and a sender faster than it, the dialog's 44-segment writes
// or the plain loop given writes of that size alike (1.1-2 ms or 8-20 ms a run, by how far the
// socket buffers have grown), waits for it once near the end; the plain loop's 2873 small sends
// (5-7 ms of its own time) leave it behind.
// With the device reading at a device's pace (each chunk copied twice, not four times: once into
// the record, once into a download whose room its SIZE reserved), its PJL log forgotten with its
// records between runs and the memory kept by the allocator: the device's longest read 0.1-0.8 ms
// (3.7-5.7 ms), its own instructions for the 4 MB 8.1 M (23.5 M; callgrind), the dialog 3.5-4.2 ms
// and the loop 5.8-9.8 ms: 1.42x-2.48x at load 1.5-2.5 (0.60x-1.17x before), 1.25x-2.5x at load 27.
// The loop now takes as long as its own time: the device no longer holds either side back.
// The slow runs were the device's reader still: a run that found it reading the one before, or a
// socket buffer that filled while it waited for a processor, waited for it to be scheduled. Now the
// device's port has room for the whole transfer and a run begins once the device has read the last
// one and seen its connection end. Unpinned at load 21, six runs each (as scripts/bench runs it),
// interleaved with a build without it: 1.72x-2.70x (0.98x-2.47x without); pinned to four cores at
// load 20, medians of five: 1.65x and 1.93x (1.35x and 1.92x).
// Side by side (BM_SendFileBesidePlainLoop: the dialog and the loop in every iteration, each first
// every other time, the median of the pairs' speed ratios; ten pairs, five runs at load 5.8): 2.45x,
// 2.30x, 2.17x, 1.90x, 2.27x.
#include "bench_home.h"
#include "goal.h"
#include "loopback_device.h"
#include "turns.h"

#include "UIManager.h"
#include "common/DeviceData.h"
#include "devsim/device.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "settings/CSendFile.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kFontBytes = 4 * 1024 * 1024;
constexpr std::size_t kChunk = 1460;
const std::string kUel = "\x1b%-12345X";
const std::string kHeader = "@PJL FSDOWNLOADFONT SIZE=4194304\r\n";

QApplication& app()
{
    static int argc = 1;
    static char name[] = "send_file_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

// The simulated device with a PJL port on a loopback address this run holds.
devsim::Device& device()
{
    static std::unique_ptr<devsim::Device> dev = [] {
        return qvrbench::deviceOnHeldAddress([](const std::string& ip) {
            devsim::Options o = devsim::Options::at(ip);
            o.httpPort = 0;
            // Room for the whole transfer: neither sender waits for the device's reader to be
            // scheduled (on a loaded machine, milliseconds at a time).
            o.rawReceiveBuffer = static_cast<int>(kFontBytes);
            return std::make_unique<devsim::Device>(
                devsim::parseDescription("<device model=\"QVR T100\"><pjl/></device>", "."), o);
        });
    }();
    return *dev;
}

// Waits until the device has read what the last run sent and seen its connection end, then forgets
// what it was sent (its records and PJL log), as a device keeps no copy of the downloads it took;
// the memory is then used again rather than each run's given fresh. A run does not begin while the
// device still reads the one before.
void forget()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device().openConnections() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    device().records().clear();
    device().pjl().clear();
}

// The font file, made once.
const std::filesystem::path& font()
{
    static const std::filesystem::path path = [] {
        qvrbench::useTemporaryHome();
        auto p = plat::tempDir() / "font.bin";
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        for (std::size_t i = 0; i < kFontBytes; ++i)
            out.put(static_cast<char>('A' + i % 26));
        return p;
    }();
    return path;
}

// One run of the dialog sending the file; false when it did not go out.
bool sendThroughDialog(const DeviceData& d, const std::filesystem::path& file)
{
    CSendFile dialog;
    if (!dialog.OpenConnection(d))
        return false;
    dialog.SetFile(file.wstring(), kHeader, std::nullopt, false);
    const bool sent = dialog.DoModal() == 1;
    dialog.CloseConnection();
    return sent;
}

// The simulated device as the dialog is given it: a declared restart time, so no settle wait in the
// measurement.
DeviceData deviceData()
{
    DeviceData d;
    d.ipaddress = plat::fromUtf8(device().ip());
    d.devicecaps.rebootafterupdate = 0;
    d.devicecaps.rebootmaxtimeout = 1;
    return d;
}

// The process's first dialog loads the fonts and the style: not part of a transfer.
bool warmDialog(const DeviceData& d)
{
    const std::filesystem::path empty = font().parent_path() / "empty.bin";
    std::ofstream(empty, std::ios::binary).close();
    const bool sent = sendThroughDialog(d, empty);
    forget();
    return sent;
}

void BM_SendFileDialog(benchmark::State& state)
{
    app();
    const DeviceData d = deviceData();
    if (!warmDialog(d))
        state.SkipWithError("no connection");
    for (auto _ : state) {
        if (!sendThroughDialog(d, font()))
            state.SkipWithError("send failed");
        state.PauseTiming();
        forget();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFontBytes));
}
BENCHMARK(BM_SendFileDialog)->Unit(benchmark::kMillisecond)->Iterations(10);

// Writes all of `n` bytes with blocking send() calls.
bool sendAll(int fd, const char* p, std::size_t n)
{
    while (n > 0) {
        ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The plain loop's connection, the font's bytes and their header.
class PlainLoop {
public:
    PlainLoop()
    {
        std::ifstream in(font(), std::ios::binary);
        body_.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        to_.sin_family = AF_INET;
        to_.sin_port = htons(9100);
        inet_pton(AF_INET, device().ip().c_str(), &to_.sin_addr);
    }
    // The header, the font in 1460-byte sends and the trailer on a connection of its own.
    bool send() const
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to_), sizeof to_) == 0 &&
                  sendAll(fd, head_.data(), head_.size());
        for (std::size_t at = 0; ok && at < body_.size(); at += kChunk)
            ok = sendAll(fd, body_.data() + at, std::min(kChunk, body_.size() - at));
        ok = ok && sendAll(fd, kUel.data(), kUel.size());
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

private:
    std::string body_;
    sockaddr_in to_{};
    const std::string head_ = kUel + "@PJL\r\n" + kHeader;
};

void BM_PlainSendLoop(benchmark::State& state)
{
    const PlainLoop loop;
    for (auto _ : state) {
        if (!loop.send())
            state.SkipWithError("send failed");
        state.PauseTiming();
        forget();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFontBytes));
}
BENCHMARK(BM_PlainSendLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

// The dialog and the plain loop in every iteration, in turns, each timed until its last send (the
// wait for the device to read it is not): the time shown is the dialog's, speed_ratio the median of
// the pairs' speed ratios.
void BM_SendFileBesidePlainLoop(benchmark::State& state)
{
    app();
    const DeviceData d = deviceData();
    if (!warmDialog(d)) {
        state.SkipWithError("no connection");
        return;
    }
    const PlainLoop loop;
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto send) {
        return [send](double& seconds) {
            const Clock::time_point start = Clock::now();
            const bool ok = send();
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            forget();
            return ok;
        };
    };
    qvrbench::inTurns(state, timed([&d] { return sendThroughDialog(d, font()); }),
                      timed([&loop] { return loop.send(); }), "speed_ratio", "send failed",
                      qvrbench::Ratio::Speed);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFontBytes));
}
BENCHMARK(BM_SendFileBesidePlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

// The repetitions of the two interleaved, so a change of the machine's load between them does not
// pass for a difference; the command line may say otherwise.
int main(int argc, char** argv)
{
    qvrbench::keepFreedMemory();
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    return qvrbench::runWithGoals(argc, argv, {interleave},
                                  {{"BM_SendFileBesidePlainLoop", "BM_PlainSendLoop",
                                    qvrbench::Goal::SpeedAtLeast, 0.8, "speed_ratio"}});
}
