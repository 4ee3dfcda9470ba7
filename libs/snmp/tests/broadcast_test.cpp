// Broadcast discovery and printer detection, only inside network namespaces the test makes itself: a
// manager namespace and agent namespaces, each agent with its own snmpd, joined by a private bridge.
#include "snmp/SNMPManager.h"
#include "snmpd_agent.h"

#include "plat/process.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace snmp;

namespace {

constexpr const char* kTypeOid = "1.3.6.1.2.1.25.3.2.1.2.1";
constexpr const char* kIdOid = "1.3.6.1.2.1.25.3.2.1.4.1";
constexpr const char* kOnlyFirst = "1.3.6.1.4.1.236.11.5.1.9.0";

// Runs a program to its end (at most 10 s); true when it exited with 0.
bool run(const std::vector<std::string>& args, std::string* error = nullptr)
{
    plat::Process p;
    plat::ProcessOptions o;
    const char* tmp = std::getenv("TMPDIR");
    o.stderrFile = std::string(tmp ? tmp : "/tmp") + "/netns-cmd.err";
    if (!p.start(args.front(), std::vector<std::string>(args.begin() + 1, args.end()), o))
        return false;
    bool ok = p.wait(10000) == plat::Process::WaitResult::Exited && p.exitCode() == 0;
    if (!ok && error)
        *error = snmptest::readFile(o.stderrFile);
    return ok;
}

// A manager namespace and agent namespaces on one bridge (10.77.0.0/24), names unique to this process.
class NetnsLab {
public:
    // agentConfigs: extra snmpd configuration lines for each agent.
    explicit NetnsLab(const std::vector<std::string>& agentConfigs)
    {
        prefix_ = "qvrsnmp" + std::to_string(getpid()) + "-";
        manager_ = prefix_ + "m";
        std::string err;
        if (!run({"/usr/sbin/ip", "netns", "add", manager_}, &err)) {
            skip_ = "ip netns add is not permitted here: " + err;
            return;
        }
        made_.push_back(manager_);
        ok_ = run({"/usr/sbin/ip", "-n", manager_, "link", "add", "br0", "type", "bridge"}) &&
              run({"/usr/sbin/ip", "-n", manager_, "addr", "add", "10.77.0.1/24", "dev", "br0"}) &&
              run({"/usr/sbin/ip", "-n", manager_, "link", "set", "br0", "up"}) &&
              run({"/usr/sbin/ip", "-n", manager_, "route", "add", "default", "dev", "br0"});
        for (std::size_t i = 0; ok_ && i < agentConfigs.size(); ++i)
            ok_ = addAgent(i, agentConfigs[i]);
    }

    ~NetnsLab()
    {
        for (auto& p : agents_) {
            if (p->running()) {
                p->kill();
                p->wait(5000);
            }
        }
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            run({"/usr/sbin/ip", "netns", "del", *it});
    }

    const std::string& skipReason() const { return skip_; }
    bool ok() const { return ok_; }
    static std::string agentIp(std::size_t i) { return "10.77.0." + std::to_string(11 + i); }

    // Runs fn on a thread that has joined the manager namespace; false (fn not run) when joining failed.
    bool inManager(const std::function<void()>& fn)
    {
        bool joined = false;
        std::thread t([&] {
            const std::string path = "/run/netns/" + manager_;
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            struct stat want {
            }, now{};
            if (setns(fd, CLONE_NEWNET) == 0 && fstat(fd, &want) == 0 &&
                stat("/proc/thread-self/ns/net", &now) == 0 && want.st_ino == now.st_ino) {
                joined = true;
                fn();
            }
            close(fd);
        });
        t.join();
        return joined;
    }

    // Waits (bounded) until every agent answers a get.
    bool agentsAnswer()
    {
        bool all = false;
        inManager([&] {
            SNMPManager m;
            all = true;
            for (std::size_t i = 0; i < agents_.size(); ++i) {
                bool answered = false;
                for (int tries = 0; tries < 10 && !answered; ++tries) {
                    ReqRespPDU pdu;
                    pdu.addVarBind(VarBind{OID("1.3.6.1.2.1.1.3.0")});
                    Target t(IPAddress(agentIp(i).c_str()));
                    t.setTimeout(1);
                    answered = m.get(pdu, t) == 0;
                }
                all = all && answered;
            }
        });
        return all;
    }

private:
    bool addAgent(std::size_t i, const std::string& config)
    {
        const std::string ns = prefix_ + "a" + std::to_string(i);
        if (!run({"/usr/sbin/ip", "netns", "add", ns}))
            return false;
        made_.push_back(ns);
        const std::string port = "p" + std::to_string(i);
        if (!run({"/usr/sbin/ip", "-n", manager_, "link", "add", port, "type", "veth", "peer", "name", "eth0",
                  "netns", ns}) ||
            !run({"/usr/sbin/ip", "-n", manager_, "link", "set", port, "master", "br0"}) ||
            !run({"/usr/sbin/ip", "-n", manager_, "link", "set", port, "up"}) ||
            !run({"/usr/sbin/ip", "-n", ns, "addr", "add", agentIp(i) + "/24", "dev", "eth0"}) ||
            !run({"/usr/sbin/ip", "-n", ns, "link", "set", "eth0", "up"}) ||
            !run({"/usr/sbin/ip", "-n", ns, "link", "set", "lo", "up"}))
            return false;
        const char* tmp = std::getenv("TMPDIR");
        std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / ns;
        std::filesystem::create_directories(dir / "persist");
        {
            std::ofstream conf(dir / "snmpd.conf");
            conf << "agentaddress udp:161\n"
                 << "rocommunity public 10.77.0.0/24\n"
                 << "sysdescr agent " << i << "\n"
                 << config;
        }
        plat::ProcessOptions o;
        o.environment["SNMP_PERSISTENT_DIR"] = (dir / "persist").string();
        o.environment["MIBS"] = "";
        o.stdoutFile = dir / "snmpd.out";
        o.stderrFile = dir / "snmpd.err";
        auto p = std::make_unique<plat::Process>();
        if (!p->start("/usr/sbin/ip",
                      {"netns", "exec", ns, "/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c",
                       (dir / "snmpd.conf").string(), "-p", (dir / "snmpd.pid").string()},
                      o))
            return false;
        agents_.push_back(std::move(p));
        return true;
    }

