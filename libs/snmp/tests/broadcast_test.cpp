// Broadcast discovery and printer detection, only inside network namespaces the test makes itself: a
// manager namespace and agent namespaces, each agent with its own snmpd, joined by a private bridge.
#include "snmp/SNMPManager.h"
#include "qvrtest/snmpdlab.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace snmp;

namespace {

constexpr const char* kTypeOid = "1.3.6.1.2.1.25.3.2.1.2.1";
constexpr const char* kIdOid = "1.3.6.1.2.1.25.3.2.1.4.1";
constexpr const char* kOnlyFirst = "1.3.6.1.4.1.236.11.5.1.9.0";

// A printer of the detected kind, and an agent that answers only the standard objects.
const std::vector<std::string> kAgents = {
    std::string("override ") + kTypeOid + " object_id 1.3.6.1.2.1.25.3.1.5\n" + "override " + kIdOid +
        " object_id 1.3.6.1.4.1.11.2.3.9.1.1\n" + "override " + kOnlyFirst + " integer 7\n",
    std::string("override ") + kTypeOid + " object_id 1.3.6.1.2.1.25.3.1.5\n" + "override " + kIdOid +
        " object_id 1.3.6.1.4.1.236.1\n",
};

// A BER item: tag, length (short or 0x82 form) and content.
std::string tlv(unsigned char tag, const std::string& content)
{
    std::string out(1, static_cast<char>(tag));
    if (content.size() < 128) {
        out += static_cast<char>(content.size());
    } else {
        out += '\x82';
        out += static_cast<char>(content.size() >> 8);
        out += static_cast<char>(content.size() & 0xFF);
    }
    return out + content;
}

// The BER identifier of a dotted text.
std::string oidItem(const std::string& dotted)
{
    std::vector<unsigned long> c;
    for (std::size_t at = 0; at < dotted.size();) {
        std::size_t dot = dotted.find('.', at);
        c.push_back(std::stoul(dotted.substr(at, dot - at)));
        at = dot == std::string::npos ? dotted.size() : dot + 1;
    }
    std::string content(1, static_cast<char>(c[0] * 40 + c[1]));
    for (std::size_t i = 2; i < c.size(); ++i) {
        std::string groups(1, static_cast<char>(c[i] & 0x7F));
        for (unsigned long v = c[i] >> 7; v; v >>= 7)
            groups.insert(groups.begin(), static_cast<char>(0x80 | (v & 0x7F)));
        content += groups;
    }
    return tlv(0x06, content);
}

// A version 1 GetResponse of the request id with the bindings (identifier, encoded value).
std::string response(int requestId, const std::vector<std::pair<std::string, std::string>>& binds,
                     const std::string& community = "public")
{
    std::string list;
    for (const auto& [oid, value] : binds)
        list += tlv(0x30, oidItem(oid) + value);
    const std::string pdu = tlv(0x02, std::string(1, static_cast<char>(requestId))) +
                            tlv(0x02, std::string(1, '\0')) + tlv(0x02, std::string(1, '\0')) +
                            tlv(0x30, list);
    return tlv(0x30, tlv(0x02, std::string(1, '\0')) + tlv(0x04, community) + tlv(0xA2, pdu));
}

// An address outside the lab's 10.77.0.0/16 that a member can be given.
constexpr const char* kOutsideIp = "10.78.0.5";

// A hand-made responder in a member namespace: on the broadcast request it sends a burst of datagrams
// to the manager, then a trickle of further ones every 300 ms until stopped (at most 12 s). Each
// datagram goes from the agent port 161 or from another port, or from port 161 of kOutsideIp when
// the member has that address.
class JunkAgent {
public:
    struct Datagram {
        bool fromAgentPort;
        std::string bytes;
        bool fromOutside = false;
    };

