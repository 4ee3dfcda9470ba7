// Looking up an entry of the device document cache index with 10, 100 and 1000 devices; the peer is
// libxml2 itself parsing the same file and selecting the entry by XPath, as a lookup without the
// kept parse costs.
#include "common/FileUtil.h"
#include "deviceio/CacheIndex.h"

#include <plat/text.h>
#include <plat/xml.h>

#include "bench_home.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

// The unique name of device i.
std::string deviceName(int i)
{
    return "192.168." + std::to_string(i / 250) + "." + std::to_string(i % 250);
}

// Writes an index of n network devices with all three kinds filled and lets it settle, so that the
// index may keep its parse; returns the file.
fs::path installIndex(int n)
{
    fs::path file = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "UIScripts" / "CacheMgr.xml";
    fs::create_directories(file.parent_path());
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cachemgr>\n<devices>\n";
    for (int i = 0; i < n; ++i) {
        s += "<device uniquename=\"" + deviceName(i) + "\" type=\"nw\"><keyidentifiers>";
        for (const char* k : {"devImage", "devCap", "devSM"})
            s += std::string("<") + k +
                 " fw_version=\"V1.00\" lastboottime=\"30966~123456\" lastupdatedtime=\"\"/>";
        s += "</keyidentifiers></device>\n";
    }
    s += "</devices>\n</cachemgr>\n";
    std::ofstream(file, std::ios::trunc) << s;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    return file;
}

// Nanoseconds per lookup of the last run of each index size.
std::map<int, double>& lookupNanos()
{
    static std::map<int, double> m;
    return m;
}

// The status-monitor check of the last device, a current entry: a pure lookup.
void BM_CacheIndexLookup(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    const int n = static_cast<int>(state.range(0));
    installIndex(n);
    const std::wstring name = plat::fromUtf8(deviceName(n - 1));
    CacheIndex index;
    CacheEntryKeys present;
    present.lastBootTime = L"30966~123457";
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bool stale = index.NeedsRefresh(name, CacheIndex::kStatusMonitor, present);
        if (stale)
            state.SkipWithError("a current entry was taken for stale");
        benchmark::DoNotOptimize(stale);
    }
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    lookupNanos()[n] =
        spent.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    auto& m = lookupNanos();
    if (n == 1000 && m.count(100) && m[100] > 0)
        state.counters["ratio_1000_100"] = m[1000] / m[100];
}
BENCHMARK(BM_CacheIndexLookup)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The peer: libxml2 parsing the index and selecting the entry by XPath on every lookup.
void BM_Libxml2ParseAndSelect(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    const int n = static_cast<int>(state.range(0));
    fs::path file = installIndex(n);
    const std::string xpath =
        "/cachemgr/devices/device[@uniquename='" + deviceName(n - 1) + "']/keyidentifiers/devSM";
    plat::xml::ParseOptions opt;
    opt.dropBlanks = true;
    for (auto _ : state) {
        plat::xml::ParseResult r = plat::xml::parseFile(file, opt);
        xmlNode* e = r ? plat::xml::selectSingle(r.doc.get(), xpath) : nullptr;
        if (!e)
            state.SkipWithError("the entry was not found");
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_Libxml2ParseAndSelect)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
