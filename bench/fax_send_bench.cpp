// 200 KB fax pages through the fax session's sendDocument to the simulated device's fax unit on
// port 9100, next to a plain blocking send() copy of the same page header and bytes to the same unit
// on a connection of its own. The queries and job set-up between jobs of 100 pages are not timed
// (their two-second reply pauses run on a fake clock), and the same 1023-byte blocks through the
// crypto calls alone (their goals are stated in main). Each timed loop also counts the time its thread
// waited, runnable, for a CPU (runq_wait_us a page, from the thread's schedstat): on a loaded machine that is
// where real time leaves CPU time. Measured (release, a shared 15-core machine at load 19-30, six interleaved
// repetitions, medians): plain 0.96x-1.07x of the copy; encrypted 1.11x-1.20x of the copy plus the crypto
// calls alone (2.29-2.63 ms against 1.93-2.19 ms a page), 1.01x-1.05x in CPU time. Where the time went
// before: the session wrote each block's 16-byte header and 1024 bytes in a send of their own (402 sends a
// page), 0.6-0.8 ms a page of system calls beyond the crypto, and every send woke the simulated
// device's reader, which then shared the session's CPU; now the blocks go in gathered writes of 63
// headers and blocks (the same bytes in the same order; ports that are no byte stream still get one
// transfer a range), and the device's decryption keeps its key schedule.
// Measured again (load 20-27, medians of five): plain 317-360 us against the copy's 113-136 us of
// real time (2.6-2.8x) but 71-164 us of CPU against 85-87 us, runq_wait 0.1-7.6 us a page: the real
// time beyond the CPU is the session waiting on the simulated unit's reader, which the loaded machine
// schedules late; encrypted 693-728 us against the copy plus the crypto calls alone, 600-666 us
// (1.04-1.21x).
// That wait was the simulated unit's: as each page ended, its reader decoded the page (a 200 KB
// TIFF written to a memory file and read back by libtiff) under the unit's lock before it read on,
// some 240 us a page that the copy never paid, its connection having sent no image header (no
// width, nothing to decode). The unit now decodes when its records are read or a fax file is
// written. Idle cores, medians of five: plain 349 us before, 121-222 us after against the copy's
// 119-216 us in the same runs (0.90x-1.03x); CPU 53-95 us against 71-109 us; encrypted 680 us
// against the copy plus the crypto calls alone, 743 us.
// On a loaded machine both sides still waited for the unit's reader (plain 150-311 us against the
// copy's 148-304 us a page, pinned to four cores at load 22-34): it copied each 64 KB it read into
// its records, grew each page's bytes from nothing (the room its header announced was reserved in
// a copy of the record, not in the record kept) and took fresh memory from the system for every
// job. Now the unit reads without the copy, into the room reserved, with the memory of the last job
// kept, and its port has room for many pages: the copy 79-98 us a page, plain 99-118 us (1.18x-1.30x
// at load 20-33, medians of five, five runs; CPU 1.0x-1.3x). What is left is the session's own
// transfers: the page in the device's 64 KB chunks after its header, five sends a page to the
// copy's two, each waking the unit's reader.
// Three whole scripts/bench runs on an idle machine (load under 1): plain 81, 61 and 116 us a page
// against the copy's 53, 48 and 84 us (1.53x, 1.26x, 1.37x), each side's CPU within 1% of its real
// time: the sender does the work itself, its four 64 KB chunks (the device's largest transfer) and
// header in five sends to the copy's two. The page's user-space work is some 14 K instructions
// (callgrind), a few microseconds of the gap.
// Runs of this program one after the other on the idle machine: the copy itself takes either 52-60
// or 75-115 us a page from run to run, and the session 66-113 us (0.80x-1.63x in three runs with
// the copy measured first, 1.32-1.40x with it last, 0.98x-1.40x interleaved at random). The copy
// cut into the session's 64 KB pieces, five sends a page, costs what the whole copy costs (59 us
// against 59 us in one run), and the session's samples are the kernel's TCP send (perf: 97% of
// sendDocument under sendmsg, five a page and no waits). Pinned to two processors the ratio is
// 0.98x-1.40x by pair and run (0.99x on one pair, 1.62x on another): where the kernel puts the
// sender and the unit's reader moves it more than the session's code does.
// So the session and the copy are also measured side by side, a page of each in turn on their own
// connections to the one unit (BM_SendDocumentBesideCopy), with a third side: the copy cut into the
// pieces the session must hand its port (64 KiB at most a call). Six runs on a machine at load 2-4:
// the session 1.10-1.30x of the whole copy and 0.88-0.96x of the copy in pieces: what it costs beyond
// the whole copy is the sends the pieces take, not its own code.
// The encrypted session against the copy plus the crypto calls, timed apart, read 1.30x once under
// load; it is now timed beside them too (BM_SendDocumentEncryptedBeside, a page of each in turn):
// 1.03x-1.05x in twelve runs at load 4-9, the three rows apart 1.23x in one of them. The plain
// session beside the copy reads 1.05x-1.23x at load 4-6 and 1.20x-1.27x at load 8-9 (five runs),
// and 0.88x-0.95x of the copy in pieces throughout: what it pays beyond the whole copy is the
// pieces, each transfer at most the device's largest (64 KiB). The page header sent in the
// transfer of the page's first chunk (four sends a page in place of five) measured the same
// (1.16x-1.22x against 1.16x-1.23x, six alternating runs), and so did the copy's pieces sent with
// MSG_MORE: neither is kept.
// Under contention: the encrypted session's own CPU is 1.00-1.07x that of the copy plus the crypto
// calls (thread CPU per side, pinned to two cores beside four or eight busy loops, or beside four
// copying ones: 0.95x-1.07x by the ratio). What its window has that theirs lack is the encrypting
// unit's reader, which each 64 KiB send wakes and which decrypts some 125 us a page (the plain
// unit's reader 6 us): on one core shared with it the session reads 1.12x. Five runs at load 5:
// encrypted 1.03x, 1.03x, 1.03x, 1.03x, 1.04x; plain 1.22x, 1.20x, 1.20x, 1.21x, 1.20x (0.91x-0.93x
// of the copy in pieces).
#include "bench_home.h"
#include "goal.h"
#include "loopback_device.h"

