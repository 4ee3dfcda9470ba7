// The SNMP library next to net-snmp in one run: encoding a GetRequest of 1 and 20 bindings, decoding a
// 20-binding GetResponse, and get requests per second to an snmpd that the benchmark starts on a
// loopback address of its own (stopped by its process id at the end): one get an iteration on a kept
// manager, 20 in a row on a new manager each iteration, and batches of gets through each library
// beside the other's, on which the goal is read.
// Measured (release, shared 15-core machine at load 25-33, medians of five, three runs): one get
// 1.29x, 0.89x, 1.08x net-snmp's rate, 20 in a row 0.99x, 1.13x, 0.99x (0.35x-0.43x before, when
// every get opened a socket per local address and sent from each). About 7 K instructions a get
// against net-snmp's 22 K.
// Interleaved at load 10-12: one get 0.84x, 1.05x, 1.09x, 20 in a row 1.03x, 0.97x, 1.00x. What is
// left on our side is under a tenth of a get's 70-100 us (the agent's work and two wake-ups are the
// rest); the look before a send that drops stale datagrams stays: without it only the kernel's
// receive time, on the clock a step can move, would tell a late reply from the next one.
// The reply is now taken by the read that waits for it (no poll before the read): 3 system calls a
// get against net-snmp's 4 (getsockname, sendmsg, pselect6, recvmsg); our CPU time a get went from
// 16.2-16.4 us to 14.2-15.6 us beside net-snmp's 18.5-19.5 us (three alternating runs at load 26-29).
// Timed apart the one-get rows read 0.56x-1.66x in five repetitions beside a CI run. Beside each
// other (eight gets through each library an iteration, in turns), five runs at load 2.3-2.7: 1.07x,
// 1.08x, 1.05x, 1.07x, 1.06x. Of a get's 60-70 us the agent's CPU is about 50 us (it reads its
// access files for each request) and ours 14 us, 1.5 us of it in the library (4.3 K instructions a
// call of get) and the rest in the kernel's send, wait and receive. With 16 and then 28 busy loops
// beside it (18 and 31-34 tasks runnable), five runs each: 1.10x, 1.09x, 1.06x, 1.10x, 1.08x and
// 1.06x, 1.07x, 1.07x, 1.09x, 1.09x, where the apart rows read 0.66x-2.97x and the run's summed
// times 0.89x-1.23x (in a sum one batch a preemption fell into outweighs many others).
#include "snmp/Codec.h"
#include "snmp/Counter.h"
#include "snmp/Integer.h"
#include "snmp/OctetString.h"
#include "snmp/SNMPManager.h"

#include "goal.h"
#include "plat/process.h"
#include "qvrtest/loopbacklocks.h"

#include <benchmark/benchmark.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The identifier of binding i.
std::string oidText(int i)
{
    return "1.3.6.1.4.1.236.11.5.1." + std::to_string(i + 1) + ".0";
}

// A GetRequest PDU of n bindings (ours), encoded once as a request is before its reply comes.
snmp::ReqRespPDU ourRequest(int n)
{
    snmp::ReqRespPDU pdu;
    for (int i = 0; i < n; ++i)
        pdu.addVarBind(snmp::VarBind{snmp::OID(oidText(i).c_str())});
    char out[2048];
    snmp::Codec::encodeRequest(pdu, snmp::Target(snmp::IPAddress("127.0.0.1")), snmp::SNMP_PDU_GET, out,
                               sizeof out);
    return pdu;
}

// A GetRequest PDU of n bindings (net-snmp's).
netsnmp_pdu* theirRequest(int n)
{
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    pdu->version = SNMP_VERSION_1;
    for (int i = 0; i < n; ++i) {
        oid name[MAX_OID_LEN];
        size_t len = MAX_OID_LEN;
        read_objid(oidText(i).c_str(), name, &len);
        snmp_add_null_var(pdu, name, len);
    }
    return pdu;
}

