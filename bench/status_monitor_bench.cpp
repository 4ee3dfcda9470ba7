// One period of the status monitor over 100 devices (devsim's responder on 100 loopback addresses,
// a steady status, so no decode) next to 100 bare gets of the status object through the SNMP library.
// Both report the process's CPU time per 100 reads.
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
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDevices = 100;

// The process's CPU seconds so far.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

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
    int requests() const
    {
        int n = 0;
        for (const auto& r : responders)
            n += r->requestCount();
        return n;
    }
    std::vector<std::string> addresses;
    std::vector<std::unique_ptr<devsim::SnmpResponder>> responders;
};

Devices& devices()
{
    static Devices d;
    return d;
}

// Waits until the responders have seen `target` requests in all.
void waitForRequests(int target)
{
    while (devices().requests() < target)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

} // namespace

// One period of 100 polling workers: each reads its device once.
static void BM_MonitorCycle100(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    Devices& d = devices();
    StatusMonitor monitor(nullptr);
    statustest::ScopedGateClock clock;
    for (int i = 0; i < kDevices; ++i) {
        DeviceData record;
        record.modelname = L"QVR M5521cdn";
        record.ipaddress = plat::fromUtf8(d.addresses[i]);
        std::wstring key;
        monitor.startMonitor(record, key);
        monitor.startMonitor(key);
    }
    waitForRequests(d.requests() + kDevices); // the first reads (and decodes) are not measured
    int reads = 0;
    double cpu = 0;
    for (auto _ : state) {
        const int before = d.requests();
        const double start = cpuSeconds();
        clock->allow(StatusMonitor::kPeriodMs * kDevices);
        waitForRequests(before + kDevices);
        const double spent = cpuSeconds() - start;
        const int done = d.requests() - before;
        reads += done;
        cpu += spent;
        state.SetIterationTime(spent * kDevices / done);
    }
    state.counters["reads"] = reads;
    state.counters["cpu_us_per_read"] = reads ? cpu * 1e6 / reads : 0;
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
        const double start = cpuSeconds();
        for (snmp::Target& t : targets) {
            snmp::VarBind bind;
            bind.setOID(snmp::OID(devsim::snmpoid::kStatus));
            snmp::ReqRespPDU pdu;
            pdu.setVarBindList(&bind, 1);
            benchmark::DoNotOptimize(manager.get(pdu, t));
        }
        const double spent = cpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    state.counters["cpu_us_per_read"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kDevices);
}
BENCHMARK(BM_BareStatusGets100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