#include "device/SDevice.h"
#include "device/STCPDeviceInfo.h"
#include "crypto/SCrALSession.h"
#include "fax/SFaxSession.h"

#include "cral/cral.h"

#include "devsim/device.h"
#include "qvrtest/fakeclock.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace VeltorFramework;

namespace {

constexpr std::size_t kPage = 200 * 1024;
constexpr std::uint16_t kPagesPerJob = 100;

// A simulated device with a fax unit on a loopback address this run holds.
std::unique_ptr<devsim::Device> startDevice(std::uint8_t caps)
{
    qvrbench::useTemporaryHome();
    devsim::Description desc = devsim::parseDescription("<device model=\"QVR F100\"><fax/></device>", ".");
    desc.fax.caps = caps;
    desc.fax.iv.assign(reinterpret_cast<const char*>(CRAL_FIXED_IV), 32);
    // Room for many pages on their way: neither sender waits for the unit's reader to be scheduled.
    desc.fax.receiveBuffer = 4 * 1024 * 1024;
    return qvrbench::deviceOnHeldAddress([&desc](const std::string& ip) {
        devsim::Options o = devsim::Options::at(ip);
        o.httpPort = 0;
        o.recordRawBytes = false;
        return std::make_unique<devsim::Device>(desc, o);
    });
}

// The device with a plain fax unit.
devsim::Device& device()
{
    static std::unique_ptr<devsim::Device> dev = startDevice(0x00);
    return *dev;
}

// The device whose fax unit asks for encrypted pages.
devsim::Device& encryptingDevice()
{
    static std::unique_ptr<devsim::Device> dev = startDevice(0x02);
    return *dev;
}

const std::string& page()
{
    static const std::string p = [] {
        std::mt19937 r(1);
        std::string s(kPage, '\0');
        for (auto& c : s)
            c = static_cast<char>(r());
        return s;
    }();
    return p;
}

// Nanoseconds this thread has waited, runnable, for a CPU (0 when the kernel does not say).
std::uint64_t runQueueWaitNs()
{
    std::ifstream in("/proc/thread-self/schedstat");
    std::uint64_t run = 0, wait = 0;
    in >> run >> wait;
    return wait;
}

// The run-queue wait of a timed loop, without its paused parts.
class RunQueueWait {
public:
    void resume() { since_ = runQueueWaitNs(); }
    void pause() { total_ += runQueueWaitNs() - since_; }
    void report(benchmark::State& state)
    {
        state.counters["runq_wait_us"] =
            benchmark::Counter(static_cast<double>(total_) / 1000.0, benchmark::Counter::kAvgIterations);
    }

private:
    std::uint64_t since_ = 0, total_ = 0;
};

// Waits until the device took every page sent so far, then forgets its records.
void drain(devsim::Device& d, std::size_t pages)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        auto r = d.fax()->records();
        // Pages of two connections can end in either order: every one has ended.
        if (r.pages.size() >= pages &&
            std::all_of(r.pages.begin(), r.pages.end(), [](const auto& p) { return p.complete; }))
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    d.fax()->clearRecords();
    d.records().clear();
}

