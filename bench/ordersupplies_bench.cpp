// The supplies screen's "Empty toner" order over the user's 16 saved network devices, 4 of which do
// not answer (one second each, no retry), next to the peer: 16 snmpget processes asking every
// device's status word side by side with the same time-out. Goal: the order within 1.5 times the
// peer. The devices' status-monitor documents are fetched once before the timed runs, as a second
// opening of the screen finds them. Devices live on 127.X.0.N, a block of loopback addresses
// the run holds (away from the tests' 127.0.0.N and from another run's block).
// Measured (ci build with ASan, shared 15-core machine at load 9-17, three runs of three): the order at
// 0.98-0.99x of the peer's time (about 1.01 s against 1.02-1.03 s; both wait out the silent devices).
#include "ordersupply/OrderSupplies.h"

#include "Config/IConfigMgr.h"
#include "ConfigStore.h"
#include "alertbase/UIConfigMgr.h"
#include "bench_home.h"
#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/process.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDevices = 16;
constexpr int kSilent = 4;
constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";

// The address of device i, in a block this run holds.
std::string addressOf(int i)
{
    static const qvrtest::LoopbackBlock block;
    return block.ip(0, 10 + i);
}

// The devices and the saved list, made once: every fourth device silent, the others each with a
// black toner level of their own.
struct Fleet {
    std::vector<std::unique_ptr<devsim::Device>> devices;
    std::vector<std::unique_ptr<devsim::SnmpResponder>> silent;
    std::vector<std::string> addresses;
    bool ready = false;

    Fleet()
    {
        qvrbench::useTemporaryHome();
        const fs::path root = fs::path(std::getenv("XDG_DATA_HOME")).parent_path();
        // The configuration store's shared file with the "UI" section the saved list goes into.
        const fs::path program = root / "program";
        fs::create_directories(program);
        std::ofstream(program / "Config.xml")
            << "<QVRConfig><section id=\"UI\"><appdata/></section></QVRConfig>";
        ConfigStore::SetProgramFolder(program);
        const fs::path files = root / "device";
        fs::create_directories(files);
        fs::copy_file(QVR_DEVSIM_FIXTURES "/sm.xml", files / "sm.xml", fs::copy_options::overwrite_existing);
        fs::copy_file(QVR_DEVSIM_FIXTURES "/printer.png", files / "printer.png",
                      fs::copy_options::overwrite_existing);
        devsim::Snmp quiet;
        quiet.present = true;
        std::string list;
        for (int i = 0; i < kDevices; ++i) {
            const std::string ip = addressOf(i);
            addresses.push_back(ip);
            if (i % (kDevices / kSilent) == 3) {
                auto r = std::make_unique<devsim::SnmpResponder>(quiet, ip);
                r->start();
                r->dropNext(1 << 30);
                silent.push_back(std::move(r));
            } else {
                char status[32];
                std::snprintf(status, sizeof status, "04 00 00 00 %02X 20 30 40", 5 + i * 5);
                const std::string xml =
                    std::string("<device model=\"X100\"><http>"
                                "<path name=\"/Glintpad/sm.xml\" file=\"sm.xml\" type=\"text/xml\"/>"
                                "<path name=\"/images/printer.png\" file=\"printer.png\" type=\"image/png\"/>"
                                "</http><snmp community=\"public\"><status>") +
                    status + "</status><picture index=\"1\">\"printer.png\"</picture></snmp></device>";
                auto d = std::make_unique<devsim::Device>(devsim::parseDescription(xml, files),
                                                          devsim::Options::at(ip));
                d->start();
                devices.push_back(std::move(d));
            }
            list += "<printerinfo printername=\"Printer " + std::to_string(i) +
                    "\" modelname=\"X100\" ipaddress=\"" + ip + "\" portname=\"IP_" + ip +
                    "\" isusb=\"0\" bisfromspooler=\"1\"/>";
        }
        std::wstring value = plat::fromUtf8("<devicelist>" + list + "</devicelist>");
        Alert::UIConfigMgr::Instance()->SetConfigData1(L"UI", L"devicelist", value);
        std::wstring stored;
        Alert::UIConfigMgr::Instance()->GetConfigData1(L"UI", L"devicelist", stored);
        ready = stored.find(L"Printer 15") != std::wstring::npos;
        // The documents and pictures as a later opening of the screen finds them.
        OrderSupply::OrderSupplies logic;
        OrderSupply::OrderSupplies::SortedDevices sorted;
        logic.SortByEmptyToner(sorted);
    }
};

Fleet& fleet()
{
    static Fleet f;
    return f;
}

// Seconds one call takes.
template <typename F> double seconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 16 snmpget processes side by side, each the status word of one device, one second and no retry;
// the number that answered.
int parallelSnmpget(const std::vector<std::string>& addresses)
{
    std::vector<plat::Process> gets(addresses.size());
    plat::ProcessOptions options;
    options.stdoutFile = "/dev/null";
    options.stderrFile = "/dev/null";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        gets[i].start("snmpget", {"-v1", "-cpublic", "-t1", "-r0", "-On", addresses[i], kStatusOid}, options);
    int answered = 0;
    for (plat::Process& p : gets)
        if (p.wait(10000) == plat::Process::WaitResult::Exited && p.exitCode() == 0)
            ++answered;
    return answered;
}

double peerSeconds = 0;

void BM_ParallelSnmpget(benchmark::State& state)
{
    Fleet& f = fleet();
    int answered = 0;
    for (auto _ : state) {
        const double took = seconds([&] { answered = parallelSnmpget(f.addresses); });
        state.SetIterationTime(took);
        peerSeconds = peerSeconds == 0 ? took : std::min(peerSeconds, took);
    }
    state.counters["answering"] = answered;
    if (answered != kDevices - kSilent)
        state.SkipWithError("snmpget: not every answering device answered");
}

void BM_EmptyTonerOrder(benchmark::State& state)
{
    Fleet& f = fleet();
    if (!f.ready) {
        state.SkipWithError("the saved list was not stored");
        return;
    }
    OrderSupply::OrderSupplies::SortedDevices sorted;
    double best = 0;
    for (auto _ : state) {
        OrderSupply::OrderSupplies logic;
        sorted.clear();
        const double took = seconds([&] { logic.SortByEmptyToner(sorted); });
        state.SetIterationTime(took);
        best = best == 0 ? took : std::min(best, took);
    }
    state.counters["listed"] = static_cast<double>(sorted.size());
    if (peerSeconds > 0)
        state.counters["ratio_to_snmpget"] = best / peerSeconds;
    // The emptiest device (Printer 0 at 5) first.
    if (sorted.size() != static_cast<std::size_t>(kDevices - kSilent) ||
        sorted.begin()->second.printerName != L"Printer 0")
        state.SkipWithError("the order is not the emptiest toner first");
}

} // namespace

BENCHMARK(BM_ParallelSnmpget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EmptyTonerOrder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
