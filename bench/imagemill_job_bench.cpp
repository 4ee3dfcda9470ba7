// A 20-sheet scan, processing and save job through the Kiln object, next to the same three templates
// filled the same way and written straight to one Pictor, with the saved files moved to the same
// names and the intermediate pages deleted, in one run on SANE's test backend.
// Measured (release, shared 15-core machine at load 20-27, medians of five): 2362 ms against
// 2446 ms (0.97x). Later 1.10-1.13x at load 5-8 (1.73x beside a CI run, timed apart) while the
// image processor told of each run's end only at its writer's next pause and 100 ms later, three
// runs a job; told at once, 0.90-1.01x timed apart, 1.18x in one run at load 18. Each Kiln job now
// has the straight job beside it, in turns: 0.92-0.99x at load 10-13 (five runs).
#include "CScriptTemplate.h"
#include "EngineOutput.h"
#include "EventSink.h"
#include "bench_home.h"
#include "brief.h"
#include "goal.h"
#include "imagemill/ImageMillLib.h"

#include "plat/com_connection.h"
#include "plat/library.h"
#include "plat/process.h"
#include "plat/text.h"

#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kSheets = 20;
using InstallFn = HRESULT (*)(BOOL, const wchar_t*);

// The bench's folder with a private SANE set-up (test backend, grey pages at 300 dpi, the profiles' default), the image
// processor registered in the temporary home, and the Qt loop the events need.
const fs::path& folder()
{
    static fs::path dir = [] {
        qvrbench::useTemporaryHome();
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("imagemill_job_bench"), nullptr};
        static QCoreApplication app(argc, argv);
        fs::path d = fs::temp_directory_path() / ("imagemill-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::ofstream(d / "dll.conf") << "test\n";
        std::ofstream(d / "test.conf") << "number_of_devices 1\nmode Gray\ndepth 8\nresolution 300\n";
        ::setenv("SANE_CONFIG_DIR", d.c_str(), 1);
        // The engines read the sheet count from the environment they start with.
        ::setenv("PICTOR_SANE_SHEETS", std::to_string(kSheets).c_str(), 1);
        // The test backend's feeder runs empty after ten pages: the rest come from its flatbed.
        ::setenv("PICTOR_SANE_TEST", "11:source=Flatbed", 1);
        static plat::SharedLibrary broker(QVR_PICTORBROKER, {.keepMapped = true});
        broker.function<InstallFn>("DllInstall")(TRUE, L"user");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("imagemill-bench-" + std::to_string(::getpid())), ec);
        });
        return d;
    }();
    return dir;
}

// Empty scan, processing and output folders for one job.
void freshFolders()
{
    for (const char* name : {"scan", "proc", "out"}) {
        fs::remove_all(folder() / name);
        fs::create_directories(folder() / name);
    }
}

std::wstring wide(const fs::path& p)
{
    return plat::fromUtf8(p.string());
}

// Runs the Qt loop, sleeping while nothing is queued, until the count reaches n.
bool waitFor(scanframe::test::EventSink& sink, DISPID id, std::size_t n)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    QTimer tick;
    tick.start(100);
    while (sink.calls(id).size() < n && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return sink.calls(id).size() >= n;
}

// The same job straight to a Pictor of its own (below): one job, `spent` its time; false when it
// did not complete.
struct StraightJobs;
std::shared_ptr<StraightJobs> straightJobs();
bool runStraight(StraightJobs& jobs, std::chrono::duration<double>& spent);