// A fax session on its own connection to the unit, a job of kPagesPerJob pages checked.
class JobSession {
public:
    explicit JobSession(devsim::Device& d)
        : info_(std::wstring(d.ip().begin(), d.ip().end()).c_str(), d.rawPort())
    {
        opened_ = dev_.open(info_) == Common::SDeviceRes::SUCCESS;
        if (!opened_)
            return;
        FaxSDK::createFaxSession(session_, &dev_, nullptr);
        job_.pageCount = kPagesPerJob;
        job_.addressees.push_back({1, SWString(L"123")});
        session_.checkConnection(job_);
    }
    bool opened() const { return opened_; }
    bool sendPage()
    {
        return session_.sendDocument(kPage, reinterpret_cast<const std::uint8_t*>(page().data())) ==
               FaxSDK::SUCCESS;
    }
    // Checks the next job once the last has ended.
    void nextJob() { session_.checkConnection(job_); }
    void endJob() { session_.endJob(); }

private:
    Common::Net::STCPDeviceInfo info_;
    Common::SDevice dev_;
    FaxSDK::SFaxSessionPtr session_;
    FaxSDK::SFaxJobInfo job_;
    bool opened_ = false;
};

void sendDocument(benchmark::State& state, devsim::Device& d)
{
    qvrtest::ScopedFakeClock clock;
    JobSession session(d);
    if (!session.opened()) {
        state.SkipWithError("cannot open the device");
        return;
    }
    std::uint16_t sent = 0;
    RunQueueWait waited;
    waited.resume();
    for (auto _ : state) {
        if (sent == kPagesPerJob) {
            waited.pause();
            state.PauseTiming();
            session.endJob();
            drain(d, sent);
            session.nextJob();
            sent = 0;
            state.ResumeTiming();
            waited.resume();
        }
        if (!session.sendPage()) {
            state.SkipWithError("sendDocument failed");
            break;
        }
        ++sent;
    }
    waited.pause();
    session.endJob();
    drain(d, sent);
    waited.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPage));
}

void BM_SendDocument(benchmark::State& state)
{
    sendDocument(state, device());
}

void BM_SendDocumentEncrypted(benchmark::State& state)
{
    sendDocument(state, encryptingDevice());
}

// A key agreed between two key pairs of one session, as the session's is.
class SharedKey {
public:
    SharedKey()
    {
        SCrALKey a, b, peer;
        std::uint8_t blob[240];
        std::uint32_t length = sizeof blob;
        ok_ = s_.open() == SCrALRes::SUCCESS && s_.generateKeyPair(a) == SCrALRes::SUCCESS &&
              s_.generateKeyPair(b) == SCrALRes::SUCCESS && b.wrap(blob, length) == SCrALRes::SUCCESS &&
              s_.unwrapKey(blob, length, peer) == SCrALRes::SUCCESS &&
              s_.deriveKey(a, peer, 1, shared_) == SCrALRes::SUCCESS;
    }
    bool ok() const { return ok_; }
    // The page's 1023-byte blocks through the crypto calls the session makes; false when one fails.
    bool encryptPage()
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(page().data());
        for (std::size_t at = 0; at < kPage; at += 1023) {
            std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(1023, kPage - at));
            std::uint32_t produced = sizeof out_;
            if (shared_.symmetricEncrypt(bytes + at, n, out_, produced) != SCrALRes::SUCCESS)
                return false;
        }
        benchmark::DoNotOptimize(out_);
        return true;
    }

