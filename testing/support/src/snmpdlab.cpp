// snmpd agents on a private bridge of network namespaces.
#include "qvrtest/snmpdlab.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvrtest {

namespace {

// A version 1 GetRequest (id 1, community "public") for sysUpTime.0.
const unsigned char kUpTimeProbe[] = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',
                                      'l',  'i',  'c',  0xA0, 0x19, 0x02, 0x01, 0x01, 0x02, 0x01,
                                      0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08,
                                      0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x03, 0x00, 0x05, 0x00};

} // namespace

SnmpdLab::Folder::~Folder()
{
    std::error_code ec;
    if (!path.empty())
        std::filesystem::remove_all(path, ec);
}

// Makes the bridge and starts one snmpd in each agent member.
bool SnmpdLab::start(const std::vector<std::string>& agentConfigs, std::size_t plainMembers, bool ipv6)
{
    if (!net_.makeBridge(agentConfigs.size() + plainMembers, ipv6)) {
        error_ = net_.error();
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "qvr-snmpdlab-XXXXXX").string();
    if (!::mkdtemp(base.data())) {
        error_ = "cannot make the agents' folder under " + base + ": " + std::strerror(errno);
        return false;
    }
    folder_.path = base;
    for (std::size_t i = 0; i < agentConfigs.size(); ++i) {
        const std::filesystem::path dir = folder_.path / net_.member(i);
        std::filesystem::create_directories(dir / "persist");
        {
            std::ofstream conf(dir / "snmpd.conf");
            // No persistent store: snmpd syncs it to disk line by line as it starts, which on a busy
            // disk holds its first answer up for seconds.
            conf << "[snmp] noPersistentLoad yes\n[snmp] noPersistentSave yes\n"
                 << "agentaddress udp:161" << (ipv6 ? ",udp6:161" : "") << "\n"
                 << "rocommunity public 10.77.0.0/16\n"
                 << (ipv6 ? "rocommunity6 public fe80::/10\nrocommunity6 public 2001:db8:1:2::/64\n" : "")
                 << "sysdescr agent " << i << "\n"
                 << agentConfigs[i];
        }
        plat::ProcessOptions o;
        o.environment["SNMP_PERSISTENT_DIR"] = (dir / "persist").string();
        o.environment["MIBS"] = "";
        o.stdoutFile = dir / "snmpd.out";
        o.stderrFile = dir / "snmpd.err";
        if (!net_.start(net_.member(i),
                        {"/usr/sbin/snmpd", "-f", "-Lo", "-C", "-c", (dir / "snmpd.conf").string(), "-p",
                         (dir / "snmpd.pid").string()},
                        o)) {
            error_ = net_.error();
            return false;
        }
        ++agents_;
    }
    return true;
}

// Sends the probe to every agent that has not answered yet, every 200 ms, from one socket in the
// manager's namespace, until all answered or the time is up.
bool SnmpdLab::agentsAnswer(int timeoutMs)
{
    std::vector<bool> answered(agents_, false);
    std::size_t left = agents_;
    const bool joined = inManager([&] {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (left > 0 && std::chrono::steady_clock::now() < end) {
            for (std::size_t i = 0; i < agents_; ++i) {
                if (answered[i])
                    continue;
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(161);
                inet_pton(AF_INET, agentIp(i).c_str(), &a.sin_addr);
                sendto(fd, kUpTimeProbe, sizeof kUpTimeProbe, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
            }
            const auto round = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            for (auto now = std::chrono::steady_clock::now(); left > 0 && now < round;
                 now = std::chrono::steady_clock::now()) {
                pollfd p{fd, POLLIN, 0};
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(round - now).count();
                if (poll(&p, 1, static_cast<int>(ms)) <= 0)
                    continue;
                char reply[2048];
                sockaddr_in from{};
                socklen_t len = sizeof from;
                if (recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &len) <= 0)
                    continue;
                const unsigned host = ntohl(from.sin_addr.s_addr) & 0xFFFF;
                const std::size_t i = (host >> 8) * 200 + (host & 0xFF) - 11;
                if ((host & 0xFF) >= 11 && i < agents_ && !answered[i]) {
                    answered[i] = true;
                    --left;
                }
            }
        }
        close(fd);
    });
    if (!joined) {
        error_ = "cannot join the manager's namespace";
        return false;
    }
    for (std::size_t i = 0; i < agents_; ++i)
        if (!answered[i]) {
            error_ = "agent " + std::to_string(i) + " did not answer";
            return false;
        }
    return true;
}

} // namespace qvrtest