void BM_KilnJob(benchmark::State& state)
{
    folder();
    static plat::SharedLibrary mill(QVR_IMAGEMILL, {.keepMapped = true});
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    ComPtr<IClassFactory> factory;
    mill.function<GetClassObjectFn>("DllGetClassObject")(CLSID_Kiln, IClassFactory::iid, factory.putVoid());
    ComPtr<IKiln> kiln;
    if (!factory || factory->CreateInstance(nullptr, IKiln::iid, kiln.putVoid()) != S_OK || kiln->Initialize() != S_OK ||
        kiln->SetAppKey(L"HKCU\\Software\\TavS2PC2\\0001") != S_OK) {
        state.SkipWithError("no Kiln object");
        return;
    }
    auto sink = plat::com::makeObject<scanframe::test::EventSink>(DIID__IKilnEvents);
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    kiln.as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IKilnEvents, point.put());
    point->Advise(sink.get(), &cookie);
    if (kiln->Start(Kiln::Action_GetCaps) != S_OK || !waitFor(*sink, Kiln::DISPID_GET_CAPS, 1)) {
        state.SkipWithError("no capabilities");
        return;
    }
    // Sets up one job's parameters.
    auto prepare = [&] {
        freshFolders();
        ComPtr<IPropertyBag> scan, proc, save, rotate, background;
        kiln->GetScanParams(scan.put());
        const std::pair<const wchar_t*, VARIANT> values[] = {
            {L"Preview", VARIANT(LONG(0))},                     {L"PreviewFolder", VARIANT(L"")},
            {L"DestFolder", VARIANT(wide(folder() / "scan"))}, {L"FileNamePrefix", VARIANT(L"S")},
            {L"PaperSource", VARIANT(L"ADF")},                 {L"ColorMode", VARIANT(L"TWPT_GRAY")},
            {L"Resolution", VARIANT(L"300")},                  {L"RectL", VARIANT(0.0)},
            {L"RectT", VARIANT(0.0)},                          {L"RectR", VARIANT(8.27)},
            {L"RectB", VARIANT(11.69)}};
        for (const auto& [name, value] : values) {
            VARIANT v = value;
            scan->Write(name, &v);
        }
        kiln->SetScanParams(scan.get());
        kiln->CreatePropertyBag(proc.put());
        VARIANT procDest(wide(folder() / "proc")), prefix(L"S"), out(wide(folder() / "out")), name(L"Out"),
            format(L"FF_TIFF1P");
        proc->Write(L"DestFolder", &procDest);
        proc->Write(L"FileNamePrefix", &prefix);
        kiln->GetDefEnhParams(L"AutoRotate", rotate.put());
        kiln->GetDefEnhParams(L"BackgroundRemoval", background.put());
        SAFEARRAY algorithms(VT_UNKNOWN);
        algorithms.append(VARIANT(ComPtr<IUnknown>(rotate.get())));
        algorithms.append(VARIANT(ComPtr<IUnknown>(background.get())));
        const SAFEARRAY none(VT_BSTR);
        kiln->SetProcParams(&none, proc.get(), &algorithms);
        kiln->CreatePropertyBag(save.put());
        save->Write(L"DestFolder", &out);
        save->Write(L"FileNamePrefix", &name);
        save->Write(L"FileFormat", &format);
        kiln->SetSaveParams(&none, save.get());
    };
    // Runs one job: empty when it completed, else what went wrong.
    auto job = [&]() -> std::string {
        const std::size_t before = sink->calls(Kiln::DISPID_COMPLETED).size();
        HRESULT hr = kiln->Start(Kiln::Action_Scan | Kiln::Action_Proc | Kiln::Action_Save);
        if (hr != S_OK || !waitFor(*sink, Kiln::DISPID_COMPLETED, before + 1))
            return "the job did not complete: " + std::to_string(hr);
        // rgvarg holds the result last.
        if (LONG result = sink->calls(Kiln::DISPID_COMPLETED).back().args[3].lVal; result != S_OK)
            return "the job failed: " + std::to_string(result);
        return {};
    };
    // The same job straight to a Pictor of its own after each, so both meet the same moment of a
    // shared machine: x_straight is the Kiln jobs' time over the straight ones'.
    const std::shared_ptr<StraightJobs> straight = straightJobs();
    std::chrono::duration<double> kilnTime{}, straightTime{}, spent{};
    // The engines start their Pictor on their first run, outside the measurement.
    prepare();
    job();
    if (!runStraight(*straight, spent)) {
        state.SkipWithError("the scripts did not complete straight");
        return;
    }
    double files = 0;
    for (auto _ : state) {
        prepare();
        const auto begin = std::chrono::steady_clock::now();
        if (std::string why = job(); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        files = static_cast<double>(std::distance(fs::directory_iterator(folder() / "out"), {}));
        if (!runStraight(*straight, spent)) {
            state.SkipWithError("the scripts did not complete straight");
            break;
        }
        kilnTime += took;
        straightTime += spent;
        state.SetIterationTime(took.count());
    }
    state.counters["files"] = files;
    if (straightTime.count() > 0)
        state.counters["x_straight"] = kilnTime.count() / straightTime.count();
    point->Unadvise(cookie);
    kiln->Terminate();
}