private:
    SCrALSession s_;
    SCrALKey shared_;
    std::uint8_t out_[1024];
    bool ok_ = false;
};

// The page's 1023-byte blocks through the crypto calls the session makes, under a key agreed
// between two key pairs of one session.
void BM_EncryptBlocksAlone(benchmark::State& state)
{
    SharedKey key;
    if (!key.ok()) {
        state.SkipWithError("no shared key");
        return;
    }
    RunQueueWait waited;
    waited.resume();
    for (auto _ : state) {
        if (!key.encryptPage()) {
            state.SkipWithError("encryption failed");
            return;
        }
    }
    waited.pause();
    waited.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPage));
}

// The plain copy: the page's header and bytes in blocking send()s on a connection of its own.
class PlainCopy {
public:
    explicit PlainCopy(devsim::Device& d)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(d.rawPort());
        ::inet_pton(AF_INET, d.ip().c_str(), &a.sin_addr);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        header_[10] = static_cast<char>(kPage >> 24);
        header_[11] = static_cast<char>(kPage >> 16);
        header_[12] = static_cast<char>(kPage >> 8);
        header_[13] = static_cast<char>(kPage);
    }
    PlainCopy(const PlainCopy&) = delete;
    PlainCopy& operator=(const PlainCopy&) = delete;
    ~PlainCopy()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    // The header, then the page in pieces of at most `piece` bytes.
    bool sendPage(std::size_t piece = kPage)
    {
        if (!sendAll(header_.data(), header_.size()))
            return false;
        for (std::size_t at = 0; at < kPage; at += piece)
            if (!sendAll(page().data() + at, std::min(piece, kPage - at)))
                return false;
        return true;
    }

private:
    bool sendAll(const char* p, std::size_t n)
    {
        while (n) {
            ssize_t k = ::send(fd_, p, n, MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }
    int fd_ = -1;
    std::string header_{"\x1B\xFA\x21\x00\x00\x00\x00\x06\x00\x01\x00\x00\x00\x00", 14};
};

void BM_PlainSocketCopy(benchmark::State& state)
{
    devsim::Device& d = device();
    PlainCopy copy(d);
    if (!copy.connected()) {
        state.SkipWithError("cannot connect");
        return;
    }
    std::size_t sent = 0;
    for (auto _ : state) {
        if (sent == kPagesPerJob) {
            state.PauseTiming();
            drain(d, sent);
            sent = 0;
            state.ResumeTiming();
        }
        if (!copy.sendPage()) {
            state.SkipWithError("send failed");
            break;
        }
        ++sent;
    }
    drain(d, sent);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPage));
}

using Clock = std::chrono::steady_clock;

// A page of each of three sides in every iteration, in an order that turns, each timed alone; side
// 0 is the session. Between jobs of kPagesPerJob pages (not timed) the session ends its job,
// `drain` waits for the units, and the next job is checked. Each side's time over the run in
// `total`, and each page's times handed to `page`; a side that fails ends the row with an error.
template <class Side, class Drain, class Page>
void inTurns(benchmark::State& state, JobSession& session, Side side, Drain drain, Page page,
             Clock::duration (&total)[3])
{
    std::uint16_t sent = 0;
    std::uint64_t turn = 0;
    for (auto _ : state) {
        if (sent == kPagesPerJob) {
            state.PauseTiming();
            session.endJob();
            drain(sent);
            session.nextJob();
            sent = 0;
            state.ResumeTiming();
        }
        Clock::duration spent[3]{};
        bool failed = false;
        for (std::uint64_t k = 0; k < 3 && !failed; ++k) {
            const std::size_t which = (turn + k) % 3;
            const Clock::time_point start = Clock::now();
            failed = !side(which);
            spent[which] = Clock::now() - start;
            total[which] += spent[which];
        }
        ++turn;
        if (failed) {
            state.SkipWithError("a page was not sent");
            break;
        }
        ++sent;
        page(spent);
    }
    session.endJob();
    drain(sent);
}

// Microseconds a page of a side's total over the run.
double usPerPage(const benchmark::State& state, Clock::duration t)
{
    return std::chrono::duration<double, std::micro>(t).count() / static_cast<double>(state.iterations());
}

