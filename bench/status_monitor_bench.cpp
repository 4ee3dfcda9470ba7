// One period of the status monitor over 100 devices (devsim's responder on 100 loopback addresses,
// a steady status, so no decode) next to 100 bare gets of the status object through the SNMP library.
// Both report the process's CPU time per 100 reads. The monitor's workers sleep their period through
// a clock that lets each of them sleep one period per round, so every round is one read per device.
// Measured (release, on a shared 15-core machine): with one shared allowance of 100 periods some
// workers slept more than their period and the rest waited out the gate's real minute per step, so
// no round ended in 10 minutes; with a period per worker the program ends in 3 s, the cycle at
// 588-613 us of CPU per read next to 270-297 us for a bare get (two runs).
#include "bench_cpu.h"
#include "bench_home.h"
#include "gate_clock.h"

#include "common/DeviceData.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "snmp/OID.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"
#include "status/StatusMonitor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDevices = 100;

// The loopback address of device i (a range the tests do not reserve from).
std::string addressOf(int i)
{
    return "127.89.0." + std::to_string(10 + i);
}

// 100 responders with a steady status, each on a loopback address of its own.
struct Devices {
    Devices()
    {
        devsim::Snmp snmp;
        snmp.present = true;
        devsim::SnmpValue status;
        status.oid = devsim::snmpoid::kStatus;
        status.type = "hex";
        status.value = "02 00 00 05 64 32 0A 00";
        snmp.values.push_back(status);
        for (int i = 0; i < kDevices; ++i) {
            addresses.push_back(addressOf(i));
            responders.push_back(std::make_unique<devsim::SnmpResponder>(snmp, addresses.back()));
            responders.back()->start();
        }
    }
    std::vector<std::string> addresses;
    std::vector<std::unique_ptr<devsim::SnmpResponder>> responders;
};

Devices& devices()
{
    static Devices d;
    return d;
}

} // namespace

// One period of 100 polling workers: each reads its device once.
static void BM_MonitorCycle100(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    Devices& d = devices();
    StatusMonitor monitor(nullptr);
    statustest::ScopedRoundClock clock(StatusMonitor::kPeriodMs);
    for (int i = 0; i < kDevices; ++i) {
        DeviceData record;
        record.modelname = L"QVR M5521cdn";
        record.ipaddress = plat::fromUtf8(d.addresses[i]);
        std::wstring key;
        monitor.startMonitor(record, key);
        monitor.startMonitor(key);
    }
    // The first reads (and decodes) are not measured.
    if (!clock->waitIdle(kDevices)) {
        state.SkipWithError("the first reads did not end");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double start = qvrbench::cpuSeconds();
        clock->nextRound();
        if (!clock->waitIdle(kDevices)) {
            state.SkipWithError("a round did not end");
            break;
        }
        const double spent = qvrbench::cpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    state.counters["cpu_us_per_read"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kDevices);
}
BENCHMARK(BM_MonitorCycle100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// 100 bare gets of the status object, one device after the other.
static void BM_BareStatusGets100(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    Devices& d = devices();
    snmp::SNMPManager manager;
    std::vector<snmp::Target> targets;
    for (const auto& a : d.addresses) {
        snmp::Target t;
        t.setAgentAddress(a.c_str());
        t.setReadCommunity("public");
        t.setTimeout(1);
        t.setRetryCount(2);
        targets.push_back(t);
    }
    double cpu = 0;
    for (auto _ : state) {
        const double start = qvrbench::cpuSeconds();
        for (snmp::Target& t : targets) {
            snmp::VarBind bind;
            bind.setOID(snmp::OID(devsim::snmpoid::kStatus));
            snmp::ReqRespPDU pdu;
            pdu.setVarBindList(&bind, 1);
            benchmark::DoNotOptimize(manager.get(pdu, t));
        }
        const double spent = qvrbench::cpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    state.counters["cpu_us_per_read"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kDevices);
}
BENCHMARK(BM_BareStatusGets100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
