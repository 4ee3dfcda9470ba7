#include "snmpd_agent.h"

#include "snmp/Codec.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace snmptest {

// Reads a file into a string.
std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the agent's configuration into a folder of the test's home and starts the agent.
SnmpdAgent::SnmpdAgent(const std::string& extraConfig, const std::map<std::string, std::string>& environment)
{
    const char* tmp = std::getenv("TMPDIR");
    dir_ = std::filesystem::path(tmp ? tmp : "/tmp") / ("snmpd-" + ip());
    std::filesystem::create_directories(dir_ / "persist");
    {
        std::ofstream conf(dir_ / "snmpd.conf");
        // No persistent store: snmpd syncs it to disk line by line at its start and after a set of
        // sysName, which on a busy disk holds the next answer up for seconds.
        conf << "[snmp] noPersistentLoad yes\n"
             << "[snmp] noPersistentSave yes\n"
             << "agentaddress udp:" << ip() << ":161\n"
             << "rwcommunity public 127.0.0.0/8\n"
             << "sysdescr qvr test agent\n"
             << "override " << kEnterpriseText << " octet_str \"hello\"\n"
             << "override -rw " << kEnterpriseInteger << " integer 42\n"
             << "override " << kEnterpriseCounter << " counter 4294967295\n"
             << extraConfig;
    }
    plat::ProcessOptions o = toolOptions("snmpd");
    for (const auto& [name, value] : environment)
        o.environment[name] = value;
    if (!process_.start(
            "/usr/sbin/snmpd",
            {"-f", "-Lo", "-C", "-c", (dir_ / "snmpd.conf").string(), "-p", (dir_ / "snmpd.pid").string()},
            o))
        return;
    ready_ = waitUntilAnswering(10000);
}

// Stops the agent by its process id.
SnmpdAgent::~SnmpdAgent()
{
    if (process_.running()) {
        process_.kill();
        process_.wait(5000);
    }
}

// Tool environment: persistent files in the agent's folder, no MIB loading, output to files.
plat::ProcessOptions SnmpdAgent::toolOptions(const std::string& name) const
{
    plat::ProcessOptions o;
    o.environment["SNMP_PERSISTENT_DIR"] = (dir_ / "persist").string();
    o.environment["SNMPCONFPATH"] = dir_.string();
    o.environment["MIBS"] = "";
    o.stdoutFile = dir_ / (name + ".out");
    o.stderrFile = dir_ / (name + ".err");
    return o;
}

// The agent's log.
std::string SnmpdAgent::log() const
{
    return readFile(dir_ / "snmpd.out") + readFile(dir_ / "snmpd.err");
}

// Sends a GetRequest for sysUpTime.0 every 200 ms until a reply comes or the time is up.
bool SnmpdAgent::waitUntilAnswering(int timeoutMs)
{
    snmp::ReqRespPDU pdu;
    pdu.addVarBind(snmp::VarBind{snmp::OID("1.3.6.1.2.1.1.3.0")});
    char request[256];
    int n = snmp::Codec::encodeRequest(pdu, snmp::Target(snmp::IPAddress(ip().c_str())), snmp::SNMP_PDU_GET,
                                       request, sizeof request);
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || n < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(161);
    inet_pton(AF_INET, ip().c_str(), &a.sin_addr);
    bool ok = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ok && std::chrono::steady_clock::now() < end && process_.running()) {
        sendto(fd, request, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buf[2048];
            ok = recv(fd, buf, sizeof buf, 0) > 0;
        }
    }
    close(fd);
    return ok;
}

} // namespace snmptest
