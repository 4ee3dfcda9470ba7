// net-snmp agents in network namespaces of their own on one private bridge, for broadcast discovery:
// the manager runs in the hub namespace (10.77.0.1), agent i in member i (10.77.0.(11 + i)).
#pragma once

#include "qvrtest/netlab.h"

#include <functional>
#include <string>
#include <vector>

namespace snmptest {

class SnmpdLab {
public:
    SnmpdLab() = default;

    // The namespaces themselves; check available() (QVRTEST_REQUIRE_NETLAB) before start().
    qvrtest::NetLab& net() { return net_; }
    // Makes one member per configuration, each with an snmpd whose configuration adds the lines given,
    // and plain members after them with no agent; the agents start side by side.
    bool start(const std::vector<std::string>& agentConfigs, std::size_t plainMembers = 0);
    // Waits until every agent answers a get, at most the milliseconds; false with error() naming the
    // first that did not.
    bool agentsAnswer(int timeoutMs = 20000);
    // Runs fn on a thread in the manager's namespace; false (fn not run) when joining failed.
    bool inManager(const std::function<void()>& fn) { return net_.run(net_.hub(), fn); }
    const std::string& error() const { return error_; }
    std::size_t agentCount() const { return agents_; }
    static std::string agentIp(std::size_t i) { return qvrtest::NetLab::memberIp(i); }

private:
    qvrtest::NetLab net_;
    std::size_t agents_ = 0;
    std::string error_;
};

} // namespace snmptest