    JunkAgent(qvrtest::SnmpdLab& lab, std::size_t member, std::vector<Datagram> burst,
              std::vector<Datagram> trickle)
        : burst_(std::move(burst)), trickle_(std::move(trickle))
    {
        lab.net().run(lab.net().member(member), [&] {
            agent_ = bound(161);
            other_ = bound(5161);
            outside_ = bound(161, kOutsideIp);
        });
        if (agent_ >= 0 && other_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~JunkAgent()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {agent_, other_, outside_})
            if (fd >= 0)
                close(fd);
    }
    bool ok() const { return thread_.joinable(); }
    int requests() const { return requests_; }

private:
    // A UDP socket at the port on every address of this thread's namespace, or on the one given.
    static int bound(int port, const char* ip = nullptr)
    {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        int on = 1;
        if (fd >= 0)
            setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (ip)
            inet_pton(AF_INET, ip, &a.sin_addr);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    void send(const Datagram& d, const sockaddr_in& to)
    {
        sendto(d.fromOutside     ? outside_
               : d.fromAgentPort ? agent_
                                 : other_,
               d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    void serve()
    {
        sockaddr_in manager{};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(12);
        bool asked = false;
        for (auto next = std::chrono::steady_clock::now();
             !stop_ && std::chrono::steady_clock::now() < end;) {
            pollfd p{agent_, POLLIN, 0};
            if (poll(&p, 1, 20) == 1) {
                char buf[2048];
                socklen_t len = sizeof manager;
                if (recvfrom(agent_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&manager), &len) > 0) {
                    ++requests_;
                    asked = true;
                    for (const Datagram& d : burst_)
                        send(d, manager);
                    next = std::chrono::steady_clock::now();
                }
            }
            if (asked && std::chrono::steady_clock::now() >= next) {
                for (const Datagram& d : trickle_)
                    send(d, manager);
                next += std::chrono::milliseconds(300);
            }
        }
    }

    std::vector<Datagram> burst_, trickle_;
    int agent_ = -1, other_ = -1, outside_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1.0";

// A text of n characters that names the agent.
std::string longText(const char* what, std::size_t agent, std::size_t n)
{
    std::string t = std::string(what) + " " + std::to_string(agent) + " ";
    return t + std::string(n - t.size(), 'x');
}

class SnmpBroadcast : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVRTEST_REQUIRE_NETLAB(lab->net());
        ASSERT_TRUE(lab->start(kAgents)) << lab->error();
        ASSERT_TRUE(lab->agentsAnswer()) << lab->error();
    }
    std::unique_ptr<qvrtest::SnmpdLab> lab = std::make_unique<qvrtest::SnmpdLab>();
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
    EXPECT_EQ(senders,
              (std::vector<std::string>{qvrtest::SnmpdLab::agentIp(0), qvrtest::SnmpdLab::agentIp(1)}));
    EXPECT_EQ(values, (std::vector<std::string>{"agent 0", "agent 1"}));
    EXPECT_EQ(statuses, (std::vector<int>{SNMP_DETECT_IP_BROADCAST_SENT, SNMP_DETECT_REPLIES_ENDED}));
    EXPECT_EQ(rc2, 0);
    EXPECT_EQ(onlyFirst, (std::vector<std::string>{qvrtest::SnmpdLab::agentIp(0)}));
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
    EXPECT_STREQ(found[0].getValue(), qvrtest::SnmpdLab::agentIp(0).c_str());
    EXPECT_EQ(rcOne, 0);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(rcNone, 0);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(protocols, SNMP_TRANSPORT_IP);
    EXPECT_EQ(again, protocols);
}

// Fifty agents with replies of about 1.9 KB (seven values of 250 characters), each handed to a
// callback that takes 2 ms, while another host answers with a burst of 200 datagrams as large from
// another port: every agent's reply arrives, once.
TEST(SnmpBroadcastMany, FiftyAgentsSlowCallbackNoneLost)
{
    constexpr std::size_t n = 50;
    qvrtest::SnmpdLab lab;
    QVRTEST_REQUIRE_NETLAB(lab.net());
    std::vector<std::string> configs;
    std::vector<std::string> oids = {"1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.6.0"};
    for (int k = 10; k < 14; ++k)
        oids.push_back("1.3.6.1.4.1.236.11.5.1." + std::to_string(k) + ".0");
    for (std::size_t i = 0; i < n; ++i) {
        std::string config = "syscontact " + longText("contact", i, 250) + "\nsyslocation " +
                             longText("location", i, 250) + "\nsysname " + longText("name", i, 250) + "\n";
        for (std::size_t k = 3; k < oids.size(); ++k)
            config +=
                "override " + oids[k] + " octet_str " + std::string(250, static_cast<char>('a' + k)) + "\n";
        configs.push_back(config);
    }
    ASSERT_TRUE(lab.start(configs, 1)) << lab.error();
    ASSERT_TRUE(lab.agentsAnswer()) << lab.error();
    JunkAgent burst(lab, n, std::vector<JunkAgent::Datagram>(200, {false, std::string(1900, 'j')}), {});
    ASSERT_TRUE(burst.ok());
    std::map<std::string, int> replies;
    std::map<std::string, std::string> names;
    int rc = -1;
    ASSERT_TRUE(lab.inManager([&] {
        SNMPManager m;
        ReqRespPDU pdu;
        for (const std::string& oid : oids)
            pdu.addVarBind(VarBind{OID(oid.c_str())});
        rc = m.broadcast(
            pdu, "public",
            [&](ReqRespPDU& reply, NetworkAddress* from) {
                ++replies[from->getValue()];
                names[from->getValue()] = reply.getVarBind(1).getValue()->toString();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            },
            nullptr);
    }));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(replies.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string ip = qvrtest::SnmpdLab::agentIp(i);
        EXPECT_EQ(replies[ip], 1) << ip;
        EXPECT_EQ(names[ip], longText("name", i, 250)) << ip;
    }
}

// Datagrams that are no reply to the request (another source port, another request id, other
// bindings) and repeats of one reply reach no callback, and a trickle of them does not hold the call
// open: it ends the quiet time after the last accepted reply.
TEST(SnmpBroadcastJunk, OnlyRepliesCountAndEachOnce)
{
    qvrtest::SnmpdLab lab;
    QVRTEST_REQUIRE_NETLAB(lab.net());
    ASSERT_TRUE(lab.start({""}, 1)) << lab.error();
    ASSERT_TRUE(lab.agentsAnswer()) << lab.error();
    const std::string good = response(0, {{kSysDescr, tlv(0x04, "junk agent")}});
    const std::string otherId = response(1, {{kSysDescr, tlv(0x04, "other id")}});
    const std::string otherOid = response(0, {{"1.3.6.1.2.1.1.5.0", tlv(0x04, "other binding")}});
    const std::string fromOtherPort = response(0, {{kSysDescr, tlv(0x04, "other port")}});
    JunkAgent junk(
        lab, 1,
        {{true, otherId}, {true, otherOid}, {false, fromOtherPort}, {true, good}, {true, good}, {true, good}},
        {{false, fromOtherPort}, {true, otherId}, {true, good}});
    ASSERT_TRUE(junk.ok());

    std::vector<std::string> got;
    int rc = -1;
    std::chrono::steady_clock::duration took{};
    ASSERT_TRUE(lab.inManager([&] {
        SNMPManager m;
        ReqRespPDU pdu;
        pdu.addVarBind(VarBind{OID(kSysDescr)});
        const auto start = std::chrono::steady_clock::now();
        rc = m.broadcast(
            pdu, "public",
            [&](ReqRespPDU& reply, NetworkAddress* from) {
                got.push_back(std::string(from->getValue()) + " " +
                              reply.getVarBind(0).getValue()->toString());
            },
            nullptr);
        took = std::chrono::steady_clock::now() - start;
    }));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(junk.requests(), 1);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{qvrtest::SnmpdLab::agentIp(0) + " agent 0",
                                             qvrtest::SnmpdLab::agentIp(1) + " junk agent"}));
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(6000));
}

