// Ten A4 pages at 300 dpi into one text document: through the scan processor's DoOCR with the
// Keshen wrapper, and straight through Tesseract on the same pages, in turns in every iteration.
// Measured (release, shared 15-core machine): timed apart 1.08-1.09x quiet and 1.39x at load 65-72;
// side by side 1.14x, 1.17x and 1.17x at load 2-4 while the wrapper's engine paused 500 ms as it
// was made (of about 600 ms more than the peer's; the rest its language data, read once by the
// peer); without the pause 1.02x-1.06x at load 8-9 (five runs).
#include "OcrPage.h"
#include "ProcessorFixtures.h"
#include "bench_home.h"
#include "brief.h"
#include "direct_tesseract.h"
#include "goal.h"
#include "turns.h"

#include "plat/library.h"
#include "plat/text.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Ten pages; a brief run takes two.
const int kPages = qvrbench::briefOr(2, 10);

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

// The peer over the ten pages.
qvrbench::DirectTesseract directTesseract(const fs::path& dir)
{
    std::vector<fs::path> pages;
    for (int i = 0; i < kPages; ++i)
        pages.push_back(dir / ("Scan_" + std::to_string(i) + ".png"));
    return {pages, dir / "direct.txt"};
}

std::vector<std::wstring> pageNames()
{
    std::vector<std::wstring> names;
    for (int i = 0; i < kPages; ++i)
        names.push_back(plat::fromUtf8("Scan_" + std::to_string(i) + ".png"));
    return names;
}

// DoOCR over the ten pages and Tesseract straight over them in every iteration, in turns (each
// first every other time): the time shown is DoOCR's, x_tesseract the median of the pairs' ratios.
void BM_DoOCRBesideTesseract(benchmark::State& state)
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
    qvrbench::DirectTesseract direct = directTesseract(dir);
    if (!direct.ready()) {
        state.SkipWithError("no language data");
        return;
    }
    const auto doOCR = [&](double&) {
        *p->ResultFiles() = pageNames();
        std::vector<std::wstring> out;
        p->DoOCR(out);
        return out.size() == 1;
    };
    const auto straight = [&](double&) {
        direct.recognise();
        return true;
    };
    qvrbench::inTurns(state, doOCR, straight, "x_tesseract", "no document");
}

void BM_DirectTesseract(benchmark::State& state)
{
    qvrbench::DirectTesseract direct = directTesseract(folder());
    if (!direct.ready()) {
        state.SkipWithError("no language data");
        return;
    }
    for (auto _ : state)
        direct.recognise();
}

} // namespace

BENCHMARK(BM_DoOCRBesideTesseract)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(qvrbench::briefOr(1, 3));
BENCHMARK(BM_DirectTesseract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(qvrbench::briefOr(1, 2));

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_DoOCRBesideTesseract", "BM_DirectTesseract", qvrbench::Goal::TimeWithin, 1.2, "x_tesseract"}});
}
