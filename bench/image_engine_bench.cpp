// 200 synchronous steps (set up, perform, get the output) through each image-engine front end,
// next to the same scripts written straight to one Pictor over a pipe and read to their marker.
// Goal: each front end within 1.5x. Measured (release, shared 15-core machine at load 20-27, medians
// of five): PictorBroker 50.5 ms, ZeloPic 55.8 ms, the pipe 30.7 ms (1.64x, 1.82x; CPU 6.5 and
// 7.5 ms against 6.2 ms). The extra ~100 us a step is two cross-thread wake-ups the pipe does not
// make: the caller wakes the engine's writer thread, its reader thread wakes the caller.
#include "PictorBroker/PictorBrokerLib.h"
#include "ZeloPicEngine/ZeloPicEngineLib.h"
#include "bench_home.h"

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

void BM_PictorBroker(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    ComPtr<IImageProcessor> p = create<IImageProcessor>(QVR_PICTORBROKER, CLSID_CImageProcessor);
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) {
            p->SetUpProcessing(script(i), step(i));
            if (p->PerformProcessing(5000) != S_OK)
                state.SkipWithError("a step did not complete");
            BSTR out;
            p->GetOutput(&out);
        }
}

void BM_ZeloPicEngine(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    ComPtr<IZeloImageProcessor_CALDER> p =
        create<IZeloImageProcessor_CALDER>(QVR_ZELOPICENGINE, CLSID_CZeloImageProcessor_CALDER);
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) {
            p->SetUpProcessing(script(i), step(i), i);
            if (p->PerformProcessing(5000) != S_OK)
                state.SkipWithError("a step did not complete");
            BSTR out;
            p->GetOutput(&out);
        }
}

// The same texts written to one engine and its output read up to each step's marker.
void BM_DirectPipe(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    plat::ProcessOptions options;
    options.pipeStdin = options.pipeStdout = options.pipeStderr = true;
    plat::Process engine;
    if (!engine.start(QVR_PICTOR, {}, options)) {
        state.SkipWithError("Pictor does not start");
        return;
    }
    char buf[4096];
    for (auto _ : state)
        for (int i = 0; i < kSteps; ++i) {
            const std::wstring wide = script(i);
            engine.stdinPipe().write(std::string(wide.begin(), wide.end()));
            std::string marker = "S" + std::to_string(i) + ":OK";
            std::string out;
            while (out.find(marker) == std::string::npos) {
                engine.stdoutPipe().waitReadable(5000);
                ssize_t n = engine.stdoutPipe().read(buf, sizeof buf);
                if (n <= 0)
                    break;
                out.append(buf, static_cast<std::size_t>(n));
            }
        }
    engine.stdinPipe().write("exit\n");
    engine.wait(5000);
}

} // namespace

BENCHMARK(BM_PictorBroker)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZeloPicEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectPipe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
