// The status pass over 250 simulated network devices (a tenth slow, a tenth silent): the pass as the
// device list runs it, devices asked side by side, next to the same pass one device after another.
// Goal: the side-by-side pass within 1.2 times the slowest single device's query, with the same
// lists as the one-by-one pass. Devices live on 127.X.b.c, a block of loopback addresses the run
// holds (away from the tests' 127.0.0.N and from another run's block), each answered by devsim's
// SNMP responder.
#include "bench_home.h"
#include "brief.h"
#include "devicelist/DeviceListData.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A tenth of the fleet in a brief run, passed once.
const int kDevices = qvrbench::briefOr(25, 250);
constexpr std::uint32_t kSlowMs = 200;

// The devices, made once: every tenth slow, every tenth (shifted by five) silent.
struct Fleet {
    const qvrtest::LoopbackBlock block; // held while the responders live
    std::vector<std::unique_ptr<devsim::SnmpResponder>> responders;
    std::vector<PrinterInfo> entries;
    int slow = -1;
    int silent = -1;

    Fleet()
    {
        qvrbench::useTemporaryHome();
        devsim::Snmp snmp;
        snmp.present = true;
        auto value = [](const char* oid, const char* type, const char* v) {
            devsim::SnmpValue s;
            s.oid = oid;
            s.type = type;
            s.value = v;
            return s;
        };
        snmp.values = {value("1.3.6.1.4.1.236.11.5.1.1.9.15.0", "hex", "01 00 00 00 00 00 00 00"),
                       value("1.3.6.1.4.1.236.11.5.11.53.33.4.1.2.1.1", "string", "QVR;SCR"),
                       value("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1", "string", "MFG:Calder;MDL:QL-100;"),
                       value("1.3.6.1.2.1.43.5.1.1.17.1", "string", "SN1"),
                       value("1.3.6.1.2.1.2.2.1.6.1", "hex", "00 11 22 33 44 55")};
        for (int i = 0; i < kDevices; ++i) {
            const std::string ip = block.ip(1 + i / 200, 10 + i % 200);
            auto r = std::make_unique<devsim::SnmpResponder>(snmp, ip);
            r->start();
            if (i % 10 == 0) {
                r->delayAnswers(kSlowMs);
                slow = i;
            } else if (i % 10 == 5) {
                r->dropNext(1 << 30);
                silent = i;
            }
            responders.push_back(std::move(r));
            PrinterInfo p;
            p.ipaddress = plat::fromUtf8(ip);
            p.uniqueid = i + 1;
            entries.push_back(p);
        }
    }
};

Fleet& fleet()
{
    static Fleet f;
    return f;
}

// One pass; the ids of the answering and the other entries.
std::pair<std::vector<int>, std::vector<int>> pass(std::vector<PrinterInfo> entries, int parallel)
{
    DeviceListData data;
    data.SetMaxParallel(parallel);
    data.InputPrinterList(entries);
    std::pair<std::vector<int>, std::vector<int>> ids;
    for (const PrinterInfo& p : data.GetActiveList())
        ids.first.push_back(p.uniqueid);
    for (const PrinterInfo& p : data.GetInactiveList())
        ids.second.push_back(p.uniqueid);
    data.ReleaseProbes();
    return ids;
}

// Seconds one call takes.
template <typename F> double seconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The slowest single device: the slow one and the silent one, each alone.
double slowestSingle()
{
    Fleet& f = fleet();
    double worst = 0;
    for (int i : {f.slow, f.silent})
        worst = std::max(worst, seconds([&] { pass({f.entries[static_cast<std::size_t>(i)]}, 1); }));
    return worst;
}

void BM_StatusPassSideBySide(benchmark::State& state)
{
    Fleet& f = fleet();
    const double single = slowestSingle();
    std::pair<std::vector<int>, std::vector<int>> ids;
    double took = 0;
    for (auto _ : state) {
        took = seconds([&] { ids = pass(f.entries, DeviceListData::kDefaultParallel); });
        state.SetIterationTime(took);
    }
    state.counters["slowest_single_s"] = single;
    state.counters["ratio_to_slowest"] = took / single;
    state.counters["answering"] = static_cast<double>(ids.first.size());
    state.counters["silent"] = static_cast<double>(ids.second.size());
    static std::pair<std::vector<int>, std::vector<int>> reference;
    if (reference.first.empty())
        reference = ids;
    else if (reference != ids)
        state.SkipWithError("the side-by-side pass gave other lists");
}

void BM_StatusPassOneByOne(benchmark::State& state)
{
    Fleet& f = fleet();
    std::pair<std::vector<int>, std::vector<int>> ids,
        sideBySide = pass(f.entries, DeviceListData::kDefaultParallel);
    for (auto _ : state)
        state.SetIterationTime(seconds([&] { ids = pass(f.entries, 1); }));
    if (ids != sideBySide)
        state.SkipWithError("one by one and side by side gave other lists");
    state.counters["answering"] = static_cast<double>(ids.first.size());
}

} // namespace

BENCHMARK(BM_StatusPassSideBySide)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qvrbench::briefOr(1, 3));
BENCHMARK(BM_StatusPassOneByOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
