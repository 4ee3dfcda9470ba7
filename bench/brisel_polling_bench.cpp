// StatusEngine::StartJobMonitoring of 100 engines, one per printer (devsim's HTTP and SNMP responder on
// 100 loopback addresses, a queue per printer in a private cupsd asked on its local socket), next to
// the same three gets per printer (identification, status, job table) through SNMPManager::get.
// Both report the process's CPU time per poll of one printer; the responders run in this process
// for both.
// Measured (release, shared 15-core machine at load 20-27, medians of five): 1111 us of CPU a poll
// against 845 us (1.32x). Beyond the three gets the engine's poll asks the private cupsd
// for the queue's jobs (libcups' reads and parsing of the IPP answer), spread thin in the profile.
// That question costs little in libcups (about 70k instructions); the cost was the wait for cupsd,
// after which the next gets ran 1.5-2.5x slower on a cold processor (without the question the poll
// cost 1.0-1.2x the gets). Now the question goes out as the poll begins, whole on a connection the
// thread keeps, and is read after the device, and every get reads the interface list only after a
// change. Three runs side by side with the build before (load 6-9, medians of five): 554-755 us a
// poll against 339-608 us (1.08-1.63x, median 1.24x); before 815-1158 us against 658-864 us
// (1.16-1.41x). The gets lost the interface list's cost too, so the ratio moved less than the poll.
// Four more runs (load 2-4): 567-682 us against 540-616 us (1.05-1.19x), and once 607 us against
// 292 us (2.08x): the gets one after the other fall to half their cost at times, the poll (which
// also wakes cupsd over TCP) does not.
// With one SNMP manager and target kept by each port (its transports serving every get after the
// first, where each query opened and closed its own; release, shared machine at load 20-37, medians
// of five on four cores, four runs): 252-287 us a poll against 89-116 us (2.37-2.88x; 2.51-3.31x
// before). The scheduler's question is the rest: with it left out (a trial build) the poll cost
// 95 us against 93 us (1.12x). A poll asks it anew for the queue's state and job count each time
// (about 100 K instructions of libcups a poll, callgrind, and its round trip over TCP to cupsd);
// over cupsd's local socket it cost much the same (2.38x, one run).
// Measured again (four cores, load 19-33, ten interleaved runs): 244 us a poll against 115 us
// (median 2.15x; 1.43-3.01x as the gets moved 78-165 us). Callgrind, 2000 polls: 141 K instructions
// a poll, of which the scheduler's question is 96 K (its answer read 45 K, the request built 18 K,
// libcups' string pool 22 K across both) and the three gets 15 K. Sending the question's header and
// body as one TCP segment left the poll within the noise (235 us against 244 us). A question for
// every queue shared by a cycle has nothing to share here: the status monitor watches one printer a
// process, so each would ask for every queue to read one.
// On an idle machine (load 1-5, medians of five, five runs): 218-236 us a poll against 116-133 us
// (1.67-1.88x). The thread's own CPU: 140 us a poll against 52 us for the gets; the question alone,
// sent and read on the kept connection, 55 us (the same bytes written and read on a plain socket,
// 20 us: the rest is libcups' HTTP and IPP layers).
// Each queue's question is now built once a thread and the user log takes no lock while no test
// captures it: 108 K instructions a poll (142 K before, callgrind, 2000 polls), the CPU a poll
// within the runs' spread. Corking the question into one TCP segment, or asking over the
// scheduler's local socket, left it there too. Three whole scripts/bench runs after it (idle
// machine): 236, 292 and 239 us a poll against 134, 156 and 134 us (1.77x, 1.87x, 1.78x).
// The poll's peers used bare, the three gets and the scheduler's question through libcups on one
// kept connection, the request built anew each time, cost more than the poll
// (idle machine, medians of five, three runs): 227-264 us a poll against 145-172 us for the gets
// alone (1.53-1.70x) and 273-277 us for the gets and the question (0.82-0.96x).
// On a faster machine (idle, medians of five, seven runs) the polls measured apart cost 1.20-1.59x
// the gets (four runs under 1.3x), and 0.72-0.89x the gets with the question. Measured side by side,
// each printer's poll and then its gets in every iteration (BM_PollBesideThreeGets100): 1.64-1.67x
// in three runs while the gets cost 320-349 us, 1.30-1.42x in four while they cost 143-163 us. In
// each of those runs side by side read higher than apart (1.27-1.36x and 1.17-1.31x apart): the poll,
// first for each printer, may meet the responder's caches cold, so neither form is the cleaner one.
// It did: with the order turned every iteration, side by side read 1.28-1.29x where the poll first
// read 1.41-1.45x (idle machine, three runs each), so the benchmark now turns it. The lab's clients
// also reach its scheduler on the local socket now, as an installed system's do (their default
// server), where they reached it over TCP on the lab's address: with the poll first, 1.35-1.39x
// against 1.43-1.45x over TCP. With both, seven runs: 1.19-1.27x side by side, 1.13-1.27x apart.
// The poll's question now asks the queue's name, state and job count alone (GetPrinter's five
// attributes before), its answer read in one pass, and a numeric address is no longer resolved each
// poll: 90 K instructions a poll where it took 108 K (callgrind), the question 57 K (71 K). The
// question alone costs its thread 54-58 us (64-71 us before; the same bytes written and read bare on
// the socket, 14-17 us, as one write or two): it waits twice, for the scheduler's header and then
// its body, about 225 us end to end, and libcups' layers take the rest (each answer header matched
// against every field name, 11 K; the string pool). Five runs beside the build before (load 7-11):
// 1.49-1.58x (median 1.56x) against 1.61-1.71x (1.67x). Within 1.30x the question and the engine's
// own work would have about 35 us of the thread's CPU.
#include "bench_cpu.h"

