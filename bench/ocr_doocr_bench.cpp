// Ten A4 pages at 300 dpi into one text document: through the scan processor's DoOCR with the
// Keshen wrapper, and straight through Tesseract on the same pages.
#include "OcrPage.h"
#include "ProcessorFixtures.h"
#include "bench_home.h"
#include "brief.h"
#include "goal.h"

#include "ocrcore/OcrDocument.h"
#include "plat/library.h"
#include "plat/text.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 10;

// The ten pages, drawn once in the benchmark's home, and their folder.
const fs::path& folder()
{
    static const fs::path path = [] {
        qvrbench::useTemporaryHome();
        const fs::path dir = fs::path(std::getenv("XDG_DATA_HOME")).parent_path() / "Scans";
        fs::create_directories(dir);
        ocrtest::drawPage(dir / "page.png");
        for (int i = 0; i < kPages; ++i)
            fs::copy_file(dir / "page.png", dir / ("Scan_" + std::to_string(i) + ".png"),
                          fs::copy_options::overwrite_existing);
        return dir;
    }();
    return path;
}

std::vector<std::wstring> pageNames()
{
    std::vector<std::wstring> names;
    for (int i = 0; i < kPages; ++i)
        names.push_back(plat::fromUtf8("Scan_" + std::to_string(i) + ".png"));
    return names;
}

void BM_DoOCR(benchmark::State& state)
{
    const fs::path dir = folder();
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("ocr_doocr_bench"), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    static plat::SharedLibrary lib(QVR_WRAPKESHENOCR, {.keepMapped = true});
    using RegisterFn = HRESULT (*)();
    if (lib.function<RegisterFn>("DllRegisterServer")() != S_OK) {
        state.SkipWithError("no wrapper");
        return;
    }
    auto p = plat::com::makeObject<CS2PCScanProcessor>();
    tagS2PC_ConnectionInfo record{};
    std::string text = s2pctest::ProfileText({.saveTo = dir.string(), .ocr = "1", .ocrLanguage = "1",
                                              .ocrFormat = "14", .scanMethod = "Light Pixop", .keshen = "1"});
    if (!p->create() || !p->SetScanProfile(text, 0, &record)) {
        state.SkipWithError("no processor");
        return;
    }
    for (auto _ : state) {
        *p->ResultFiles() = pageNames();
        std::vector<std::wstring> out;
        p->DoOCR(out);
        if (out.size() != 1) {
            state.SkipWithError("no document");
            return;
        }
    }
}

void BM_DirectTesseract(benchmark::State& state)
{
    const fs::path dir = folder();
    ocrcore::useOneRecognitionThread();
    tesseract::TessBaseAPI api;
    if (api.Init(ocrcore::systemTessdata().c_str(), "eng") != 0) {
        state.SkipWithError("no language data");
        return;
    }
    for (auto _ : state) {
        std::ofstream out(dir / "direct.txt");
        for (int i = 0; i < kPages; ++i) {
            Pix* pix = pixRead((dir / ("Scan_" + std::to_string(i) + ".png")).c_str());
            api.SetImage(pix);
            api.SetSourceResolution(300);
            api.Recognize(nullptr);
            std::unique_ptr<char[]> page(api.GetUTF8Text());
            out << page.get();
            api.Clear();
            pixDestroy(&pix);
        }
    }
}

} // namespace

BENCHMARK(BM_DoOCR)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(qvrbench::briefOr(1, 2));
BENCHMARK(BM_DirectTesseract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(qvrbench::briefOr(1, 2));

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(argc, argv, {},
                                  {{"BM_DoOCR", "BM_DirectTesseract", qvrbench::Goal::TimeWithin, 1.2}});
}
