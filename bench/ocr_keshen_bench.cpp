// One A4 page at 300 dpi into a text document: through the Keshen wrapper's job and polling, and
// straight through Tesseract on the same page, in turns in every iteration.
// Measured (release, shared 15-core machine): timed apart 1.22x at load 65-72; side by side, five
// runs at load 6-7: 0.92x-0.97x, and 0.93x-0.97x at load 9-10.
#include "OcrPage.h"
#include "bench_home.h"
#include "brief.h"
#include "direct_tesseract.h"
#include "goal.h"
#include "turns.h"

#include "plat/library.h"
#include "plat/text.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The page, drawn once in the benchmark's home.
const fs::path& page()
{
    static const fs::path path = [] {
        qvrbench::useTemporaryHome();
        const fs::path p = fs::path(std::getenv("XDG_DATA_HOME")).parent_path() / "page.png";
        ocrtest::drawPage(p);
        return p;
    }();
    return path;
}

ComPtr<IKeshenOCRWrapper> createWrapper()
{
    static plat::SharedLibrary lib(QVR_WRAPKESHENOCR, {.keepMapped = true});
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    ComPtr<IClassFactory> factory;
    lib.function<GetClassObjectFn>("DllGetClassObject")(CLSID_KeshenOCRWrapper, IClassFactory::iid,
                                                        factory.putVoid());
    ComPtr<IKeshenOCRWrapper> object;
    if (factory)
        factory->CreateInstance(nullptr, IKeshenOCRWrapper::iid, object.putVoid());
    return object;
}

// A wrapper job over the page and Tesseract straight over it in every iteration, in turns (each
// first every other time): the time shown is the job's, x_tesseract the median of the pairs' ratios.
void BM_KeshenWrapperBesideTesseract(benchmark::State& state)
{
    const fs::path input = page();
    ComPtr<IKeshenOCRWrapper> w = createWrapper();
    if (!w || w->InitOCR(KESHEN_FORMAT_TEXT, KESHEN_LANGUAGE_ENGLISH) != S_OK) {
        state.SkipWithError("no engine");
        return;
    }
    qvrbench::DirectTesseract direct({input}, input.parent_path() / "direct.txt");
    if (!direct.ready()) {
        state.SkipWithError("no language data");
        return;
    }
    w->SetOutputFilename(BSTR(plat::fromUtf8((input.parent_path() / "wrapped.txt").string())));
    SAFEARRAY files(VT_BSTR, 0);
    files.append(VARIANT(plat::fromUtf8(input.string())));
    SAFEARRAY* p = &files;
    // A job polled as the scan program polls it.
    const auto job = [&](double&) {
        if (w->StartOCR(1, &p) != S_OK)
            return false;
        LONG percent = 0;
        while (w->GetProgressPercent(&percent) == S_OK && percent < 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    };
    const auto straight = [&](double&) {
        direct.recognise();
        return true;
    };
    qvrbench::inTurns(state, job, straight, "x_tesseract", "job refused");
}

void BM_DirectTesseract(benchmark::State& state)
{
    qvrbench::DirectTesseract direct({page()}, page().parent_path() / "direct.txt");
    if (!direct.ready()) {
        state.SkipWithError("no language data");
        return;
    }
    for (auto _ : state)
        direct.recognise();
}

} // namespace

BENCHMARK(BM_KeshenWrapperBesideTesseract)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(qvrbench::briefOr(1, 5));
BENCHMARK(BM_DirectTesseract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(argc, argv, {},
                                  {{"BM_KeshenWrapperBesideTesseract", "BM_DirectTesseract",
                                    qvrbench::Goal::TimeWithin, 1.1, "x_tesseract"}});
}
