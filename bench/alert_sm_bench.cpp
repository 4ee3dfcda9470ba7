// GetStatusString on devsim's sm.xml (loaded per call) beside libxml2 loading it and selecting the
// Status node: the first should stay within 1.5 times the second.
#include "bench_home.h"

#include "alertcore/SMXMLHelper.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <benchmark/benchmark.h>

namespace {

const unsigned char kStatus[8] = {0x02, 0, 0, 0x05, 0x10, 0, 0, 0};

// The decoder's whole call.
void BM_GetStatusString(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    Alert::SMXMLHelper helper;
    helper.SetDocument(plat::fromUtf8(QVR_DEVSIM_SM_XML));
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
    qvrbench::useTemporaryHome();
    for (auto _ : state) {
        plat::xml::ParseResult parsed = plat::xml::parseFile(QVR_DEVSIM_SM_XML);
        benchmark::DoNotOptimize(plat::xml::selectSingle(parsed.doc.get(), "//StatusMonitorInfo/Status"));
    }
}
BENCHMARK(BM_LibxmlLoadAndSelect);

} // namespace

BENCHMARK_MAIN();