// One template filled as the engines fill it.
std::string filled(const char* name, const std::vector<std::pair<std::wstring, std::wstring>>& strings,
                   const std::vector<std::pair<std::wstring, std::wstring>>& values)
{
    imagemill::CScriptTemplate t;
    std::wifstream in((fs::path(QVR_IMAGEMILL).parent_path() / name).string());
    t.LoadStream(in);
    for (const auto& [k, v] : strings)
        t.SetString(k, v);
    for (const auto& [k, v] : values)
        t.SetValue(k, v);
    t.SetString(L"${AppKey}", L"HKCU\\Software\\TavS2PC2\\0001");
    t.SetString(L"${TEMP}", wide(folder()));
    t.Preprocess();
    return plat::toUtf8(t.GetScriptText());
}

// Writes a script and reads the output up to its completion; the paths after the message prefix.
bool runScript(plat::Process& engine, const std::string& script, const std::string& completion,
               const std::string& prefix, std::vector<std::wstring>& paths)
{
    engine.stdinPipe().write(script);
    std::string out;
    char buf[4096];
    while (out.find(completion + ":OK") == std::string::npos) {
        if (out.find(completion + ":FAIL") != std::string::npos || !engine.stdoutPipe().waitReadable(300000))
            return false;
        ssize_t n = engine.stdoutPipe().read(buf, sizeof buf);
        if (n <= 0)
            return false;
        out.append(buf, static_cast<std::size_t>(n));
    }
    paths.clear();
    for (std::size_t at = out.find(prefix + ": \""); at != std::string::npos; at = out.find(prefix + ": \"", at + 1)) {
        std::size_t start = at + prefix.size() + 3, end = out.find('"', start);
        paths.push_back(plat::fromUtf8(out.substr(start, end - start)));
    }
    return true;
}

// A Lua table of the paths.
std::wstring table(const std::vector<std::wstring>& paths)
{
    return imagemill::MakeFileListTable(paths);
}

// One Pictor that the three templates are written to straight, filled the same way the Kiln object
// fills them.
struct StraightJobs {
    plat::Process engine;
    bool started = false;

    StraightJobs()
    {
        plat::ProcessOptions options;
        options.pipeStdin = options.pipeStdout = true;
        started = engine.start((fs::path(QVR_IMAGEMILL).parent_path() / "Pictor").string(), {}, options);
    }
    ~StraightJobs()
    {
        if (started) {
            engine.stdinPipe().write("exit\n");
            engine.wait(5000);
        }
    }

