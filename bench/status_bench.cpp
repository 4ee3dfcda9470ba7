// Decoding a status change with the status-monitor document, the parsed document kept while the
// file is unchanged next to parsing it for every decode.
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "deviceio/StatusMonitorDocument.h"
#include "deviceio/StatusMonitorInfoReader.h"

#include <plat/text.h>

#include "bench_home.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace QVR::DeviceIO;

namespace {

std::string hex(int v)
{
    char b[8];
    std::snprintf(b, sizeof b, "[%02X]", v & 0xFF);
    return b;
}

// A status-monitor document of n entries, each with a pattern, half with a mask.
std::string statusDocument(int n)
{
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<StatusMonitorInfo>\n<GeneralMSG/>\n<Status>\n";
    for (int i = 0; i < n; ++i) {
        s += "<Entry" + std::to_string(i) + " STRING=\"Status text number " + std::to_string(i) +
             "\" GeneralMSG=\"MSG_" + std::to_string(i) + "\" SHOWTONERLEVEL=\"TRUE\"><Status>[04]" +
             hex(i >> 8) + hex(i) + hex(i % 7) + "[FF][FF][00][00]</Status>";
        if (i % 2)
            s += "<Mask>[00][FF][FF][FF][FF][FF][FF][FF]</Mask>";
        s += "</Entry" + std::to_string(i) + ">\n";
    }
    s += "</Status>\n<PaperSizeTable><Row name=\"A4\" snmpcode=\"1\" usbcode=\"2\"/></PaperSizeTable>\n";
    s += "</StatusMonitorInfo>\n";
    return s;
}

// Writes the document where the cache keeps the device's copy and returns its path.
fs::path installDocument(int n, const std::string& address)
{
    fs::path file = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM" / (address + ".xml");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << statusDocument(n);
    return file;
}

// Two statuses that alternate, like a device going between two conditions: the last entry and one
// that matches nothing (both scan the whole section).
void statuses(int n, std::uint8_t a[8], std::uint8_t b[8])
{
    int last = n - 1;
    const std::uint8_t sa[8] = {
        0x04, std::uint8_t(last >> 8), std::uint8_t(last), std::uint8_t(last % 7), 1, 2, 0, 0};
    const std::uint8_t sb[8] = {0x02, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0};
    std::copy(sa, sa + 8, a);
    std::copy(sb, sb + 8, b);
}

void BM_DecodeStatusChange(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    int n = static_cast<int>(state.range(0));
    std::string address = "10.0.0." + std::to_string(n % 250);
    installDocument(n, address);
    DeviceData d;
    d.ipaddress = plat::fromUtf8(address);
    StatusMonitorInfoReader reader;
    reader.SetCacheDeviceFromRecord(d);
    reader.SetValidateCache(false);
    std::uint8_t a[8], b[8];
    statuses(n, a, b);
    std::wstring level, text, key;
    std::int32_t kind = 0;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        std::int32_t r = reader.DecodeStatus(flip ? a : b, 8, level, text, key, kind);
        benchmark::DoNotOptimize(r);
    }
    if (key != L"MSG_" + std::to_wstring(n - 1))
        state.SkipWithError("the last entry did not match");
}
BENCHMARK(BM_DecodeStatusChange)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same decode with the document parsed anew each time.
void BM_DecodeStatusParseEachTime(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    int n = static_cast<int>(state.range(0));
    fs::path file = installDocument(n, "10.1.0." + std::to_string(n % 250));
    std::uint8_t a[8], b[8];
    statuses(n, a, b);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        StatusMonitorDocument::Stamp stamp;
        auto doc = StatusMonitorDocument::Load(file, stamp);
        benchmark::DoNotOptimize(doc->FindMatch(flip ? a : b));
    }
}
BENCHMARK(BM_DecodeStatusParseEachTime)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
