// One period of the status monitor over 100 devices (devsim's responder on 100 loopback addresses,
// a steady status, so no decode) next to 100 bare gets of the status object through the SNMP library,
// one after the other and, as the monitor's workers make them, side by side from 100 threads.
// All report the process's CPU time per read. The monitor's workers sleep their period through
// a clock that lets each of them sleep one period per round, so every round is one read per device.
// Measured (release, shared 15-core machine at load 30-45, five runs): the cycle 307-372 us of CPU
// per read, the bare gets one after the other 188-284 us (the cycle 1.17-1.73x, median 1.43x), side
// by side 316-360 us (the cycle 0.97-1.04x). Most of a read is the kernel's (a socket per address of
// this computer and a reading of the interface list, whose lock 100 readers at once contend for), so
// reads made side by side cost what the cycle costs. Before, with a clock that woke every sleeper at
// each change and a get that read the interface list twice, cleared its 64 KB request buffer and
// formatted every trace line: the cycle 498-568 us next to 271-300 us (1.78-2.09x).
// Measured again (load 20-27, medians of five): the cycle 603 us, one after the other 319 us
// (1.89x), side by side 615 us (0.98x).
// Now the interface list is read once and kept until the system tells of a change (each get read
// it, and 100 readers at once queued on the kernel's routing lock: getifaddrs was 45% of a worker's
// read), and the round clock lets a sleep that fits pass without its lock and wakes a round in the
// kernel (12 locked sleeps per period of 100 workers were 22% of their CPU). Three runs side by side
// with the build before (load 6-9, medians of five): the cycle 165-220 us next to 146-214 us one
// after the other (0.95-1.14x) and 181-222 us side by side; before 391-721 us next to 277-359 us
// (1.36-2.11x). Over a dozen more runs at load 4-30 the ratio ranged 0.95-1.49x, as the gets one after
// the other (one thread and one responder passing the processor between them) ranged 130-400 us
// while the cycle stayed at 165-300 us, its reads costing what reads side by side cost. With the
// round clock waking its waiter once per round (load 2-4, four runs): the cycle 169-219 us next to
// 159-226 us (0.85-1.25x), side by side 218-241 us.
// Once the SNMP library kept its transports across a manager's gets, the bare gets fell to 25-35 us
// while each read of the cycle still made its own manager (its sockets opened, bound and closed):
// 2.14-2.28x. With one manager and target kept by each worker (release, shared machine at load 21-37,
// medians of five to seven on four cores, six runs): the cycle 45-64 us against 23-35 us one after the
// other (1.43-1.95x) and 45-89 us side by side (0.66-0.98x). What is left is the worker's wake-up for
// its period: a read of the cycle makes one futex wait more than a get one after the other (strace:
// per read 3.3 polls, 2.2 sends and receives with the responder's, 1.0 futex wait; per bare get
// 3.0, 2.0 and none), and its user-space code beyond the get is about 6 K instructions (callgrind).
// Measured again (four cores, load 19-33, medians of seven interleaved runs): the cycle 43 us against
// 27 us one after the other (1.55x; single runs 0.93-1.86x as the gets one after the other moved
// 25-85 us). Each read waits once for its period on the round word (strace: 3100 waits for 3100
// reads, 0.2 more a read on locks), and 100 workers woken at once spread over the cores (perf: 1480
// migrations for 3100 reads, 15 for 3100 bare gets). Neither the clock's locks nor the clock in
// force read under a lock are the rest: a round clock counting idle threads without a lock, with the
// clock read without one, cost the same (1.57x against 1.55x). What is left is the thread per
// device waking once a period, which gets one after the other on one thread do not pay.
// Three whole scripts/bench runs on an idle machine (load under 1): the cycle 64, 60 and 67 us
// against 45, 47 and 60 us one after the other (1.41x, 1.29x, 1.11x) and 88, 82 and 90 us side by
// side (0.73-0.74x); four single runs of this benchmark alone before them, 1.04-1.17x.
#include "bench_cpu.h"
#include "bench_home.h"
#include "gate_clock.h"

#include "common/DeviceData.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"
#include "snmp/OID.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"
#include "status/StatusMonitor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kDevices = 100;

// The loopback address of device i, in a block this run holds.
std::string addressOf(int i)
{
    static const qvrtest::LoopbackBlock block;
    return block.ip(0, 10 + i);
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

// The same 100 gets made by 100 threads at once, one each per round: what reads side by side cost
// (the kernel's locks on sockets and on the interface list, the threads' wake-ups) without the
// monitor.
static void BM_SideBySideStatusGets100(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    Devices& d = devices();
    std::barrier start(kDevices + 1);
    std::barrier done(kDevices + 1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kDevices; ++i)
        threads.emplace_back([&, i] {
            snmp::SNMPManager manager;
            snmp::Target t;
            t.setAgentAddress(d.addresses[i].c_str());
            t.setReadCommunity("public");
            t.setTimeout(1);
            t.setRetryCount(2);
            for (start.arrive_and_wait(); !stop; start.arrive_and_wait()) {
                snmp::VarBind bind;
                bind.setOID(snmp::OID(devsim::snmpoid::kStatus));
                snmp::ReqRespPDU pdu;
                pdu.setVarBindList(&bind, 1);
                benchmark::DoNotOptimize(manager.get(pdu, t));
                done.arrive_and_wait();
            }
        });
    double cpu = 0;
    for (auto _ : state) {
        const double begin = qvrbench::cpuSeconds();
        start.arrive_and_wait();
        done.arrive_and_wait();
        const double spent = qvrbench::cpuSeconds() - begin;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    stop = true;
    start.arrive_and_wait();
    for (std::thread& t : threads)
        t.join();
    state.counters["cpu_us_per_read"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kDevices);
}
BENCHMARK(BM_SideBySideStatusGets100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

BENCHMARK_MAIN();
