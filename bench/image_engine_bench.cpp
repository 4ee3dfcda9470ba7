// 200 synchronous steps (set up, perform, get the output) through each image-engine front end,
// next to the same scripts written straight to one Pictor over a pipe and read to their marker, in
// turns in every iteration (each front end with a pipe of its own). Goal: each front end within 1.5x.
// Measured (release, shared 15-core machine at load 16-18, medians of five, three runs): PictorBroker
// 10.6, 8.44 and 14.2 ms against the pipe's 10.6, 7.90 and 28.1 ms (1.00x, 1.07x, 0.51x);
// ZeloPic 11.3, 9.10 and 29.6 ms (1.07x, 1.15x, 1.05x). A step's script is written by the
// calling thread while the pipe has room and its reply read there while the caller waits, as the
// pipe does; before, the caller woke the engine's writer thread and its reader thread woke the
// caller, two cross-thread wake-ups a step: 1.6x-4.7x and 2.1x-5.3x in the same runs.
// With the trace switch read from the environment only when it changed, the named mutex's thread id
// kept and no second look at an empty error pipe: a Zelo step 22 system calls to 9 (the pipe's 6)
// and about 22 K instructions to 13 K (getenv's 7 K gone); at load 10-32, PictorBroker 1.01x-1.33x
// and ZeloPic 0.97x-1.44x of the pipe (1.36x and 1.80x before, at load 30).
// With the engine's pipe ends non-blocking (a write that finds no room is refused whole, a read
// that finds nothing returns at once): a Zelo step 7 system calls (the pipe's 6; no look at the
// room before the write nor at the output's count before its read). Pinned to four cores at load
// 18-21, medians of five, four runs interleaved with a build without it: ZeloPic 1.06x-1.15x of
// the pipe (1.05x-1.13x without), its caller's CPU 1.26x-1.38x of the pipe's (1.37x-1.53x).
// Timed apart, PictorBroker read 1.20x and ZeloPic 1.47x in runs of the same day; side by side,
// five runs at load 7-8: PictorBroker 1.00x-1.54x (one behind), ZeloPic 0.94x-1.36x. PictorBroker
// woke its writer thread at every reply, there to find nothing to tell in a run without events (6
// of a step's 9 futex calls in the whole trace; ZeloPic and the pipe 3, the engine's own); woken
// only for a run's end to tell, five runs at load 9-10: PictorBroker 1.01x-1.15x, ZeloPic 1.08x-1.24x.
#include "PictorBroker/PictorBrokerLib.h"
#include "ZeloPicEngine/ZeloPicEngineLib.h"
#include "bench_home.h"
#include "goal.h"
#include "turns.h"

#include "plat/library.h"
#include "plat/process.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kSteps = 200;

// The script and completion string of step i.
std::wstring script(int i)
{
    return L"n = (n or 0) + 1 print('S" + std::to_wstring(i) + L":OK')\n";
}
std::wstring step(int i)
{
    return L"S" + std::to_wstring(i);
}

// An object of the class from the library's own class object.
template <class I> ComPtr<I> create(const char* library, REFCLSID clsid)
{
    static plat::SharedLibrary lib;
    if (!lib.loaded() || lib.name() != library)
        lib.load(library, {.keepMapped = true});
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    ComPtr<IClassFactory> factory;
    lib.function<GetClassObjectFn>("DllGetClassObject")(clsid, IClassFactory::iid, factory.putVoid());
    ComPtr<I> object;
    if (factory)
        factory->CreateInstance(nullptr, I::iid, object.putVoid());
    return object;
}

// The texts written straight to one engine over a pipe and its output read up to each step's marker.
class DirectPipe {
public:
    DirectPipe()
    {
        plat::ProcessOptions options;
        options.pipeStdin = options.pipeStdout = options.pipeStderr = true;
        started_ = engine_.start(QVR_PICTOR, {}, options);
    }
    ~DirectPipe()
    {
        if (started_) {
            engine_.stdinPipe().write("exit\n");
            engine_.wait(5000);
        }
    }
    bool started() const { return started_; }

    // The 200 steps; false when the engine's output ended before a marker.
    bool steps()
    {
        char buf[4096];
        for (int i = 0; i < kSteps; ++i) {
            const std::wstring wide = script(i);
            engine_.stdinPipe().write(std::string(wide.begin(), wide.end()));
            const std::string marker = "S" + std::to_string(i).append(":OK");
            std::string out;
            while (out.find(marker) == std::string::npos) {
                engine_.stdoutPipe().waitReadable(5000);
                ssize_t n = engine_.stdoutPipe().read(buf, sizeof buf);
                if (n <= 0)
                    return false;
                out.append(buf, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

private:
    plat::Process engine_;
    bool started_ = false;
};

// The 200 steps through a front end and straight over the pipe in every iteration, in turns (each
// first every other time): the time shown is the front end's, x_pipe the median of the pairs' ratios.
template <class Steps> void besidePipe(benchmark::State& state, Steps&& frontEnd)
{
    DirectPipe pipe;
    if (!pipe.started()) {
        state.SkipWithError("Pictor does not start");
        return;
    }
    const auto straight = [&](double&) { return pipe.steps(); };
    // Both warmed alike: the front end starts its engine on its first step.
    double unused = 0;
    if (!frontEnd(unused) || !straight(unused)) {
        state.SkipWithError("a step did not complete");
        return;
    }
    qvrbench::inTurns(state, frontEnd, straight, "x_pipe", "a step did not complete");
}

void BM_PictorBrokerBesidePipe(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    ComPtr<IImageProcessor> p = create<IImageProcessor>(QVR_PICTORBROKER, CLSID_CImageProcessor);
    besidePipe(state, [&](double&) {
        for (int i = 0; i < kSteps; ++i) {
            p->SetUpProcessing(script(i), step(i));
            if (p->PerformProcessing(5000) != S_OK)
                return false;
            BSTR out;
            p->GetOutput(&out);
        }
        return true;
    });
}

void BM_ZeloPicEngineBesidePipe(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    ComPtr<IZeloImageProcessor_CALDER> p =
        create<IZeloImageProcessor_CALDER>(QVR_ZELOPICENGINE, CLSID_CZeloImageProcessor_CALDER);
    besidePipe(state, [&](double&) {
        for (int i = 0; i < kSteps; ++i) {
            p->SetUpProcessing(script(i), step(i), i);
            if (p->PerformProcessing(5000) != S_OK)
                return false;
            BSTR out;
            p->GetOutput(&out);
        }
        return true;
    });
}

// The pipe's steps alone.
void BM_DirectPipe(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    DirectPipe pipe;
    if (!pipe.started()) {
        state.SkipWithError("Pictor does not start");
        return;
    }
    for (auto _ : state)
        if (!pipe.steps()) {
            state.SkipWithError("a step did not complete");
            return;
        }
}

} // namespace

BENCHMARK(BM_PictorBrokerBesidePipe)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ZeloPicEngineBesidePipe)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_DirectPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// The repetitions of the three interleaved, so a change of the machine's load between them does
// not pass for a difference; the command line may say otherwise.
int main(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    return qvrbench::runWithGoals(
        argc, argv, {interleave},
        {{"BM_PictorBrokerBesidePipe", "BM_DirectPipe", qvrbench::Goal::TimeWithin, 1.5, "x_pipe"},
         {"BM_ZeloPicEngineBesidePipe", "BM_DirectPipe", qvrbench::Goal::TimeWithin, 1.5, "x_pipe"}});
}
