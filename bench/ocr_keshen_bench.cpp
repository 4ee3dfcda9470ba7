// One A4 page at 300 dpi into a text document: through the Keshen wrapper's job and polling, and
// straight through Tesseract on the same page.
#include "OcrPage.h"
#include "bench_home.h"
#include "goal.h"

#include "ocrcore/OcrDocument.h"
#include "plat/library.h"
#include "plat/text.h"
#include "wrapKeshenOCR/wrapKeshenOCRLib.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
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

void BM_KeshenWrapper(benchmark::State& state)
{
    const fs::path input = page();
    ComPtr<IKeshenOCRWrapper> w = createWrapper();
    if (!w || w->InitOCR(KESHEN_FORMAT_TEXT, KESHEN_LANGUAGE_ENGLISH) != S_OK) {
        state.SkipWithError("no engine");
        return;
    }
    w->SetOutputFilename(BSTR(plat::fromUtf8((input.parent_path() / "wrapped.txt").string())));
    SAFEARRAY files(VT_BSTR, 0);
    files.append(VARIANT(plat::fromUtf8(input.string())));
    SAFEARRAY* p = &files;
    for (auto _ : state) {
        if (w->StartOCR(1, &p) != S_OK) {
            state.SkipWithError("job refused");
            return;
        }
        LONG percent = 0;
        while (w->GetProgressPercent(&percent) == S_OK && percent < 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void BM_DirectTesseract(benchmark::State& state)
{
    const fs::path input = page();
    ocrcore::useOneRecognitionThread();
    tesseract::TessBaseAPI api;
    if (api.Init(ocrcore::systemTessdata().c_str(), "eng") != 0) {
        state.SkipWithError("no language data");
        return;
    }
    for (auto _ : state) {
        Pix* pix = pixRead(input.c_str());
        api.SetImage(pix);
        api.SetSourceResolution(300);
        api.Recognize(nullptr);
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        std::ofstream(input.parent_path() / "direct.txt") << text.get();
        api.Clear();
        pixDestroy(&pix);
    }
}

} // namespace

BENCHMARK(BM_KeshenWrapper)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DirectTesseract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {}, {{"BM_KeshenWrapper", "BM_DirectTesseract", qvrbench::Goal::TimeWithin, 1.1}});
}