// Replies of another community, and replies from an address outside the subnet the broadcast went
// to, reach no callback; the detection does not list them either.
TEST(SnmpBroadcastJunk, RepliesOfAnotherCommunityOrFromOutsideTheSubnetAreDropped)
{
    qvrtest::SnmpdLab lab;
    QVRTEST_REQUIRE_NETLAB(lab.net());
    ASSERT_TRUE(lab.start({kAgents[0]}, 1)) << lab.error();
    ASSERT_TRUE(lab.agentsAnswer()) << lab.error();
    std::string error;
    ASSERT_TRUE(lab.net().exec(
        lab.net().member(1), {"/usr/sbin/ip", "addr", "add", std::string(kOutsideIp) + "/32", "dev", "eth0"},
        &error))
        << error;
    const std::string otherCommunity = response(0, {{kSysDescr, tlv(0x04, "private agent")}}, "private");
    const std::string outside = response(0, {{kSysDescr, tlv(0x04, "outside agent")}});
    auto printer = [](const std::string& community) {
        return response(
            0, {{kTypeOid, oidItem("1.3.6.1.2.1.25.3.1.5")}, {kIdOid, oidItem("1.3.6.1.4.1.11.2.3.9.1.1")}},
            community);
    };
    {
        JunkAgent junk(lab, 1, {{true, otherCommunity}, {true, outside, true}}, {});
        ASSERT_TRUE(junk.ok());
        std::vector<std::string> got;
        ASSERT_TRUE(lab.inManager([&] {
            SNMPManager m;
            ReqRespPDU pdu;
            pdu.addVarBind(VarBind{OID(kSysDescr)});
            m.broadcast(
                pdu, "public",
                [&](ReqRespPDU& reply, NetworkAddress* from) {
                    got.push_back(std::string(from->getValue()) + " " +
                                  reply.getVarBind(0).getValue()->toString());
                },
                nullptr);
        }));
        EXPECT_EQ(junk.requests(), 1);
        EXPECT_EQ(got, std::vector<std::string>{qvrtest::SnmpdLab::agentIp(0) + " agent 0"});
    }
    JunkAgent junk(lab, 1, {{true, printer("private")}, {true, printer("public"), true}}, {});
    ASSERT_TRUE(junk.ok());
    IPAddress found[4];
    int count = 4;
    ASSERT_TRUE(lab.inManager([&] { SNMPManager().detectHPPrinters(found, &count); }));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::string(found[0].getValue()), qvrtest::SnmpdLab::agentIp(0));
}

