// The script session's page request and page script through the Zelo front end and Pictor, next to
// scanimage on SANE's test backend and to the same leptonica calls made directly.
// Measured (release, loaded shared machine, medians of 5): the page request 165 ms against
// scanimage's 61 ms (2.7x) while Pictor held the page twice (the read bytes, then the image) and
// packed each pixel through a library call; 125 ms against 58 ms (2.2x) with whole lines made
// pixels as they arrive and packed in place. With the device's lines kept as they come and written
// by the engine's own uncompressed TIFF writer, single runs: 51 to 77 ms against 32 to 46 ms
// (1.3x to 2.0x). With the page written as a TIFF into an unnamed temporary file while it arrives
// and linked into place by ToTIFF: 25 to 45 ms against 29 to 66 ms (0.6x to 1.1x run by run;
// scanimage also starts a process and opens the device). When the engine brought each page to disk
// before its rename, to meet a full disk, 69 to 98 ms against 33 to 39 ms (load 2 to 5) and 16x
// beside a CI run's disk work; a local file system takes a file's room as it is written, so the
// engine now syncs only on others: medians of five 34 to 43 ms against 33 to 41 ms (0.8x to 1.1x,
// load 7). scanimage's time runs to the close of its whole page: the test backend can hang a run as
// it ends, after the page, and such a run is ended. Both rows now run beside their peer, in turns
// in every iteration: five runs at load 4-6, the page request 0.89x-1.00x of scanimage's time
// (1.05x-1.16x timed apart), the page script 0.83x-0.87x of leptonica's; at load 8-9, 0.81x-1.11x
// and 0.82x-0.92x.
#include "PixopScripts.h"
#include "ZeloPicEngine/ZeloPicEngineLib.h"
#include "bench_home.h"
#include "brief.h"
#include "goal.h"
#include "turns.h"