// A plain sendDocument, a copy of the page in one send and a copy in the session's own pieces (the
// device's largest transfer, 64 KiB) one after the other, in an order that turns, each timed alone
// on its connection to the one unit: all meet the same machine, the same reader in the unit and the
// same placement of threads, which move separate runs' figures more than the sender's code does.
// ratio is the session's time over the whole copy's, ratio_pieces over the copy in pieces.
void BM_SendDocumentBesideCopy(benchmark::State& state)
{
    devsim::Device& d = device();
    qvrtest::ScopedFakeClock clock;
    JobSession session(d);
    PlainCopy copy(d);
    if (!session.opened() || !copy.connected()) {
        state.SkipWithError("cannot open the device");
        return;
    }
    Clock::duration total[3]{}; // the session, the whole copy, the copy in pieces
    inTurns(
        state, session,
        [&](std::size_t side) {
            return side == 0 ? session.sendPage() : copy.sendPage(side == 1 ? kPage : 65536);
        },
        [&](std::size_t sent) { drain(d, 3u * sent); }, [](const Clock::duration(&)[3]) {}, total);
    const double us[3] = {usPerPage(state, total[0]), usPerPage(state, total[1]), usPerPage(state, total[2])};
    state.counters["session_us"] = us[0];
    state.counters["copy_us"] = us[1];
    state.counters["copy_pieces_us"] = us[2];
    state.counters["ratio"] = us[1] > 0 ? us[0] / us[1] : 0;
    state.counters["ratio_pieces"] = us[2] > 0 ? us[0] / us[2] : 0;
}

// An encrypted sendDocument to the encrypting unit, the plain copy of the page in one send to the
// plain unit and the page's blocks through the crypto calls alone, one after the other in an order
// that turns, each timed alone: the session against the copy plus the crypto at the same moment of
// the machine. ratio is the median of the pages' session time over the other two's sum.
void BM_SendDocumentEncryptedBeside(benchmark::State& state)
{
    devsim::Device& plain = device();
    devsim::Device& encrypting = encryptingDevice();
    qvrtest::ScopedFakeClock clock;
    JobSession session(encrypting);
    PlainCopy copy(plain);
    SharedKey key;
    if (!session.opened() || !copy.connected() || !key.ok()) {
        state.SkipWithError("cannot open the devices or agree a key");
        return;
    }
    Clock::duration total[3]{}; // the session, the copy, the crypto calls
    std::vector<double> ratios;
    inTurns(
        state, session,
        [&](std::size_t side) {
            return side == 0 ? session.sendPage() : side == 1 ? copy.sendPage() : key.encryptPage();
        },
        [&](std::size_t sent) {
            drain(encrypting, sent);
            drain(plain, sent);
        },
        [&](const Clock::duration(&spent)[3]) {
            if ((spent[1] + spent[2]).count() > 0)
                ratios.push_back(std::chrono::duration<double>(spent[0]) / (spent[1] + spent[2]));
        },
        total);
    state.counters["session_us"] = usPerPage(state, total[0]);
    state.counters["copy_us"] = usPerPage(state, total[1]);
    state.counters["crypto_us"] = usPerPage(state, total[2]);
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2),
                         ratios.end());
        state.counters["ratio"] = ratios[ratios.size() / 2];
    }
}

} // namespace

BENCHMARK(BM_SendDocument)->UseRealTime();
BENCHMARK(BM_SendDocumentEncrypted)->UseRealTime();
BENCHMARK(BM_EncryptBlocksAlone)->UseRealTime();
BENCHMARK(BM_PlainSocketCopy)->UseRealTime();
BENCHMARK(BM_SendDocumentBesideCopy)->UseRealTime();
BENCHMARK(BM_SendDocumentEncryptedBeside)->UseRealTime();
int main(int argc, char** argv)
{
    qvrbench::keepFreedMemory();
    using qvrbench::Goal;
    // Each session against what it is timed beside (the ratio counters): the plain one against the
    // copy, the encrypted one against the copy plus the crypto calls.
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_SendDocumentBesideCopy", "BM_PlainSocketCopy", Goal::TimeWithin, 1.2, "ratio"},
         {"BM_SendDocumentEncryptedBeside", "copy+crypto", Goal::TimeWithin, 1.2, "ratio"}});
}