#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include "snmp/OID.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"
#include "statusmon/ModuleFiles.h"
#include "statusmon/StatusEngine.h"

#include <benchmark/benchmark.h>

#include "goal.h"
#include <cups/cups.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPrinters = 100;
constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.236.11.5.1.1.1.26.0";
constexpr const char* kJobTableOid = "1.3.6.1.4.1.236.11.5.1.12.14.1.0";

// The loopback address of printer i, in a block this run holds.
std::string addressOf(int i)
{
    static const qvrtest::LoopbackBlock block;
    return block.ip(0, 10 + i);
}

// The printers, their queues and one connected engine per printer.
struct Lab {
    Lab()
    {
        const std::string xml =
            std::string("<device model=\"QL-100\"><snmp><status>00 00 01 00 40 20 10 00</status>"
                        "<value oid=\"") +
            kDeviceIdOid +
            "\" type=\"string\" value=\"MFG:Calder;MDL:QL-100;\"/>"
            "<value oid=\"" +
            kJobTableOid +
            "\" type=\"string\" value=\"10.1.2.3.......         7   1\"/></snmp>"
            "<http><path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" type=\"text/xml\"/></http>"
            "</device>";
        const devsim::Description description = devsim::parseDescription(xml, BRISEL_FIXTURES);
        SetModuleFilesForTests(plat::fromUtf8(home.tmp().string()), L"Brisel");
        ok = cups.started();
        for (int i = 0; ok && i < kPrinters; ++i) {
            devsim::Options o = devsim::Options::at(addressOf(i));
            o.rawPort = 0;
            o.snmpResponder = true;
            devices.push_back(std::make_unique<devsim::Device>(description, o));
            devices.back()->start();
            const std::string queue = "q" + std::to_string(i);
            ok = cups.add(queue, "socket://" + addressOf(i) + ":9100");
            ModelInfo info;
            info.szPrinterName = plat::fromUtf8(queue);
            info.szModelName = L"QL-100";
            info.szAddress = plat::fromUtf8(addressOf(i));
            info.szNation = L"EN";
            info.szPortName = L"IP_" + info.szAddress;
            records.push_back(info);
            engines.push_back(StatusEngine::Create());
            ok = ok && engines.back()->ConnectPort(info) == 1;
        }
    }
    static qvrtest::CupsLab::Options localServer()
    {
        qvrtest::CupsLab::Options o;
        o.localServer = true;
        return o;
    }
    qvrtest::TempHome home;
    qvrtest::CupsLab cups{localServer()};
    std::vector<std::unique_ptr<devsim::Device>> devices;
    std::vector<ModelInfo> records;
    std::vector<std::unique_ptr<StatusEngine>> engines;
    bool ok = false;
};

// The lab, made once.
Lab& lab()
{
    static Lab l;
    return l;
}

// Each printer's SNMP target, asked once with no retry.
std::vector<snmp::Target> printerTargets()
{
    std::vector<snmp::Target> targets;
    for (int i = 0; i < kPrinters; ++i) {
        snmp::Target t;
        t.setAgentAddress(addressOf(i).c_str());
        t.setReadCommunity("public");
        t.setTimeout(1);
        t.setRetryCount(0);
        targets.push_back(t);
    }
    return targets;
}

// The lab, or null with the benchmark skipped when its printers did not connect.
Lab* connectedLab(benchmark::State& state)
{
    Lab& l = lab();
    if (!l.ok) {
        state.SkipWithError("the printers did not connect");
        return nullptr;
    }
    return &l;
}

