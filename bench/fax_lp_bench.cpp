// A 2-page fax printed with lp (its number given, no send dialog) to a private cupsd's fax queue: the
// PDF filters and rastertocdrfax, the cdrfax backend, faxportd (the program) and the fax server (in
// this process, its worker and the engine library) to the simulated device's job end; next to the
// same stored fax sent straight by the engine library to the same device. Both spend most of their
// time in the engine's fixed 2 s wait after each device query; the difference is what the hand-offs
// cost. Wall time per fax, each lp fax on an idle queue (the wait for the queue to go idle after the
// job end is not timed). Goal: lp within 1.2x of the engine alone.
// Measured (the ci build with sanitizers, a shared 15-core machine at load 14-24): 14.3-14.4 s
// against 12.2 s a fax, 1.17x-1.18x; the engine's six 2 s query waits are 12 s of both. From lp to
// the engine's first device query takes 0.2 s when the fax server's worker is free (12.6 s a fax,
// 1.03x); the rest is a send that waits behind the server's track-list query of the device it
// tracks the earlier faxes on (5.4 s, one fax in three here).
// Measured again (release, five runs at load 4-10 while other builds ran): 12.22-12.25 s against
// the engine's 12.05 s, 1.01x-1.02x in every run, timed apart. Now the two in turns in each
// iteration (x_engine; the engine's own row went, its faxes are the peer's side, so a run sends as
// many faxes as before): five runs at load 3.5-8: 1.01x-1.02x (lp 12.20-12.55 s a fax).
#include "CFaxRelayModule.h"
#include "FaxRelayPackage.h"
#include "TestPdf.h"
#include "brief.h"
#include "fax_agents.h"
#include "goal.h"
#include "turns.h"

#include "devsim/device.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <faxcommon/PipeClient.h>

#include <plat/folders.h>
#include <plat/text.h>

#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Lab {
    Lab()
    {
        if (FAILED(plat::com::registerInprocServer(CLSID_FaxPackage, QVR_FAXCORE, false)))
            return;
        devsim::Description d = faxtest::FaxF100();
        devsim::Options o = devsim::Options::at(address.ip());
        o.snmpResponder = true;
        device = std::make_unique<devsim::Device>(d, o);
        device->start();
        // The scheduler first: faxportd asks the one the lab names (it releases a job held while its
        // outcome is awaited), so it must start with the lab's address in its environment.
        cups = std::make_unique<qvrtest::CupsLab>(
            qvrtest::CupsLab::Options::fax(FAX_PPD, FAX_FILTER, FAX_BACKEND));
        if (FAILED(relay.pipeServer().Start(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName))) ||
            FAILED(relay.StartWorker()) || !faxportd.start(FAXPORTD_PROGRAM, {}))
            return;
        qvrtest::waitForPipe(L"\\\\.\\pipe\\CALDER PC Fax Port", faxportd.pid());
        std::string r(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
        faxpipe::PutU32(r, 0, faxpipe::FAXWATCH_CMD_SET_PORT_INFO);
        faxpipe::PutText16(r, 12, 520, plat::fromUtf8(address.ip()));
        if (FAILED(faxpipe::SendPortPipeRequest(nullptr, L"CALDER PC Fax Port", r.data(), reply.data(), 5000)))
            return;
        pdf = faxtest::writeTestPdf(plat::tempDir() / "two.pdf", 2, true);
        // One fax through lp first: the stored fax the engine then sends on its own.
        ok = cups->started() && cups->add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port") && printAndWait();
        faxrelay::RequestPackage package;
        ok = ok && SUCCEEDED(package.open(false)) && SUCCEEDED(package->GetFirstFaxID(&faxId)) && faxId != 0;
    }
    ~Lab() { relay.StopWorker(); }

    // Waits for the device's next job end after `ends`; false after 60 s.
    bool jobEnded(int ends) const
    {
        for (int i = 0; i < 6000; ++i) {
            if (device->fax()->records().jobEnds > ends)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Waits until the queue has no job left that is not done (the port ends the backend's job once
    // the fax server reported the send's end, after the device's job end); false after 60 s.
    static bool queueIdle()
    {
        for (int i = 0; i < 600; ++i) {
            cups_job_t* jobs = nullptr;
            const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "fax", 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(n, jobs);
            if (n == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Timed from lp to the device's job end; the queue then goes idle before the next fax.
    bool printAndWait(double* seconds = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        const int ends = device->fax()->records().jobEnds;
        const auto r = qvrtest::runChild("/usr/bin/lp",
                                         {"-h", cups->server(), "-d", "fax", "-o", "FaxNumber1=Custom.0123", "-o",
                                          "FaxAskBeforeSend=False", "-o", "FaxNotifyDelivery=False", pdf.string()},
                                         {}, 20000);
        const bool ended = r.exitCode == 0 && jobEnded(ends);
        if (seconds)
            *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ended && queueIdle();
    }
    bool sendStraight(double* seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        const int ends = device->fax()->records().jobEnds;
        faxrelay::RequestPackage package;
        if (FAILED(package.open(false)) || FAILED(package->SelectDevice(BSTR(plat::fromUtf8(address.ip())))) ||
            FAILED(package->SelectFax(faxId)) || FAILED(package->AddRecipient(BSTR(L"0123"), BSTR(L"0123"))) ||
            FAILED(package->StartSending(0)))
            return false;
        const bool ended = jobEnded(ends);
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        package->SelectFax(0);
        return ended;
    }

    qvrtest::TempHome home;
    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
    faxrelay::CFaxRelayModule relay;
    qvrtest::Child faxportd;
    std::unique_ptr<qvrtest::CupsLab> cups;
    fs::path pdf;
    ULONG faxId = 0;
    bool ok = false;
};

Lab& lab()
{
    static Lab l;
    return l;
}

// One fax of each kind in a brief run.
const int kFaxes = qvrbench::briefOr(1, 3);

} // namespace

// Each iteration one lp fax and one sent by the engine alone, in turns and each first every other
// time: the time shown is lp's, x_engine lp's time over the engine's.
static void BM_LpToTheDevicesJobEnd(benchmark::State& state)
{
    Lab& l = lab();
    if (!l.ok) {
        state.SkipWithError("the fax queue, its services or the device did not start");
        return;
    }
    qvrbench::inTurns(
        state, [&l](double& seconds) { return l.printAndWait(&seconds); },
        [&l](double& seconds) { return l.sendStraight(&seconds); }, "x_engine",
        "the fax did not reach the device's job end");
}
BENCHMARK(BM_LpToTheDevicesJobEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kFaxes);

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_LpToTheDevicesJobEnd", "the engine alone", qvrbench::Goal::TimeWithin, 1.2, "x_engine"}});
}