#include "plat/library.h"
#include "plat/process.h"
#include "plat/text.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A private SANE set-up (test backend, colour, A4 at most) and the bench's folder.
const fs::path& folder()
{
    static fs::path dir = [] {
        qvrbench::useTemporaryHome();
        fs::path d = fs::temp_directory_path() / ("pixop-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::ofstream(d / "dll.conf") << "test\n";
        std::ofstream(d / "test.conf") << "number_of_devices 1\nmode Color\ndepth 8\nresolution 300\n"
                                          "test-picture \"Color pattern\"\ngeometry_max 420.0\nbr_x 210.0\n"
                                          "br_y 297.0\n";
        ::setenv("SANE_CONFIG_DIR", d.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("pixop-bench-" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    return dir;
}

// A Zelo image processor from the built library.
ComPtr<IZeloImageProcessor_CALDER> processor()
{
    static plat::SharedLibrary lib(QVR_ZELOPICENGINE, {.keepMapped = true});
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    ComPtr<IClassFactory> factory;
    lib.function<GetClassObjectFn>("DllGetClassObject")(CLSID_CZeloImageProcessor_CALDER, IClassFactory::iid,
                                                        factory.putVoid());
    ComPtr<IZeloImageProcessor_CALDER> p;
    if (factory)
        factory->CreateInstance(nullptr, IZeloImageProcessor_CALDER::iid, p.putVoid());
    return p;
}

// Runs a script with its completion names synchronously.
HRESULT run(IZeloImageProcessor_CALDER* p, const pixop::Script& s, LONG timeout = 180000)
{
    p->SetUpProcessing(s.text, s.completions[0], s.resId);
    for (std::size_t i = 1; i < s.completions.size(); ++i)
        p->AddCompletionString(s.completions[i], s.resId);
    HRESULT hr = p->PerformProcessing(timeout);
    BSTR out;
    p->GetOutput(&out);
    return hr;
}

// Whether a TIFF holds every byte of the page its header describes.
bool wholePage(const fs::path& file)
{
    l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return !ec && pixReadHeader(file.c_str(), &format, &w, &h, &bps, &spp, &cmap) == 0 && w > 0 && h > 0 &&
           size >= std::uintmax_t(w) * std::uintmax_t(h) * std::uintmax_t(spp) * std::uintmax_t(bps) / 8;
}

// scanimage into a file; the seconds until it closed the whole page. SANE's test backend can hang a
// run as it ends, after the page (scanimage's last call unloads the backend, and the loader's lock it
// waits for is never freed): the run is timed to the file's close, and a run that has not ended a
// second later is ended.
bool scanimage(std::vector<std::string> arguments, const fs::path& out, double& seconds)
{
    arguments.insert(arguments.end(), {"--format=tiff", "-o", out.string()});
    fs::remove(out);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || ::inotify_add_watch(watch, out.parent_path().c_str(), IN_CLOSE_WRITE) < 0) {
        if (watch >= 0)
            ::close(watch);
        return false;
    }
    plat::Process p;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(60);
    bool closed = false;
    if (p.start("/usr/bin/scanimage", arguments, {})) {
        while (!closed && std::chrono::steady_clock::now() < deadline) {
            pollfd pfd{watch, POLLIN, 0};
            if (::poll(&pfd, 1, 100) > 0) {
                alignas(inotify_event) char events[4096];
                const ssize_t n = ::read(watch, events, sizeof(events));
                for (ssize_t at = 0; n > 0 && at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    if (e->len && out.filename() == e->name)
                        closed = true;
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
                if (closed)
                    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            } else if (!p.running()) {
                break; // ended without closing its page
            }
        }
        if (p.wait(1000) != plat::Process::WaitResult::Exited) {
            p.kill();
            p.wait(5000);
        } else if (p.exitCode() != 0) {
            closed = false;
        }
    }
    ::close(watch);
    return closed && wholePage(out);
}

// The scanimage run of the page request's page: its seconds to the close of the whole page.
bool scanimagePage(double& seconds)
{
    return scanimage({"-d", "test", "--mode", "Color", "--resolution", "300", "-x", "210", "-y", "297"},
                     folder() / "direct.tiff", seconds);
}

// The same page by scanimage.
void BM_ScanimageDirect(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = 0;
        if (!scanimagePage(seconds))
            state.SkipWithError("scanimage did not scan");
        state.SetIterationTime(seconds);
    }
}

// One 300 dpi A4 colour page by the first-page request and the same page by scanimage in every
// iteration, in turns (each first every other time): the time shown is the request's, x_scanimage
// the median of the pairs' ratios.
void BM_DoScanBesideScanimage(benchmark::State& state)
{
    const fs::path& dir = folder();
    auto p = processor();
    run(p.get(), pixop::OpenDSMScript(L"Software\\TavS2PC2\\0001"));
    run(p.get(), pixop::OpenSourceScript(1));
    run(p.get(), {L"dsm:SetColorMode('TWPT_RGB') dsm:SetResolution('300') dsm:SetPaperSource('Flat') "
                  L"dsm:SetRectangle({0,0,8.27,11.69})\n",
                  {L"SetColorMode", L"SetResolution", L"SetPaperSource", L"SetRectangle"},
                  0});
    // A page into a folder without one, as a session's first page and as scanimage's run goes.
    const auto request = [&](double& seconds) {
        fs::remove(dir / "S2PCRaw(page_0000).tiff");
        const auto start = std::chrono::steady_clock::now();
        const bool ok = run(p.get(), pixop::DoScanScript(-1, plat::fromUtf8(dir.string() + "/"), 0)) == S_OK;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
    };
    qvrbench::inTurns(state, request, scanimagePage, "x_scanimage", "the page did not come");
}

// A 600 dpi A4 colour page made once by scanimage.
const fs::path& page600()
{
    static fs::path file = [] {
        fs::path f = folder() / "page600.tiff";
        double seconds = 0;
        scanimage({"-d", "test", "--mode", "Color", "--resolution", "600", "-x", "210", "-y", "297"}, f, seconds);
        return f;
    }();
    return file;
}

// The page script's leptonica calls made here.
void leptonicaPage()
{
    const std::string in = page600().string(), out = (folder() / "direct-enh.tiff").string();
    setMsgSeverity(L_SEVERITY_NONE);
    Pix* pix = pixReadTiff(in.c_str(), 0);
    Pix* straight = pixDeskew(pix, 0);
    Pix* gray = pixConvertTo8(straight, 0);
    l_float32 level = 0, lo = 0, hi = 0;
    pixGetRankValueMasked(gray, nullptr, 0, 0, 2, 0.9f, &level, nullptr);
    Pix* normal = pixBackgroundNormSimple(straight, nullptr, nullptr);
    Pix* gray2 = pixConvertTo8(normal, 0);
    pixGetRankValueMasked(gray2, nullptr, 0, 0, 2, 0.01f, &lo, nullptr);
    pixGetRankValueMasked(gray2, nullptr, 0, 0, 2, 0.99f, &hi, nullptr);
    Pix* exposed = pixGammaTRC(nullptr, normal, 1.0f, static_cast<l_int32>(lo), static_cast<l_int32>(hi));
    Pix* result = pixConvertTo8(exposed, 0);
    pixWriteTiff(out.c_str(), result, IFF_TIFF_LZW, "w");
    for (Pix** p : {&pix, &straight, &gray, &normal, &gray2, &exposed, &result})
        pixDestroy(p);
}

// The page script of a grey scan with deskew, background removal and auto exposure, and the same
// leptonica calls made here, in every iteration in turns (each first every other time): the time
// shown is the script's, x_leptonica the median of the pairs' ratios.
void BM_PageScriptBesideLeptonica(benchmark::State& state)
{
    const std::wstring in = plat::fromUtf8(page600().string()),
                       out = plat::fromUtf8((folder() / "enh.tiff").string());
    auto p = processor();
    pixop::Script s{
        L"img=FromTIFF('" + in +
            L"') arresult=Deskew({'IM',img},{'LR',0},{'OR',0}) img=arresult[1] level=GetBkgLevel(img) "
            L"img=BackgroundRemoval(img, level) exposure=GetAutoExposure(img) img=SetExposure(img, "
            L"exposure) img=ToGray(img) ToTIFF(img,'" +
            out + L"')\n img=nil collectgarbage('collect')",
        {L"FromTIFF", L"Deskew", L"GetBkgLevel", L"BackgroundRemoval", L"GetAutoExposure", L"SetExposure",
         L"ToGray", L"ToTIFF"},
        4535};
    // The engine started before the first page, as the leptonica calls need none.
    run(p.get(), {L"print('Started:OK')\n", {L"Started"}, 0});
    const auto script = [&](double&) { return run(p.get(), s) == S_OK; };
    const auto direct = [](double&) {
        leptonicaPage();
        return true;
    };
    qvrbench::inTurns(state, script, direct, "x_leptonica", "the page script failed");
}

// The same leptonica calls alone.
void BM_PageLeptonicaDirect(benchmark::State& state)
{
    for (auto _ : state)
        leptonicaPage();
}

} // namespace

// A page takes tens of milliseconds, which a loaded machine's scheduling and disk sway run by run:
// five pairs, whose ratios' median the goal reads.
BENCHMARK(BM_DoScanBesideScanimage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qvrbench::briefOr(1, 5))
    ->UseManualTime();
BENCHMARK(BM_ScanimageDirect)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseManualTime();
BENCHMARK(BM_PageScriptBesideLeptonica)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qvrbench::briefOr(1, 3))
    ->UseManualTime();
BENCHMARK(BM_PageLeptonicaDirect)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_DoScanBesideScanimage", "BM_ScanimageDirect", qvrbench::Goal::TimeWithin, 1.3, "x_scanimage"},
         {"BM_PageScriptBesideLeptonica", "BM_PageLeptonicaDirect", qvrbench::Goal::TimeWithin, 1.2,
          "x_leptonica"}});
}