// A printer that answers the detection twice, with two different replies and a repeat, is listed
// once, next to a real agent of the kind.
TEST(SnmpBroadcastJunk, DetectionListsEachPrinterOnce)
{
    qvrtest::SnmpdLab lab;
    QVRTEST_REQUIRE_NETLAB(lab.net());
    ASSERT_TRUE(lab.start({kAgents[0]}, 1)) << lab.error();
    ASSERT_TRUE(lab.agentsAnswer()) << lab.error();
    auto printer = [](const std::string& id) {
        return response(0, {{kTypeOid, oidItem("1.3.6.1.2.1.25.3.1.5")}, {kIdOid, oidItem(id)}});
    };
    const std::string first = printer("1.3.6.1.4.1.11.2.3.9.1.1");
    const std::string second = printer("1.3.6.1.4.1.11.2.3.9.1.2");
    JunkAgent junk(
        lab, 1, {{true, first}, {true, first}, {true, second}, {false, printer("1.3.6.1.4.1.11.2.3.9.1.3")}},
        {});
    ASSERT_TRUE(junk.ok());
    IPAddress found[4];
    int count = 4, rc = -1;
    ASSERT_TRUE(lab.inManager([&] { rc = SNMPManager().detectHPPrinters(found, &count); }));
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(count, 2);
    std::vector<std::string> ips{found[0].getValue(), found[1].getValue()};
    std::sort(ips.begin(), ips.end());
    EXPECT_EQ(ips,
              (std::vector<std::string>{qvrtest::SnmpdLab::agentIp(0), qvrtest::SnmpdLab::agentIp(1)}));
}