// The run's own folder in the temporary folder, removed at exit (after the agent, which is made
// after it, has stopped).
const std::filesystem::path& runFolder()
{
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("qvr-snmp-bench-" + std::to_string(getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

void initNetSnmp()
{
    static bool done = [] {
        setenv("MIBS", "", 1);
        const std::string dir = (runFolder() / "net-snmp").string();
        std::filesystem::create_directories(dir);
        setenv("SNMP_PERSISTENT_DIR", dir.c_str(), 1);
        setenv("SNMPCONFPATH", dir.c_str(), 1);
        init_snmp("qvrbench");
        return true;
    }();
    (void)done;
}

void BM_EncodeGet_Ours(benchmark::State& state)
{
    snmp::ReqRespPDU pdu = ourRequest(static_cast<int>(state.range(0)));
    snmp::Target target(snmp::IPAddress("127.0.0.1"));
    std::vector<char> out(snmp::Codec::maxUnicastRequest);
    for (auto _ : state) {
        int n = snmp::Codec::encodeRequest(pdu, target, snmp::SNMP_PDU_GET, out.data(),
                                           static_cast<int>(out.size()));
        benchmark::DoNotOptimize(n);
    }
}

void BM_EncodeGet_NetSnmp(benchmark::State& state)
{
    initNetSnmp();
    netsnmp_pdu* pdu = theirRequest(static_cast<int>(state.range(0)));
    std::vector<u_char> out(65535);
    for (auto _ : state) {
        size_t len = out.size();
        u_char* end = snmp_pdu_build(pdu, out.data(), &len);
        benchmark::DoNotOptimize(end);
    }
    snmp_free_pdu(pdu);
}

// A 20-binding GetResponse of mixed types: a SetRequest of the values, retagged as a response.
const std::vector<char>& responseOf20()
{
    static const std::vector<char> bytes = [] {
        snmp::ReqRespPDU pdu;
        for (int i = 0; i < 20; ++i) {
            snmp::VarBind b{snmp::OID(oidText(i).c_str())};
            switch (i % 4) {
            case 0:
                b.setValue(snmp::OctetString("a printer status text", 0));
                break;
            case 1:
                b.setValue(snmp::Integer(1000 + i));
                break;
            case 2:
                b.setValue(snmp::Counter(4000000000u));
                break;
            default:
                b.setValue(snmp::OID("1.3.6.1.2.1.25.3.1.5"));
            }
            pdu.addVarBind(b);
        }
        std::vector<char> out(4096);
        int n = snmp::Codec::encodeRequest(pdu, snmp::Target(snmp::IPAddress("127.0.0.1")),
                                           snmp::SNMP_PDU_SET, out.data(), static_cast<int>(out.size()));
        out.resize(static_cast<std::size_t>(n));
        // The PDU tag follows the message header (30 82 hi lo), the version and the community.
        const std::size_t pduTag = 4 + 3 + 2 + 6;
        out[pduTag] = static_cast<char>(0xA2);
        return out;
    }();
    return bytes;
}

// Each reply decoded into a fresh copy of the 20-binding request, as a caller that builds its PDU per
// read does (the copy and its release are timed too).
void BM_DecodeResponse20_Ours(benchmark::State& state)
{
    const std::vector<char>& reply = responseOf20();
    const snmp::ReqRespPDU request = ourRequest(20);
    for (auto _ : state) {
        snmp::ReqRespPDU pdu(request);
        if (snmp::Codec::decodePacket(reply.data(), static_cast<int>(reply.size()), pdu) != 0)
            state.SkipWithError("reply refused");
        benchmark::DoNotOptimize(pdu.getVarBindCount());
    }
}

// The same reply decoded again and again into one PDU, as a caller that polls with one request does.
void BM_DecodeResponse20_OursReusedPdu(benchmark::State& state)
{
    const std::vector<char>& reply = responseOf20();
    snmp::ReqRespPDU pdu = ourRequest(20);
    for (auto _ : state) {
        int rc = snmp::Codec::decodePacket(reply.data(), static_cast<int>(reply.size()), pdu);
        if (rc != 0)
            state.SkipWithError("reply refused");
        benchmark::DoNotOptimize(pdu.getVarBindCount());
    }
}

// Each reply parsed into a new PDU, which is freed again (all timed).
void BM_DecodeResponse20_NetSnmp(benchmark::State& state)
{
    initNetSnmp();
    const std::vector<u_char> reply(responseOf20().begin(), responseOf20().end());
    std::vector<u_char> data = reply;
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_1;
    for (auto _ : state) {
        netsnmp_pdu* pdu = snmp_pdu_create(0);
        std::memcpy(data.data(), reply.data(), reply.size());
        if (snmp_parse(nullptr, &session, pdu, data.data(), data.size()) != 0)
            state.SkipWithError("net-snmp refused the reply");
        benchmark::DoNotOptimize(pdu->variables);
        snmp_free_pdu(pdu);
    }
}

// An snmpd on a free loopback address, started once and stopped by its process id at exit.
class Agent {
public:
    static Agent& instance()
    {
        static Agent a;
        return a;
    }
    bool ok() const { return ok_; }
    const std::string& ip() const { return ip_; }
    ~Agent()
    {
        if (process_.running()) {
            process_.kill();
            process_.wait(5000);
        }
        if (lockFd_ >= 0)
            close(lockFd_);
    }

private:
    Agent()
    {
        if (!reserveAddress())
            return;
        dir_ = runFolder() / "agent";
        std::filesystem::create_directories(dir_ / "persist");
        {
            std::ofstream conf(dir_ / "snmpd.conf");
            conf << "agentaddress udp:" << ip_ << ":161\n"
                 << "rocommunity public 127.0.0.0/8\n"
                 << "sysdescr qvr benchmark agent\n"
                 << "dontLogTCPWrappersConnects yes\n";
        }
        plat::ProcessOptions o;
        o.environment["SNMP_PERSISTENT_DIR"] = (dir_ / "persist").string();
        o.environment["MIBS"] = "";
        o.stdoutFile = dir_ / "snmpd.out";
        o.stderrFile = dir_ / "snmpd.err";
        if (!process_.start("/usr/sbin/snmpd",
                            {"-f", "-Lf", (dir_ / "snmpd.log").string(), "-C", "-c",
                             (dir_ / "snmpd.conf").string(), "-p", (dir_ / "snmpd.pid").string()},
                            o))
            return;
        // Wait (bounded in time, not in tries: a get to a port not yet bound is refused at once) until
        // its port is bound and it answers.
        snmp::SNMPManager m;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ok_ && process_.running() && std::chrono::steady_clock::now() < end) {
            if (!portBound()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            snmp::ReqRespPDU pdu = sysDescr();
            snmp::Target t(snmp::IPAddress(ip_.c_str()));
            t.setTimeout(1);
            ok_ = m.get(pdu, t) == 0;
        }
    }
    // Whether a socket is bound to the agent's address and port 161 (the kernel's UDP table).
    bool portBound() const
    {
        std::uint32_t address = 0;
        if (inet_pton(AF_INET, ip_.c_str(), &address) != 1)
            return false;
        char local[16];
        std::snprintf(local, sizeof local, "%08X:%04X", address, 161u);
        std::ifstream table("/proc/net/udp");
        for (std::string line; std::getline(table, line);)
            if (line.find(std::string(": ") + local + " ") != std::string::npos)
                return true;
        return false;
    }
    // Takes a loopback address 127.0.0.N that no test or other run holds (the tests' lock files).
    bool reserveAddress()
    {
        std::random_device rd;
        const int start = static_cast<int>(rd() % 253);
        for (int i = 0; i < 253; ++i) {
            const int n = 2 + (start + i) % 253;
            int fd = qvrtest::openLoopbackLock(std::to_string(n));
            if (fd < 0)
                continue;
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                lockFd_ = fd;
                ip_ = "127.0.0." + std::to_string(n);
                return true;
            }
            close(fd);
        }
        return false;
    }

public:
    static snmp::ReqRespPDU sysDescr()
    {
        snmp::ReqRespPDU pdu;
        pdu.addVarBind(snmp::VarBind{snmp::OID("1.3.6.1.2.1.1.1.0")});
        return pdu;
    }

private:
    std::string ip_;
    std::filesystem::path dir_;
    plat::Process process_;
    int lockFd_ = -1;
    bool ok_ = false;
};

// Gets of sysDescr.0 through one manager: `count` of them, or as many as the state asks when 0.
bool oursInARow(snmp::SNMPManager& manager, snmp::Target& target, benchmark::State& state, int count)
{
    for (int i = 0; i < count; ++i) {
        snmp::ReqRespPDU pdu = Agent::sysDescr();
        if (manager.get(pdu, target) != 0) {
            state.SkipWithError("get failed");
            return false;
        }
    }
    return true;
}

// One get an iteration through one manager kept for the run.
void BM_GetLoopback_Ours(benchmark::State& state)
{
    Agent& agent = Agent::instance();
    if (!agent.ok()) {
        state.SkipWithError("snmpd did not start");
        return;
    }
    snmp::SNMPManager manager;
    snmp::Target target(snmp::IPAddress(agent.ip().c_str()));
    target.setTimeout(2);
    for (auto _ : state)
        if (!oursInARow(manager, target, state, 1))
            break;
    state.SetItemsProcessed(state.iterations());
}

// 20 gets in a row an iteration, each iteration with a new manager (its transports opened and
// closed in it).
void BM_Get20InARow_Ours(benchmark::State& state)
{
    Agent& agent = Agent::instance();
    if (!agent.ok()) {
        state.SkipWithError("snmpd did not start");
        return;
    }
    snmp::Target target(snmp::IPAddress(agent.ip().c_str()));
    target.setTimeout(2);
    for (auto _ : state) {
        snmp::SNMPManager manager;
        if (!oursInARow(manager, target, state, 20))
            break;
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

// net-snmp's session to the agent.
netsnmp_session* openSession(const Agent& agent)
{
    initNetSnmp();
    netsnmp_session settings;
    snmp_sess_init(&settings);
    settings.version = SNMP_VERSION_1;
    const std::string peer = "udp:" + agent.ip() + ":161";
    settings.peername = const_cast<char*>(peer.c_str());
    static char community[] = "public";
    settings.community = reinterpret_cast<u_char*>(community);
    settings.community_len = sizeof community - 1;
    settings.timeout = 2000000;
    settings.retries = 0;
    return snmp_open(&settings);
}

bool theirsInARow(netsnmp_session* session, benchmark::State& state, int count)
{
    static const std::vector<oid> name = [] {
        oid n[MAX_OID_LEN];
        size_t len = MAX_OID_LEN;
        read_objid("1.3.6.1.2.1.1.1.0", n, &len);
        return std::vector<oid>(n, n + len);
    }();
    for (int i = 0; i < count; ++i) {
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
        snmp_add_null_var(pdu, name.data(), name.size());
        netsnmp_pdu* response = nullptr;
        int rc = snmp_synch_response(session, pdu, &response);
        if (response)
            snmp_free_pdu(response);
        if (rc != STAT_SUCCESS) {
            state.SkipWithError("snmp_synch_response failed");
            return false;
        }
    }
    return true;
}

// net-snmp's session to the benchmark's agent; null when the row is skipped (said in the state).
netsnmp_session* agentSession(benchmark::State& state)
{
    Agent& agent = Agent::instance();
    if (!agent.ok()) {
        state.SkipWithError("snmpd did not start");
        return nullptr;
    }
    netsnmp_session* session = openSession(agent);
    if (!session)
        state.SkipWithError("snmp_open failed");
    return session;
}

void BM_GetLoopback_NetSnmp(benchmark::State& state)
{
    netsnmp_session* session = agentSession(state);
    if (!session)
        return;
    for (auto _ : state)
        if (!theirsInARow(session, state, 1))
            break;
    state.SetItemsProcessed(state.iterations());
    snmp_close(session);
}

// A batch of gets through ours and the same batch through net-snmp in every iteration, each side
// on its session kept for the run as the rows above keep it, in turns and each first every other
// time, so that both meet the same moment of a shared machine. The time shown is ours; netsnmp_us
// and ours_us each side's wall time a get, summed over the run; speed_ratio net-snmp's batch time
// over ours, the median of the pairs (a pair the machine's load broke into counts as one pair).
void BM_GetLoopbackBesideNetSnmp(benchmark::State& state)
{
    constexpr int batch = 8;
    netsnmp_session* session = agentSession(state);
    if (!session)
        return;
    const Agent& agent = Agent::instance();
    snmp::SNMPManager manager;
    snmp::Target target(snmp::IPAddress(agent.ip().c_str()));
    target.setTimeout(2);
    // One get each before the timing: our socket is opened by the first get, net-snmp's by
    // snmp_open.
    bool ok = oursInARow(manager, target, state, 1) && theirsInARow(session, state, 1);
    using Clock = std::chrono::steady_clock;
    Clock::duration total[2] = {};
    std::vector<double> ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        if (!ok)
            break;
        Clock::duration spent[2] = {};
        for (const bool ours : {oursFirst, !oursFirst}) {
            const Clock::time_point start = Clock::now();
            ok = ok &&
                 (ours ? oursInARow(manager, target, state, batch) : theirsInARow(session, state, batch));
            spent[ours ? 0 : 1] = Clock::now() - start;
        }
        if (!ok)
            break;
        oursFirst = !oursFirst;
        state.SetIterationTime(std::chrono::duration<double>(spent[0]).count());
        total[0] += spent[0];
        total[1] += spent[1];
        if (spent[0].count() > 0)
            ratios.push_back(std::chrono::duration<double>(spent[1]) / spent[0]);
    }
    snmp_close(session);
    if (ratios.empty())
        return;
    const double gets = static_cast<double>(ratios.size()) * batch;
    state.counters["ours_us"] = std::chrono::duration<double, std::micro>(total[0]).count() / gets;
    state.counters["netsnmp_us"] = std::chrono::duration<double, std::micro>(total[1]).count() / gets;
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2),
                     ratios.end());
    state.counters["speed_ratio"] = ratios[ratios.size() / 2];
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_Get20InARow_NetSnmp(benchmark::State& state)
{
    Agent& agent = Agent::instance();
    if (!agent.ok()) {
        state.SkipWithError("snmpd did not start");
        return;
    }
    for (auto _ : state) {
        netsnmp_session* session = openSession(agent);
        if (!session) {
            state.SkipWithError("snmp_open failed");
            break;
        }
        const bool ok = theirsInARow(session, state, 20);
        snmp_close(session);
        if (!ok)
            break;
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

} // namespace

BENCHMARK(BM_EncodeGet_Ours)->Arg(1)->Arg(20);
BENCHMARK(BM_EncodeGet_NetSnmp)->Arg(1)->Arg(20);
BENCHMARK(BM_DecodeResponse20_Ours);
BENCHMARK(BM_DecodeResponse20_OursReusedPdu);
BENCHMARK(BM_DecodeResponse20_NetSnmp);
BENCHMARK(BM_GetLoopback_Ours)->UseRealTime();
BENCHMARK(BM_GetLoopback_NetSnmp)->UseRealTime();
BENCHMARK(BM_GetLoopbackBesideNetSnmp)->UseManualTime();
BENCHMARK(BM_Get20InARow_Ours)->UseRealTime();
BENCHMARK(BM_Get20InARow_NetSnmp)->UseRealTime();

// The repetitions interleaved, so a change of the machine's load between them does not
// pass for a difference; the command line may say otherwise.
int main(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    return qvrbench::runWithGoals(argc, argv, {interleave},
                                  {{"BM_GetLoopbackBesideNetSnmp", "BM_GetLoopback_NetSnmp",
                                    qvrbench::Goal::SpeedAtLeast, 1, "speed_ratio"}});
}
