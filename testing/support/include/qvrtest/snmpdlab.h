// net-snmp agents in network namespaces of their own on one private bridge, for broadcast and
// multicast discovery: the manager runs in the hub namespace (10.77.0.1), agent i in member i
// (NetLab::memberIp(i); with IPv6 also memberLinkLocal(i) and memberIp6(i), answered on udp6).
//
//   qvrtest::SnmpdLab lab;
//   QVRTEST_REQUIRE_NETLAB(lab.net());
//   ASSERT_TRUE(lab.start({"override 1.3.6.1.2.1.43.5.1.1.17.1 octet_str \"S1\"\n", ""})) << lab.error();
//   ASSERT_TRUE(lab.agentsAnswer()) << lab.error();
//   lab.inManager([&] { ... broadcast from the hub ... });
#pragma once

#include "qvrtest/netlab.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvrtest {

class SnmpdLab {
public:
    SnmpdLab() = default;

    // The namespaces themselves; check available() (QVRTEST_REQUIRE_NETLAB) before start().
    NetLab& net() { return net_; }
    // Makes one member per configuration, each with an snmpd (community "public") whose
    // configuration adds the lines given, and plain members after them with no agent; the agents
    // start side by side. With `ipv6` the bridge carries IPv6 and the agents answer on udp6 too.
    bool start(const std::vector<std::string>& agentConfigs, std::size_t plainMembers = 0, bool ipv6 = false);
    // Waits until every agent answers a get, at most the milliseconds; false with error() naming the
    // first that did not.
    bool agentsAnswer(int timeoutMs = 20000);
    // Runs fn on a thread in the manager's namespace; false (fn not run) when joining failed.
    bool inManager(const std::function<void()>& fn) { return net_.run(net_.hub(), fn); }
    const std::string& error() const { return error_; }
    std::size_t agentCount() const { return agents_; }
    static std::string agentIp(std::size_t i) { return NetLab::memberIp(i); }

private:
    // The agents' files, in a folder of the lab's own under TMPDIR; removed after net_ has stopped
    // the agents (members go in the reverse of their order here).
    struct Folder {
        std::filesystem::path path;
        ~Folder();
    } folder_;
    NetLab net_;
    std::size_t agents_ = 0;
    std::string error_;
};

} // namespace qvrtest
