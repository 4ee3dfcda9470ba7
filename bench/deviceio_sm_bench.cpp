// The device I/O library's GetStatusString on devsim's sm.xml (loaded per call) beside libxml2
// loading it and selecting the Status node: the first should stay within 1.5 times the second.
#include "DeviceIO/SMXMLHelper.h"

#include "bench_home.h"
#include "common/FileUtil.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

const std::uint8_t kStatus[8] = {0x02, 0, 0, 0x05, 0x10, 0, 0, 0};

// The status-monitor document of the model "QVR T100" in the bench home's SM folder.
DEV_INFO benchDevice()
{
    qvrbench::useTemporaryHome();
    const std::filesystem::path folder =
        std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "SM";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QVR_DEVSIM_SM_XML, folder / "QVR T100.xml",
                               std::filesystem::copy_options::overwrite_existing);
    DEV_INFO info;
    info.modelName = L"QVR T100";
    return info;
}

// The library's whole call.
void BM_GetStatusString(benchmark::State& state)
{
    SMXMLHelper helper;
    if (helper.Initialize(benchDevice()) != 1) {
        state.SkipWithError("no document");
        return;
    }
    std::wstring text;
    for (auto _ : state) {
        helper.GetStatusString(kStatus, text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_GetStatusString);

// The same document loaded and its Status node selected with libxml2.
void BM_LibxmlLoadAndSelect(benchmark::State& state)
{
    for (auto _ : state) {
        plat::xml::ParseResult parsed = plat::xml::parseFile(QVR_DEVSIM_SM_XML);
        benchmark::DoNotOptimize(plat::xml::selectSingle(parsed.doc.get(), "//StatusMonitorInfo/Status"));
    }
}
BENCHMARK(BM_LibxmlLoadAndSelect);

} // namespace

BENCHMARK_MAIN();