// The three gets of one printer a poll makes: identification, status and job table.
void threeGets(snmp::SNMPManager& manager, snmp::Target& target)
{
    for (const char* oid : {kDeviceIdOid, devsim::snmpoid::kStatus, kJobTableOid}) {
        snmp::VarBind bind{snmp::OID(oid)};
        snmp::ReqRespPDU pdu;
        pdu.setVarBindList(&bind, 1);
        benchmark::DoNotOptimize(manager.get(pdu, target));
    }
}

} // namespace

// One job poll of every printer by its engine.
static void BM_EngineJobPolls100(benchmark::State& state)
{
    Lab* l = connectedLab(state);
    if (!l)
        return;
    double cpu = 0;
    int failed = 0;
    for (auto _ : state) {
        const double start = qvrbench::cpuSeconds();
        for (int i = 0; i < kPrinters; ++i)
            failed += l->engines[i]->StartJobMonitoring(l->records[i]) != 1;
        const double spent = qvrbench::cpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    if (failed)
        state.SkipWithError("a poll failed");
    state.counters["cpu_us_per_poll"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kPrinters);
}
BENCHMARK(BM_EngineJobPolls100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same three gets of every printer through the SNMP library.
static void BM_ThreeGets100(benchmark::State& state)
{
    if (!connectedLab(state))
        return;
    snmp::SNMPManager manager;
    std::vector<snmp::Target> targets = printerTargets();
    double cpu = 0;
    for (auto _ : state) {
        const double start = qvrbench::cpuSeconds();
        for (snmp::Target& t : targets)
            threeGets(manager, t);
        const double spent = qvrbench::cpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    state.counters["cpu_us_per_poll"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kPrinters);
}
BENCHMARK(BM_ThreeGets100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Each printer's poll and its three gets, one after the other in every iteration, so that both
// meet the same moment of a shared machine. The first of the two meets the printer's responder
// cold, so every other iteration the gets go first. x_gets is the polls' CPU over the gets' (the
// time shown is both).
static void BM_PollBesideThreeGets100(benchmark::State& state)
{
    Lab* l = connectedLab(state);
    if (!l)
        return;
    snmp::SNMPManager manager;
    std::vector<snmp::Target> targets = printerTargets();
    double polls = 0, gets = 0;
    int failed = 0;
    bool pollFirst = true;
    for (auto _ : state) {
        const double start = qvrbench::cpuSeconds();
        double at = start;
        for (int i = 0; i < kPrinters; ++i) {
            for (const bool poll : {pollFirst, !pollFirst}) {
                if (poll)
                    failed += l->engines[i]->StartJobMonitoring(l->records[i]) != 1;
                else
                    threeGets(manager, targets[static_cast<std::size_t>(i)]);
                const double now = qvrbench::cpuSeconds();
                (poll ? polls : gets) += now - at;
                at = now;
            }
        }
        pollFirst = !pollFirst;
        state.SetIterationTime(at - start);
    }
    if (failed)
        state.SkipWithError("a poll failed");
    if (gets > 0)
        state.counters["x_gets"] = polls / gets;
}
BENCHMARK(BM_PollBesideThreeGets100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same three gets and the question a poll asks the scheduler (Get-Printer-Attributes of the
// queue's five attributes, through libcups on one kept connection): what a poll's peers cost
// when the libraries are used bare.
static void BM_ThreeGetsAndQueueQuestion100(benchmark::State& state)
{
    if (!connectedLab(state))
        return;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!http) {
        state.SkipWithError("no connection to the scheduler");
        return;
    }
    snmp::SNMPManager manager;
    std::vector<snmp::Target> targets = printerTargets();
    std::vector<std::string> uris;
    for (int i = 0; i < kPrinters; ++i) {
        char uri[256];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/q%d", i);
        uris.emplace_back(uri);
    }
    static const char* const wanted[] = {"printer-name", "device-uri", "printer-make-and-model",
                                         "printer-state", "queued-job-count"};
    double cpu = 0;
    int failed = 0;
    for (auto _ : state) {
        const double start = qvrbench::cpuSeconds();
        for (int i = 0; i < kPrinters; ++i) {
            threeGets(manager, targets[static_cast<std::size_t>(i)]);
            ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         uris[static_cast<std::size_t>(i)].c_str());
            ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
            ipp_t* response = cupsDoRequest(http, request, "/");
            failed += !response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE;
            ippDelete(response);
        }
        const double spent = qvrbench::cpuSeconds() - start;
        cpu += spent;
        state.SetIterationTime(spent);
    }
    httpClose(http);
    if (failed)
        state.SkipWithError("a question failed");
    state.counters["cpu_us_per_poll"] = cpu * 1e6 / (static_cast<double>(state.iterations()) * kPrinters);
}
BENCHMARK(BM_ThreeGetsAndQueueQuestion100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The polls' CPU against the gets' beside them.
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_PollBesideThreeGets100", "BM_ThreeGets100", qvrbench::Goal::TimeWithin, 1.3, "x_gets"}});
}