    // One job; `spent` gets its time from the start of the scan script (the scan script is filled
    // beforehand, as the Kiln object fills it before its start).
    bool run(std::chrono::duration<double>& spent)
    {
        const std::vector<std::pair<std::wstring, std::wstring>> jac = {
            {L"${JacMode}", L"NONE"}, {L"${JacGroup}", L"USER"}, {L"${JacUser}", L""}, {L"${JacPass}", L""}};
        freshFolders();
        auto strings = jac;
        for (auto kv : std::vector<std::pair<std::wstring, std::wstring>>{
                 {L"${DocSource}", L"ADF"}, {L"${DestFolder}", wide(folder() / "scan")}, {L"${FileName}", L"S"},
                 {L"${ColorMode}", L"TWPT_GRAY"}, {L"${CMS}", L""}, {L"${Resolution}", L"300"}, {L"${RectL}", L"0"},
                 {L"${RectT}", L"0"}, {L"${RectR}", L"8.27"}, {L"${RectB}", L"11.69"}})
            strings.push_back(kv);
        const std::string scan = filled("Scan.lua", strings, {});
        const auto begin = std::chrono::steady_clock::now();
        std::vector<std::wstring> scans, procs, saved;
        bool ok = runScript(engine, scan, "ScanEnd", "ScanPage", scans);
        const std::string proc = filled(
            "Proc.lua", {{L"${DestFolder}", wide(folder() / "proc")}, {L"${FileName}", L"S"}},
            {{L"${SrcFiles}", table(scans)},
             {L"${Algorithms}", L"{'AutoRotate','BackgroundRemoval',}"},
             {L"${PredBackgroundRemoval_Level}", L"0"},
             {L"${PredMultiCrop_Rects}", L"{}"},
             {L"${PredCrop_L}", L"nil"},
             {L"${PredCrop_T}", L"nil"},
             {L"${PredCrop_R}", L"nil"},
             {L"${PredCrop_B}", L"nil"},
             {L"${PredIsBlankPage_Remove}", L"nil"},
             {L"${PredWatermark_Text}", L"nil"},
             {L"${PredWatermark_FontName}", L"nil"},
             {L"${PredWatermark_FontSize}", L"nil"},
             {L"${PredWatermark_FontStyle}", L"nil"},
             {L"${PredWatermark_Color}", L"nil"},
             {L"${PredWatermark_Alpha}", L"nil"},
             {L"${PredWatermark_Angle}", L"nil"},
             {L"${PredWatermark_Image}", L"nil"}});
        ok = ok && runScript(engine, proc, "ProcEnd", "ProcPage", procs);
        for (const std::wstring& p : scans)
            fs::remove(plat::toUtf8(p));
        const std::string save =
            filled("Save.lua", {{L"${DestFolder}", wide(folder() / "out")}, {L"${FileName}", L"Out"}, {L"${FileFormat}", L"FF_TIFF1P"}},
                   {{L"${SrcFiles}", table(procs)}, {L"${JpegCompression}", L"nil"}});
        ok = ok && runScript(engine, save, "SaveEnd", "SavePage", saved);
        for (std::size_t i = 0; i < saved.size(); ++i)
            fs::rename(plat::toUtf8(saved[i]),
                       folder() / "out" / (i == 0 ? std::string("Out.tif") : "Out(" + std::to_string(i + 1) + ").tif"));
        for (const std::wstring& p : procs)
            fs::remove(plat::toUtf8(p));
        spent = std::chrono::steady_clock::now() - begin;
        return ok && saved.size() == static_cast<std::size_t>(kSheets);
    }
};

std::shared_ptr<StraightJobs> straightJobs()
{
    return std::make_shared<StraightJobs>();
}

bool runStraight(StraightJobs& jobs, std::chrono::duration<double>& spent)
{
    return jobs.started && jobs.run(spent);
}

void BM_TemplatesStraightToPictor(benchmark::State& state)
{
    folder();
    StraightJobs straight;
    if (!straight.started) {
        state.SkipWithError("Pictor does not start");
        return;
    }
    std::chrono::duration<double> spent{};
    straight.run(spent);
    for (auto _ : state) {
        if (!straight.run(spent)) {
            state.SkipWithError("the scripts did not complete");
            break;
        }
        state.SetIterationTime(spent.count());
    }
    state.counters["files"] =
        static_cast<double>(std::distance(fs::directory_iterator(folder() / "out"), {}));
}

} // namespace

// Goal: the Kiln job within 1.25 times the straight run beside it.
BENCHMARK(BM_KilnJob)->Unit(benchmark::kMillisecond)->Iterations(qvrbench::briefOr(1, 3))->UseManualTime();
BENCHMARK(BM_TemplatesStraightToPictor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qvrbench::briefOr(1, 3))
    ->UseManualTime();
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_KilnJob", "BM_TemplatesStraightToPictor", qvrbench::Goal::TimeWithin, 1.25, "x_straight"}});
}
