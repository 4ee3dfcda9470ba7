// Network namespaces a test makes for itself: private networks for traffic that must not reach the
// host's own (broadcasts, agents on fixed ports, peers that never answer). Every namespace, program
// and host link a lab made is removed when it ends.
//
//   qvrtest::NetLab lab;
//   QVRTEST_REQUIRE_NETLAB(lab);              // skips when namespaces cannot be made (fails under CI=true)
//   ASSERT_TRUE(lab.makeBridge(3)) << lab.error();      // lab.makeBridge(3, true): IPv6 on it too
//   lab.start(lab.member(0), {"/usr/sbin/snmpd", "-f", ...});
//   lab.run(lab.hub(), [&] { ... sockets made here live in the hub namespace ... });
//
//   qvrtest::NetLab::Link link;                // the lab made with NetLab::HostSide::OwnNetwork
//   ASSERT_TRUE(lab.addReachable("peer", link)) << lab.error();
//   lab.exec(link.ns, {"nft", "-f", rules});  // the host reaches link.nsIp through link.hostIf
//
//   qvrtest::NetLab::Host host;                // another computer: its name and hosts file
//   ASSERT_TRUE(lab.addHost("pc", "pc7", "10.9.0.7 pc7\nfd00::7 pc7\n", host)) << lab.error();
//   lab.runOnHost(host, [&] { ... gethostname gives "pc7", names resolve through the hosts file ... });
#pragma once

#include "plat/process.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvrtest {

// Runs a program to its end, killing it after timeoutMs; true when it exited with 0. On failure
// error (when given) gets its standard error or why it could not start.
bool runCommand(const std::vector<std::string>& args, std::string* error = nullptr,
                std::uint32_t timeoutMs = 10000, const std::string& input = {});

class NetLab {
public:
    // The bridge network 10.77.0.0/16: the hub at 10.77.0.1, member i at 10.77.(i / 200).(11 + i % 200).
    static constexpr std::size_t maxMembers = 1000;

    // A namespace joined to the host by one veth pair (a /30 of 10.200.0.0/16 of its own).
    struct Link {
        std::string ns;     // the namespace
        std::string hostIf; // the host's end of the pair
        std::string hostIp; // the host's address on it
        std::string nsIp;   // the namespace's address (its "eth0"), reachable from the host
    };

    // Where the host ends of addReachable's links live. Caller: the calling thread's network (a
    // program that peers of another process reach, as testpeers). OwnNetwork: a network namespace that
    // the calling thread moves into for the lab's life, with only its loopback up; the threads and
    // programs it starts meanwhile are there too, and the machine's links and addresses, which other
    // tests and browsers watch, stay as they are.
    enum class HostSide { Caller, OwnNetwork };

    explicit NetLab(HostSide side = HostSide::Caller);
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    // True when this process may make network namespaces (tried once per lab).
    bool available();
    // True when a lab that cannot be made must fail the test rather than skip it (CI=true).
    static bool required();
    // Why the last step failed.
    const std::string& error() const { return error_; }

    // Makes a namespace named after the suffix and unique to this lab, its loopback up; its name,
    // or empty on failure.
    std::string addNamespace(const std::string& suffix);
    // Runs a command inside the namespace to its end; true when it exited with 0.
    bool exec(const std::string& ns, const std::vector<std::string>& args, std::string* error = nullptr,
              std::uint32_t timeoutMs = 10000);
    // Starts a long-running program inside the namespace; it is killed (by its pid) when the lab
    // ends. Null when it could not start.
    plat::Process* start(const std::string& ns, const std::vector<std::string>& args,
                         const plat::ProcessOptions& options = {});
    // Runs fn on a thread that has joined the namespace; false (fn not run) when joining failed.
    bool run(const std::string& ns, const std::function<void()>& fn);

    // Makes the hub namespace with bridge "br0" and the members, each joined to the bridge by a veth
    // pair whose member end is "eth0"; the namespaces are set up in parallel. With `ipv6` the bridge
    // carries IPv6 too: fixed link-local and 2001:db8:1:2::/64 addresses (hubLinkLocal, hubIp6,
    // memberLinkLocal, memberIp6), no address of the kernel's own and no duplicate detection, so
    // every address is usable at once.
    bool makeBridge(std::size_t members, bool ipv6 = false);
    const std::string& hub() const { return hub_; }
    const std::string& member(std::size_t i) const { return members_.at(i); }
    std::size_t memberCount() const { return members_.size(); }
    static std::string memberIp(std::size_t i)
    {
        return "10.77." + std::to_string(i / 200) + "." + std::to_string(11 + i % 200);
    }
    static constexpr const char* hubIp = "10.77.0.1";
    static constexpr const char* hubIp6 = "2001:db8:1:2::a:1";
    static constexpr const char* hubLinkLocal = "fe80::a:1";
    // Member i's IPv6 addresses share the interface identifier a:<11 + i in hexadecimal>.
    static std::string memberIp6(std::size_t i) { return "2001:db8:1:2::a:" + hex(11 + i); }
    static std::string memberLinkLocal(std::size_t i) { return "fe80::a:" + hex(11 + i); }

    // Makes a namespace reachable from the host through a veth pair of its own.
    bool addReachable(const std::string& suffix, Link& link);

    // A namespace standing for another computer: code run on it sees its own host name, hosts file
    // and an empty resolver configuration, so names resolve through that hosts file only.
    struct Host {
        std::string ns;         // the network namespace (only its loopback, up)
        std::string hostname;   // the name gethostname gives there
        std::string hostsFile;  // the file seen as /etc/hosts there
        std::string resolvConf; // the file seen as /etc/resolv.conf there (empty)
    };
    // Makes the namespace and its files; `hosts` is the hosts file's text.
    bool addHost(const std::string& suffix, const std::string& hostname, const std::string& hosts,
                 Host& host);
    // Runs fn on a thread in the host's network namespace with its own mount and host-name
    // namespaces (threads fn starts share them); false (fn not run) when they could not be set up.
    bool runOnHost(const Host& host, const std::function<void()>& fn);

private:
    static std::string hex(std::size_t v)
    {
        static const char d[] = "0123456789abcdef";
        std::string out;
        do {
            out.insert(out.begin(), d[v % 16]);
            v /= 16;
        } while (v);
        return out;
    }
    bool fail(const std::string& why);
    bool batch(const std::string& ns, const std::string& commands);

    std::string prefix_;
    std::string error_;
    int probed_ = 0;       // 0 not yet, 1 available, -1 not
    int callerNetwork_ = -1; // with OwnNetwork: the network the calling thread came from
    std::string hub_;
    std::vector<std::string> members_;
    std::vector<std::string> made_;
    std::vector<int> linkLocks_;
    std::vector<std::string> hostLinks_;
    std::vector<std::unique_ptr<plat::Process>> programs_;
    std::vector<std::string> scratch_;
};

} // namespace qvrtest

// Ends the current test when the lab cannot make namespaces here: a skip, or a failure when the
// environment has CI=true.
#define QVRTEST_REQUIRE_NETLAB(lab)                                                                          \
    do {                                                                                                     \
        if (!(lab).available()) {                                                                            \
            if (::qvrtest::NetLab::required())                                                               \
                FAIL() << "network namespaces are required (CI=true): " << (lab).error();                    \
            GTEST_SKIP() << "network namespaces cannot be made here: " << (lab).error();                     \
        }                                                                                                    \
    } while (0)