    std::string prefix_, manager_, skip_;
    bool ok_ = false;
    std::vector<std::string> made_;
    std::vector<std::unique_ptr<plat::Process>> agents_;
};

// A printer of the detected kind, and an agent that answers only the standard objects.
const std::vector<std::string> kAgents = {
    std::string("override ") + kTypeOid + " object_id 1.3.6.1.2.1.25.3.1.5\n" + "override " + kIdOid +
        " object_id 1.3.6.1.4.1.11.2.3.9.1.1\n" + "override " + kOnlyFirst + " integer 7\n",
    std::string("override ") + kTypeOid + " object_id 1.3.6.1.2.1.25.3.1.5\n" + "override " + kIdOid +
        " object_id 1.3.6.1.4.1.236.1\n",
};

class SnmpBroadcast : public ::testing::Test {
protected:
    void SetUp() override
    {
        lab = std::make_unique<NetnsLab>(kAgents);
        if (!lab->skipReason().empty())
            GTEST_SKIP() << lab->skipReason();
        ASSERT_TRUE(lab->ok());
        ASSERT_TRUE(lab->agentsAnswer());
    }
    std::unique_ptr<NetnsLab> lab;
};

} // namespace

TEST(SnmpBroadcastArgs, MissingCommunityOrCallback)
{
    SNMPManager m;
    ReqRespPDU pdu;
    pdu.addVarBind(VarBind{OID("1.3.6.1.2.1.1.1.0")});
    EXPECT_EQ(m.broadcast(
                  pdu, nullptr, [](ReqRespPDU&, NetworkAddress*) {}, nullptr),
              -56);
    EXPECT_EQ(m.broadcast(pdu, "public", nullptr, nullptr), -56);
    EXPECT_EQ(m.detectHPPrinters(nullptr, nullptr), -1);
}

TEST_F(SnmpBroadcast, EveryAgentAnswersAndErrorRepliesAreDropped)
{
    std::vector<std::string> senders, values, onlyFirst;
    std::vector<int> statuses;
    int rc = -1, rc2 = -1;
    ASSERT_TRUE(lab->inManager([&] {
        SNMPManager m;
        ReqRespPDU pdu;
        pdu.addVarBind(VarBind{OID("1.3.6.1.2.1.1.1.0")});
        rc = m.broadcast(
            pdu, "public",
            [&](ReqRespPDU& reply, NetworkAddress* from) {
                senders.emplace_back(from->getValue());
                values.emplace_back(reply.getVarBind(0).getValue()->toString());
            },
            [&](EnumDetectionStatType s) { statuses.push_back(s); });
        ReqRespPDU first;
        first.addVarBind(VarBind{OID(kOnlyFirst)});
        rc2 = m.broadcast(
            first, "public", SNMP_TRANSPORT_IP,
            [&](ReqRespPDU&, NetworkAddress* from) { onlyFirst.emplace_back(from->getValue()); }, nullptr);
    }));
    EXPECT_EQ(rc, 0);
    std::sort(senders.begin(), senders.end());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(senders, (std::vector<std::string>{NetnsLab::agentIp(0), NetnsLab::agentIp(1)}));
    EXPECT_EQ(values, (std::vector<std::string>{"agent 0", "agent 1"}));
    EXPECT_EQ(statuses, (std::vector<int>{SNMP_DETECT_IP_BROADCAST_SENT, SNMP_DETECT_REPLIES_ENDED}));
    EXPECT_EQ(rc2, 0);
    EXPECT_EQ(onlyFirst, (std::vector<std::string>{NetnsLab::agentIp(0)}));
}

TEST_F(SnmpBroadcast, DetectsOnlyPrintersOfTheKind)
{
    int rc = -1, count = 4, rcOne = -1, one = 1;
    unsigned long protocols = 0, again = 0;
    IPAddress found[4];
    IPAddress single[1];
    int rcNone = -1, none = 0;
    ASSERT_TRUE(lab->inManager([&] {
        SNMPManager m;
        rc = m.detectHPPrinters(found, &count);
        rcOne = m.detectHPPrinters(single, &one);
        rcNone = m.detectHPPrinters(single, &none);
        protocols = m.getAvailableProtocols();
        again = m.getAvailableProtocols();
    }));
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(found[0].getValue(), NetnsLab::agentIp(0).c_str());
    EXPECT_EQ(rcOne, 0);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(rcNone, 0);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(protocols, SNMP_TRANSPORT_IP);
    EXPECT_EQ(again, protocols);
}
