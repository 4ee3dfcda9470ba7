// Broadcast discovery at scale: 250 snmpd agents, each in a network namespace of its own on one private
// bridge, all answer one broadcast. Counted per run: the agents, the replies lost (agents whose reply
// never reached the callback), the repeats handed over, and the time from the broadcast to the last
// reply. Two loads: small replies to a callback that returns at once, and replies of about a kilobyte
// to a callback that takes a millisecond. The agents are started once and stopped by their process ids
// at the end; the namespaces are removed with them.
#include "brief.h"
#include "snmp/SNMPManager.h"
#include "qvrtest/snmpdlab.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kAgents = 250;

// A text of n characters that names the agent.
std::string longText(const char* what, std::size_t agent, std::size_t n)
{
    std::string t = std::string(what) + " " + std::to_string(agent) + " ";
    return t + std::string(n - t.size(), 'x');
}

// The lab of agents, made on first use.
qvrtest::SnmpdLab* lab(std::string& why)
{
    static std::unique_ptr<qvrtest::SnmpdLab> made;
    static std::string error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto l = std::make_unique<qvrtest::SnmpdLab>();
        std::vector<std::string> configs;
        for (std::size_t i = 0; i < kAgents; ++i)
            configs.push_back("syscontact " + longText("contact", i, 250) + "\nsyslocation " +
                              longText("location", i, 250) + "\nsysname " + longText("name", i, 250) + "\n");
        if (!l->net().available())
            error = "network namespaces cannot be made here: " + l->net().error();
        else if (!l->start(configs) || !l->agentsAnswer(60000))
            error = l->error();
        else
            made = std::move(l);
    }
    why = error;
    return made.get();
}

// One broadcast per iteration; state.range(0) is 0 for the small load, 1 for the large one.
void BM_Broadcast(benchmark::State& state)
{
    std::string why;
    qvrtest::SnmpdLab* agents = lab(why);
    if (!agents) {
        state.SkipWithError(why.c_str());
        return;
    }
    const bool large = state.range(0) == 1;
    double lost = 0, repeats = 0, lastMs = 0, callMs = 0;
    for (auto _ : state) {
        std::set<std::string> senders;
        std::size_t calls = 0;
        std::chrono::steady_clock::time_point start, last;
        agents->inManager([&] {
            snmp::SNMPManager m;
            snmp::ReqRespPDU pdu;
            pdu.addVarBind(snmp::VarBind{snmp::OID("1.3.6.1.2.1.1.1.0")});
            if (large)
                for (const char* oid : {"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"})
                    pdu.addVarBind(snmp::VarBind{snmp::OID(oid)});
            start = std::chrono::steady_clock::now();
            last = start;
            m.broadcast(
                pdu, "public",
                [&](snmp::ReqRespPDU&, snmp::NetworkAddress* from) {
                    ++calls;
                    senders.insert(from->getValue());
                    last = std::chrono::steady_clock::now();
                    if (large)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                },
                nullptr);
        });
        const auto end = std::chrono::steady_clock::now();
        lost += static_cast<double>(kAgents - std::min(kAgents, senders.size()));
        repeats += static_cast<double>(calls - senders.size());
        lastMs += std::chrono::duration<double, std::milli>(last - start).count();
        callMs += std::chrono::duration<double, std::milli>(end - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["agents"] = static_cast<double>(kAgents);
    state.counters["replies_lost"] = lost / n;
    state.counters["repeats"] = repeats / n;
    state.counters["last_reply_ms"] = lastMs / n;
    state.counters["call_ms"] = callMs / n;
    state.SetLabel(large ? "1 KB replies, 1 ms callback" : "small replies, quick callback");
}

} // namespace

BENCHMARK(BM_Broadcast)->Arg(0)->Arg(1)->Iterations(qvrbench::briefOr(1, 3))->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
