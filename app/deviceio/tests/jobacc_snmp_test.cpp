// The job-accounting question asked of net-snmp's agent, directly and through a relay that drops
// the first requests.
#include "deviceio/NWJobAccComm.h"

#include "OEMFramework/COEMManager.h"
#include "UIManager.h"
#include "devsim/device.h"
#include "plat/registry.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"
#include "snmpd_agent.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

std::string agentWith(const std::string& value)
{
    return std::string("override ") + NWJobAccComm::kJobAccountingOid + " " + value + "\n";
}

// UDP 161 on an address of its own: drops the first `drop` requests, passes later ones to the agent
// and its replies back, and keeps every request it saw. The manager sends each request from one
// socket per local interface address, so requests are counted per sending address.
class DroppingRelay {
public:
    DroppingRelay(const std::string& agentIp, int drop) : drop_(drop)
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = at(addr_.ip());
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        agent_ = at(agentIp);
        if (ok_)
            thread_ = std::thread([this] { run(); });
    }
    ~DroppingRelay()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    bool ok() const { return ok_; }
    const std::string& ip() const { return addr_.ip(); }
    // The requests from the address that sent the most.
    std::vector<std::string> requests() const
    {
        std::lock_guard<std::mutex> l(lock_);
        std::vector<std::string> most;
        for (const auto& [source, list] : requests_)
            if (list.size() > most.size())
                most = list;
        return most;
    }

private:
    static sockaddr_in at(const std::string& ip)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(161);
        inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        return a;
    }
    // Serves until stopped, waking every 50 ms to look at the stop flag.
    void run()
    {
        char buf[2048];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t n = recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0)
                continue;
            std::size_t seen;
            {
                std::lock_guard<std::mutex> l(lock_);
                auto& list = requests_[from.sin_addr.s_addr];
                list.emplace_back(buf, static_cast<std::size_t>(n));
                seen = list.size();
            }
            if (static_cast<int>(seen) <= drop_)
                continue;
            int up = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sendto(up, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&agent_),
                   sizeof agent_);
            pollfd q{up, POLLIN, 0};
            if (poll(&q, 1, 2000) > 0) {
                ssize_t r = recv(up, buf, sizeof buf, 0);
                if (r > 0)
                    sendto(fd_, buf, static_cast<std::size_t>(r), 0, reinterpret_cast<sockaddr*>(&from),
                           fromLen);
            }
            close(up);
        }
    }

    qvrtest::LoopbackAddress addr_;
    int drop_;
    int fd_ = -1;
    bool ok_ = false;
    sockaddr_in agent_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex lock_;
    std::map<in_addr_t, std::vector<std::string>> requests_;
};

// Stores an SNMP community for the product in the user's registry, as the settings screen does.
void storeCommunity(const std::wstring& community)
{
    COEMManager oem;
    oem.Initialize();
    std::wstring keyPath, valueName;
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname", keyPath);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", valueName);
    oem.UnInitialize();
    ASSERT_FALSE(keyPath.empty());
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, keyPath), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(valueName, community, REG_SZ), ERROR_SUCCESS);
}

} // namespace

TEST(JobAccQuestion, OnOnlyForInteger2)
{
    struct Case {
        std::string config;
        int expected;
    } cases[] = {
        {agentWith("integer 2"), 1},
        {agentWith("integer 1"), 0},
        {agentWith("octet_str \"2\""), 0},
        {"", 0}, // the device lacks the object
    };
    for (const auto& c : cases) {
        snmptest::SnmpdAgent agent(c.config);
        ASSERT_TRUE(agent.ready()) << agent.log();
        NWJobAccComm ja;
        EXPECT_EQ(ja.ReadAccountingOid(wide(agent.ip())), c.expected) << c.config;
    }
}

TEST(JobAccQuestion, TheSelectedDeviceReportsOnAndLogsIn)
{
    snmptest::SnmpdAgent agent(agentWith("integer 2"));
    ASSERT_TRUE(agent.ready()) << agent.log();
    // the simulated device's port 9100 on the agent's address
    devsim::Device dev(devsim::parseDescription(R"(<device model="M"><jobaccounting/></device>)", "."),
                       devsim::Options::at(agent.ip()));
    dev.start();
    DeviceData record;
    record.ipaddress = wide(agent.ip());
    NWJobAccComm ja;
    ASSERT_EQ(ja.ReadAccountingOid(record.ipaddress), 1);
    qvrtest::ScopedFakeClock clock;
    int refusal = -1;
    EXPECT_EQ(ja.LogInJobAccounting(record, "ab", "cd", &refusal), 1);
}

TEST(JobAccQuestion, AsksAtMostFourTimes)
{
    snmptest::SnmpdAgent agent(agentWith("integer 2"));
    ASSERT_TRUE(agent.ready()) << agent.log();
    struct Case {
        int drop;
        int expected;
        std::size_t requests;
    } cases[] = {
        {2, 1, 3}, // answered at the third request
        {4, 0, 4}, // never answered
    };
    for (const auto& c : cases) {
        DroppingRelay relay(agent.ip(), c.drop);
        ASSERT_TRUE(relay.ok());
        NWJobAccComm ja;
        EXPECT_EQ(ja.ReadAccountingOid(wide(relay.ip())), c.expected) << c.drop;
        EXPECT_EQ(relay.requests().size(), c.requests) << c.drop;
    }
}

TEST(JobAccQuestion, UsesTheConfiguredCommunityAndFailsOnOneTheTargetRefuses)
{
    snmptest::SnmpdAgent agent(agentWith("integer 2") + "rocommunity jobacc-ro 127.0.0.0/8\n");
    ASSERT_TRUE(agent.ready()) << agent.log();
    DroppingRelay relay(agent.ip(), 0);
    ASSERT_TRUE(relay.ok());

    storeCommunity(L"jobacc-ro");
    NWJobAccComm ja;
    EXPECT_EQ(ja.ReadAccountingOid(wide(relay.ip())), 1);
    ASSERT_EQ(relay.requests().size(), 1u);
    EXPECT_NE(relay.requests()[0].find("jobacc-ro"), std::string::npos);

    storeCommunity(std::wstring(26, L'c')); // longer than a community may be
    EXPECT_EQ(ja.ReadAccountingOid(wide(relay.ip())), 0);
    EXPECT_EQ(relay.requests().size(), 1u); // nothing went out, not even as "public"
}
