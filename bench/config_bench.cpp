// Get and set latency of the configuration store with 50 entries in the user's file, and the same set
// done as a plain libxml2 parse, edit and atomic save of the file (the least a writer must do).
#include "Config/IConfigMgr.h"

#include "bench_home.h"

#include "plat/folders.h"
#include "plat/xml.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::wstring value(int i, int v)
{
    return L"<key" + std::to_wstring(i) + L" a=\"x\">" + std::to_wstring(v) + L"</key" + std::to_wstring(i) +
           L">";
}

// Fills the user's file with 50 entries in 5 sections.
void fill()
{
    for (int i = 0; i < 50; ++i) {
        std::wstring v = value(i, i);
        IConfigMgr::ISetConfigData(1, L"Section" + std::to_wstring(i % 5), L"key" + std::to_wstring(i), v);
    }
}

void BM_ConfigGet(benchmark::State& state)
{
    fill();
    std::wstring out;
    int i = 0;
    for (auto _ : state) {
        IConfigMgr::IGetConfigData(1, L"Section" + std::to_wstring(i % 5), L"key" + std::to_wstring(i), out);
        benchmark::DoNotOptimize(out);
        i = (i + 1) % 50;
    }
}
BENCHMARK(BM_ConfigGet);

void BM_ConfigSet(benchmark::State& state)
{
    fill();
    int i = 0;
    for (auto _ : state) {
        std::wstring v = value(i, static_cast<int>(state.iterations()));
        if (IConfigMgr::ISetConfigData(1, L"Section" + std::to_wstring(i % 5), L"key" + std::to_wstring(i),
                                       v) != 0)
            state.SkipWithError("set failed");
        i = (i + 1) % 50;
    }
}
BENCHMARK(BM_ConfigSet)->Unit(benchmark::kMicrosecond);

// The peer: parse the same file, change one element's text, save it atomically.
void BM_PlainXmlParseEditSave(benchmark::State& state)
{
    fill();
    fs::path file;
    for (auto& e : fs::recursive_directory_iterator(plat::userDataDir()))
        if (e.path().filename() == "Config.xml")
            file = e.path();
    int i = 0;
    for (auto _ : state) {
        plat::xml::ParseResult r = plat::xml::parseFile(file);
        xmlNode* n = plat::xml::selectSingle(r.doc.get(), "/QVRConfig/section/key" + std::to_string(i));
        if (n != nullptr)
            xmlNodeSetContent(n, plat::xml::xs("7"));
        plat::xml::saveFile(r.doc.get(), file);
        i = (i + 1) % 50;
    }
}
BENCHMARK(BM_PlainXmlParseEditSave)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
