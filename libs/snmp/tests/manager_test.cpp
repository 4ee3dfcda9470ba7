// Requests to one agent: against net-snmp's agent, a silent port and a stand-in agent of the test's own.
#include "snmp/Codec.h"
#include "snmp/Counter.h"
#include "snmp/IPInterface.h"
#include "snmp/IPXInterface.h"
#include "snmp/Integer.h"
#include "snmp/OctetString.h"
#include "snmp/SNMPManager.h"
#include "snmpd_agent.h"

#include "plat/trace.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace snmp;
using snmptest::SnmpdAgent;

namespace {

ReqRespPDU request(std::initializer_list<const char*> oids)
{
    ReqRespPDU pdu;
    for (const char* o : oids)
        pdu.addVarBind(VarBind{OID(o)});
    return pdu;
}

Target targetFor(const std::string& ip, int timeout = 2, int retry = 0)
{
    Target t;
    t.setAgentAddress(ip.c_str());
    t.setTimeout(timeout);
    t.setRetryCount(retry);
    return t;
}

// sysName.0 with the text as its value.
VarBind sysName(const char* text)
{
    VarBind name{OID("1.3.6.1.2.1.1.5.0")};
    name.setValue(OctetString(text, 0));
    return name;
}

// At the end of a failed test: what the manager traced and what the agent logged.
struct TellOnFailure {
    const plat::TraceCapture& trace;
    const SnmpdAgent& agent;
    ~TellOnFailure()
    {
        if (!::testing::Test::HasFailure())
            return;
        std::string lines;
        for (const std::string& l : trace.lines())
            lines += l.ends_with('\n') ? l : l + '\n';
        ADD_FAILURE() << "the manager's trace:\n" << lines << "the agent's log:\n" << agent.log();
    }
};

class SnmpManagerAgent : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(agent.ready()) << agent.log(); }
    SnmpdAgent agent;
    SNMPManager manager;
};

} // namespace

TEST_F(SnmpManagerAgent, GetsStandardAndEnterpriseValues)
{
    ReqRespPDU pdu = request({"1.3.6.1.2.1.1.1.0", snmptest::kEnterpriseText, snmptest::kEnterpriseInteger,
                              snmptest::kEnterpriseCounter, "1.3.6.1.2.1.1.3.0"});
    Target t = targetFor(agent.ip());
    ASSERT_EQ(manager.get(pdu, t), 0);
    EXPECT_EQ(pdu.getPDUType(), SNMP_PDU_RESPONSE);
    EXPECT_EQ(pdu.getErrorStatus(), 0);
    EXPECT_STREQ(pdu.getVarBind(0).getValue()->toString(), "qvr test agent");
    EXPECT_STREQ(pdu.getVarBind(1).getValue()->toString(), "hello");
    EXPECT_STREQ(static_cast<OctetString*>(pdu.getVarBind(1).getValue())->toHexString(), "68656C6C6F");
    ASSERT_EQ(pdu.getVarBind(2).getValue()->getDataType(), SNMP_DT_INTEGER);
    EXPECT_EQ(static_cast<Integer*>(pdu.getVarBind(2).getValue())->getValue(), 42);
    ASSERT_EQ(pdu.getVarBind(3).getValue()->getDataType(), SNMP_DT_COUNTER);
    EXPECT_EQ(static_cast<Counter*>(pdu.getVarBind(3).getValue())->getValue(), 4294967295u);
    EXPECT_EQ(pdu.getVarBind(4).getValue()->getDataType(), SNMP_DT_TIMETICKS);

    // The same PDU asked again: its typed values are sent as NULL and filled anew.
    ASSERT_EQ(manager.get(pdu, t), 0);
    EXPECT_STREQ(pdu.getVarBind(1).getValue()->toString(), "hello");
}

TEST_F(SnmpManagerAgent, GetNextGivesTheFollowingObjects)
{
    ReqRespPDU pdu = request({snmptest::kEnterpriseText, "1.3.6.1.2.1.1"});
    Target t = targetFor(agent.ip());
    ASSERT_EQ(manager.getNext(pdu, t), 0);
    EXPECT_STREQ(pdu.getVarBind(0).getOID().getValue(), snmptest::kEnterpriseInteger);
    EXPECT_STREQ(pdu.getVarBind(0).getValue()->toString(), "42");
    EXPECT_STREQ(pdu.getVarBind(1).getOID().getValue(), "1.3.6.1.2.1.1.1.0");
    ASSERT_EQ(manager.getNext(pdu, t), 0);
    EXPECT_STREQ(pdu.getVarBind(0).getOID().getValue(), snmptest::kEnterpriseCounter);
}

TEST_F(SnmpManagerAgent, SetsWritableObjectsAndReportsTheAgentsErrorStatus)
{
    plat::TraceCapture trace;
    const TellOnFailure tell{trace, agent};
    Target t = targetFor(agent.ip());
    VarBind name = sysName("qvr-name");
    ReqRespPDU set;
    set.addVarBind(name);
    ASSERT_EQ(manager.set(set, t), 0);
    EXPECT_STREQ(set.getVarBind(0).getValue()->toString(), "qvr-name");
    ReqRespPDU get = request({"1.3.6.1.2.1.1.5.0"});
    ASSERT_EQ(manager.get(get, t), 0);
    EXPECT_STREQ(get.getVarBind(0).getValue()->toString(), "qvr-name");

    // A writable value under the enterprise tree, with a two-byte integer.
    ReqRespPDU setOwn;
    VarBind own{OID(snmptest::kEnterpriseInteger)};
    own.setValue(Integer(128));
    setOwn.addVarBind(own);
    ASSERT_EQ(manager.set(setOwn, t), 0);
    ReqRespPDU getOwn = request({snmptest::kEnterpriseInteger});
    ASSERT_EQ(manager.get(getOwn, t), 0);
    EXPECT_EQ(static_cast<Integer*>(getOwn.getVarBind(0).getValue())->getValue(), 128);

    ReqRespPDU readOnly;
    VarBind descr{OID("1.3.6.1.2.1.1.1.0")};
    descr.setValue(OctetString("changed", 0));
    readOnly.addVarBind(name);
    readOnly.addVarBind(descr);
    EXPECT_EQ(manager.set(readOnly, t), -53);
    EXPECT_TRUE(readOnly.getErrorStatus() == 2 || readOnly.getErrorStatus() == 4)
        << readOnly.getErrorStatus();
    EXPECT_EQ(readOnly.getErrorIndex(), 2);

    ReqRespPDU missing = request({"1.3.6.1.4.1.236.99.0"});
    EXPECT_EQ(manager.get(missing, t), -53);
    EXPECT_EQ(missing.getErrorStatus(), 2);
    EXPECT_EQ(missing.getErrorIndex(), 1);
    // The requests are traced, their community never.
    EXPECT_TRUE(trace.contains("Trying with [" + agent.ip() + "] address..."));
    EXPECT_FALSE(trace.contains("public"));
}

// An agent on a disk whose syncs take 0.4 s each, as a busy machine's may: a set of sysName and the
// request after it are each answered within the 2 s the tests allow.
TEST(SnmpManager, ASetAndTheNextRequestAreAnsweredInTimeOnABusyDisk)
{
    SnmpdAgent agent("", {{"LD_PRELOAD", QVR_SLOWSYNC_PATH}, {"QVR_SLOW_SYNC_MS", "400"}});
    ASSERT_TRUE(agent.ready()) << agent.log();
    SNMPManager manager;
    Target t = targetFor(agent.ip());
    ReqRespPDU set;
    set.addVarBind(sysName("qvr-busy"));
    ASSERT_EQ(manager.set(set, t), 0);
    ReqRespPDU get = request({"1.3.6.1.2.1.1.5.0"});
    ASSERT_EQ(manager.get(get, t), 0) << agent.log();
    EXPECT_STREQ(get.getVarBind(0).getValue()->toString(), "qvr-busy");
}

namespace {

// The bytes of the first datagram that `snmpget -d` reports sending.
std::vector<std::uint8_t> sentBytes(const std::string& dump)
{
    std::vector<std::uint8_t> out;
    std::istringstream in(dump);
    std::string line;
    bool inPacket = false;
    int want = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!inPacket && std::regex_search(line, m, std::regex("^Sending (\\d+) bytes"))) {
            inPacket = true;
            want = std::stoi(m[1]);
            continue;
        }
        if (!inPacket)
            continue;
        if (!std::regex_search(line, m, std::regex("^[0-9]{4}: ((?:[0-9A-F]{2} +)+)")))
            break;
        std::istringstream hex(m[1].str());
        std::string b;
        while (hex >> b && static_cast<int>(out.size()) < want)
            out.push_back(static_cast<std::uint8_t>(std::stoul(b, nullptr, 16)));
    }
    return out;
}

// The size of the tag and length bytes of the item at p.
std::size_t headerSize(const std::vector<std::uint8_t>& b, std::size_t p)
{
    return b.at(p + 1) & 0x80 ? 2 + (b[p + 1] & 0x7F) : 2;
}

// The size of the whole item at p.
std::size_t itemSize(const std::vector<std::uint8_t>& b, std::size_t p)
{
    std::size_t len = b.at(p + 1);
    if (len & 0x80) {
        std::size_t n = len & 0x7F;
        len = 0;
        for (std::size_t i = 0; i < n; ++i)
            len = len << 8 | b.at(p + 2 + i);
    }
    return headerSize(b, p) + len;
}

// The request with its request id left out: version, community, PDU tag and everything after the id.
std::vector<std::uint8_t> withoutRequestId(const std::vector<std::uint8_t>& b)
{
    const std::size_t version = headerSize(b, 0);
    const std::size_t pdu = version + itemSize(b, version) + itemSize(b, version + itemSize(b, version));
    const std::size_t id = pdu + headerSize(b, pdu);
    std::vector<std::uint8_t> out(b.begin() + static_cast<long>(version),
                                  b.begin() + static_cast<long>(pdu) + 1);
    out.insert(out.end(), b.begin() + static_cast<long>(id + itemSize(b, id)), b.end());
    return out;
}

} // namespace

TEST_F(SnmpManagerAgent, RequestBytesMatchTheToolsOwn)
{
    const char* oids[] = {"1.3.6.1.2.1.1.1.0", snmptest::kEnterpriseText};
    plat::Process tool;
    ASSERT_TRUE(tool.start(
        "/usr/bin/snmpget",
        {"-v1", "-c", "public", "-d", "-On", "-r", "0", "-t", "2", agent.ip() + ":161", oids[0], oids[1]},
        agent.toolOptions("snmpget")));
    ASSERT_EQ(tool.wait(10000), plat::Process::WaitResult::Exited);
    std::string dump =
        snmptest::readFile(agent.dir() / "snmpget.out") + snmptest::readFile(agent.dir() / "snmpget.err");
    std::vector<std::uint8_t> theirs = sentBytes(dump);
    ASSERT_FALSE(theirs.empty()) << dump;

    ReqRespPDU pdu = request({oids[0], oids[1]});
    std::vector<std::uint8_t> ours(512);
    int n = Codec::encodeRequest(pdu, targetFor(agent.ip()), SNMP_PDU_GET,
                                 reinterpret_cast<char*>(ours.data()), static_cast<int>(ours.size()));
    ASSERT_GT(n, 0);
    ours.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(withoutRequestId(ours), withoutRequestId(theirs)) << dump;
    // Ours carries request id 0 in one byte.
    EXPECT_EQ(ours[15], 0x02);
    EXPECT_EQ(ours[16], 0x01);
    EXPECT_EQ(ours[17], 0x00);
}

// A UDP socket on the address's agent port that takes requests and never answers.
int silentAgent(const std::string& ip)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(161);
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
    return fd;
}

TEST(SnmpManager, SilentPortTimesOutAfterEveryTry)
{
    qvrtest::LoopbackAddress silent;
    const int agent = silentAgent(silent.ip());
    SNMPManager manager;
    ReqRespPDU pdu = request({"1.3.6.1.2.1.1.1.0"});
    Target t = targetFor(silent.ip(), 1, 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.get(pdu, t), IP_RX_TIMEOUT);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_GE(ms, 1900);
    EXPECT_EQ(pdu.getErrorStatus(), -1);
    EXPECT_EQ(pdu.getErrorIndex(), -1);
    EXPECT_STREQ(SNMPManager::errorToString(IP_RX_TIMEOUT), "IP : REX TIMEOUT ERROR");
    close(agent);
}

// A host where nothing listens on the agent port refuses each try: no answer comes, and none is
// waited for (here 2 x 5 s); the next request to another agent is not refused for it.
TEST(SnmpManager, RefusedPortEndsWithoutWaitingOutItsTries)
{
    qvrtest::LoopbackAddress nobody;
    SNMPManager manager;
    ReqRespPDU pdu = request({"1.3.6.1.2.1.1.1.0"});
    Target t = targetFor(nobody.ip(), 5, 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager.get(pdu, t), IP_RX_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(pdu.getErrorStatus(), -1);

    SnmpdAgent agent;
    ASSERT_TRUE(agent.ready()) << agent.log();
    ReqRespPDU again = request({"1.3.6.1.2.1.1.1.0"});
    Target other = targetFor(agent.ip());
    EXPECT_EQ(manager.get(again, t), IP_RX_TIMEOUT);
    EXPECT_EQ(manager.get(again, other), 0);
}

TEST(SnmpManager, RefusedBeforeSending)
{
    SNMPManager manager;
    ReqRespPDU empty;
    Target t = targetFor("127.0.0.1");
    EXPECT_EQ(manager.get(empty, t), -8);
    ReqRespPDU pdu = request({"1.3"});
    Target none;
    EXPECT_EQ(manager.get(pdu, none), -23);
    // A host name that does not resolve is the resolver's code, not a request error.
    Target unknown;
    unknown.setAgentAddress("no-such-agent.invalid");
    const int rc = manager.get(pdu, unknown);
    EXPECT_TRUE(rc == IP_CREATE_SOCKET_ERROR || rc == IP_INIT_ERROR) << rc;
}

TEST(SnmpManager, ErrorTexts)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {{0, "SNMP : SUCCESS"},
                 {-1, "SNMP : GENERAL ERROR"},
                 {5, "SNMP : INVALID IPXADDRESS"},
                 {-23, "SNMP : INVALID TARGET"},
                 {-45, "IP : REX TIMEOUT ERROR"},
                 {-53, "SNMP : GET ERROR"},
                 {-60, "IPX : CREATE SOCKET ERROR"},
                 {-88, "DLC : INITIALIZATION ERROR\t"},
                 {-94, "SNMP : REGISTRATION - TRAPSERVER INIT TIMEOUT"},
                 {-124, "SNMP : DLC_RX_STATUSCHANGE_ERROR"},
                 {124, "SNMP : DLC_RX_STATUSCHANGE_ERROR"},
                 {125, ""},
                 {-125, ""},
                 {INT32_MIN, ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(SNMPManager::errorToString(c.code), c.text) << c.code;
    for (int code = -124; code <= 124; ++code)
        EXPECT_NE(std::strlen(SNMPManager::errorToString(code)), 0u) << code;
}

// Every code's text, by the code's magnitude; the positive codes give the same texts.
TEST(SnmpManager, EveryErrorText)
{
    static const char* const texts[] = {
        "SNMP : SUCCESS",
        "SNMP : GENERAL ERROR",
        "SNMP : INVALID INTEGER",
        "SNMP : INVALID IPADDRESS",
        "SNMP : INVALID UDPPORT",
        "SNMP : INVALID IPXADDRESS",
        "SNMP : INVALID OCTETSTRING",
        "SNMP : INVALID OID",
        "SNMP : INVALID PDU",
        "SNMP : INVALID VARBIND IN PDU",
        "SNMP : INVALID PDU TYPE",
        "SNMP : INVALID PHYSICAL ADDRESS",
        "SNMP : INVALID PRINTER NAME",
        "SNMP : INVALID PRINTER DESCRIPTION",
        "SNMP : INVALID PRINTER STATUS",
        "SNMP : INVALID OID IN VARBIND",
        "SNMP : INVALID VALUE IN VARBIND",
        "SNMP : INVALID ADDRESS IN TARGET",
        "SNMP : INVALID RETRY COUNT",
        "SNMP : INVALID TIMEOUT",
        "SNMP : INVALID VERSION",
        "SNMP : INVALID READ COMMUNITY",
        "SNMP : INVALID WRITE COMMUNITY",
        "SNMP : INVALID TARGET",
        "TFTP : INVALID FILENAME",
        "TFTP : SOCKET ERROR",
        "TFTP : INVALID SOURCE",
        "TFTP : INVALID REQUEST",
        "TFTP : FAILURE",
        "IP : WINSOCK STARTUP ERROR",
        "IP : CREATE SOCKET ERROR",
        "IP : IO CONTROL ON SOCKET ERROR",
        "IP : INITIALIZATION ERROR",
        "IP : TRAP - THREAD CREATE ERROR",
        "IP : TRAP - CREATE SOCKET ERROR",
        "IP : TRAP - BIND SOCKET ERROR",
        "IP : BROADCAST - INVALID REQUEST",
        "IP : BROADCAST - TIMEOUT ERROR",
        "IP : BROADCAST - SET SOCKET OPTION ERROR",
        "IP : BROADCAST - SEND ERROR",
        "IP : TRANSMIT - INVALID REQUEST",
        "IP : TRANSMIT - TIMEOUT ERROR",
        "IP : TRANSMIT - SET SOCKET OPTION ERROR",
        "IP : TRANSMIT - SEND ERROR",
        "IP : RECEIVE - INVALID REQUEST",
        "IP : REX TIMEOUT ERROR",
        "IP : RECEIVE - SET SOCKET OPTION ERROR",
        "IP : RECEIVE - RECEIVE ERROR",
        "SNMP : INVALID TIMETICKS",
        "SNMP : INVALID COUNTER",
        "SNMP : INVALID GAUGE",
        "SNMP : INVALID COMMUNITY",
        "SNMP : NO ADDRESS IN TARGET",
        "SNMP : GET ERROR",
        "SNMP : GETNEXT ERROR",
        "SNMP : SET ERROR",
        "SNMP : BROADCAST INVALID PARAMETERS",
        "SNMP : BROADCAST ERROR",
        "SNMP : ZERO LENGTH OCTETSTRING",
        "IPX : WINSOCK STARTUP ERROR",
        "IPX : CREATE SOCKET ERROR",
        "IPX : IO CONTROL ON SOCKET ERROR",
        "IPX : INITIALIZATION ERROR",
        "IPX : TRAP - THREAD CREATE ERROR",
        "IPX : TRAP - CREATE SOCKET ERROR",
        "IPX : TRAP - BIND SOCKET ERROR",
        "IPX : BROADCAST - INVALID REQUEST",
        "IPX : BROADCAST - TIMEOUT ERROR",
        "IPX : BROADCAST - SET SOCKET OPTION ERROR",
        "IPX : BROADCAST - SEND ERROR",
        "IPX : TRANSMIT - INVALID REQUEST",
        "IPX : TRANSMIT - TIMEOUT ERROR",
        "IPX : TRANSMIT - SET SOCKET OPTION ERROR",
        "IPX : TRANSMIT - SEND ERROR",
        "IPX : RECEIVE - INVALID REQUEST",
        "IPX : RECEIVE - TIMEOUT ERROR",
        "IPX : RECEIVE - SET SOCKET OPTION ERROR",
        "IPX : RECEIVE - RECEIVE ERROR",
        "IPX : BIND SOCKET ERROR",
        "IPX : SAP BROADCAST - INVALID REQUEST",
        "IPX : SAP BROADCAST - SET SOCKET OPTION ERROR",
        "IPX : SAP BROADCAST - TIMEOUT ERROR",
        "IPX : SAP BROADCAST - SEND ERROR",
        "TFTP : INVALID PARAMETERS",
        "TFTP : INVALID TARGET",
        "SNMP : REGISTRATION - INVALID PARAMETERS",
        "SNMP : REGISTRATION ERROR",
        "SNMP : UNREGISTRATION ERROR",
        "DLC : INITIALIZATION ERROR\t",
        "DLC : BROADCAST - INVALID REQUEST",
        "DLC : TRANSMIT - INVALID REQUEST",
        "DLC : RECEIVE - INVALID REQUEST",
        "DLC : TRAP - THREAD CREATE ERROR",
        "DLC : DLC DRIVER NOT AVAILABLE",
        "SNMP : REGISTRATION - TRAPSERVER INIT TIMEOUT",
        "SNMP : REGISTRATION - DUPLICATE APP NAME",
        "SNMP : REGISTRATION - OPERATION TIMED OUT",
        "SNMP : UNREGISTRATION - OPERATION TIMED OUT",
        "SNMP : TRAP SERVER - OPERATION TIMED OUT",
        "DLC : UNABLE TO OPEN ADAPTER",
        "DLC : UNABLE TO OBTAIN ADAPTER STATUS",
        "DLC : UNABLE TO CREATE PROTOCOL BUFFERS",
        "DLC : UNABLE TO OPEN SAP",
        "DLC : UNABLE TO CLOSE SAP",
        "DLC : POST RECEIVE EVENT ERROR",
        "DLC : TRANSMIT ERROR",
        "DLC : UNABLE TO POST READ EVENT",
        "DLC : UNABLE TO CANCEL OPERATION",
        "DLC : UNABLE TO CLOSE ADAPTER",
        "DLC : UNABLE TO FREE PROTOCOL BUFFERS",
        "SNMP : REGISTRATION - INVALID APP NAME",
        "SNMP : UNREGISTRATION - INVALID APP NAME",
        "SNMP : REGISTRATION - TRAP SERVER INIT ERROR",
        "SNMP : GET - INVALID REPLY FROM HOST ON DLC",
        "SNMP : GET - INVALID REPLY FROM HOST ON IP",
        "SNMP : GET - INVALID REPLY FROM HOST ON IPX",
        "SNMP : GETNEXT - INVALID REPLY FROM HOST ON DLC",
        "SNMP : GETNEXT - INVALID REPLY FROM HOST ON IP",
        "SNMP : GETNEXT - INVALID REPLY FROM HOST ON IPX",
        "SNMP : SET - INVALID REPLY FROM HOST ON DLC",
        "SNMP : SET - INVALID REPLY FROM HOST ON IP",
        "SNMP : SET - INVALID REPLY FROM HOST ON IPX",
        "SNMP : BCAST_USERPROTOCOL_ERROR",
        "SNMP : DLC_RX_TIMEOUT_ERROR",
        "SNMP : DLC_RX_STATUSCHANGE_ERROR",
    };
    static_assert(sizeof texts / sizeof texts[0] == 125);
    for (int i = 0; i < 125; ++i) {
        EXPECT_STREQ(SNMPManager::errorToString(-i), texts[i]) << -i;
        EXPECT_STREQ(SNMPManager::errorToString(i), texts[i]) << i;
    }
}

TEST(SnmpTransports, IpxStartFailsAndIpGoesOn)
{
    IPXInterface ipx;
    EXPECT_EQ(ipx.initialize(), IPX_CREATE_SOCKET_ERROR);
    EXPECT_EQ(ipx.broadcast("x", 1), IPX_INIT_ERROR);
    IPInterface ip;
    ASSERT_EQ(ip.initialize(), 0);
    EXPECT_GE(ip.socketCount(), 1);
    for (const IPInterface::LinkLocal& l : ip.linkLocalAddresses()) {
        EXPECT_EQ(l.text.rfind("fe80:", 0), 0u) << l.text;
        EXPECT_NE(l.scopeId, 0u);
    }
    EXPECT_EQ(ip.transmit(nullptr, "x", 1), IP_TX_INVALID_REQUEST);
    IPInterface fresh;
    EXPECT_EQ(fresh.transmit("127.0.0.1", "x", 1), IP_INIT_ERROR);
}

namespace {

// An agent of the test's own on 127.0.0.N:161 that answers each request as the test tells it.
class ScriptedAgent {
public:
    ScriptedAgent()
    {
        fd_ = open(address_.ip(), 161);
        other_ = open(address_.ip(), 0);
        otherHost_ = open(otherAddress_.ip(), 161);
    }
    ~ScriptedAgent()
    {
        if (thread_.joinable())
            thread_.join();
        close(fd_);
        close(other_);
        close(otherHost_);
    }
    const std::string& ip() const { return address_.ip(); }

    // On the next request: first forged replies from another port of the same host and from port 161
    // of another host, then (when genuine is not empty) the genuine reply from port 161.
    void answerOnce(std::string forged, std::string genuine)
    {
        thread_ = std::thread([this, forged, genuine] {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                return;
            char buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len) <= 0)
                return;
            sendto(other_, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            sendto(otherHost_, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!genuine.empty())
                sendto(fd_, genuine.data(), genuine.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        });
    }

private:
    static int open(const std::string& ip, int port)
    {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    }
    qvrtest::LoopbackAddress address_;
    qvrtest::LoopbackAddress otherAddress_;
    int fd_ = -1;
    int other_ = -1;
    int otherHost_ = -1;
    std::thread thread_;
};

// A GetResponse for one binding of 1.3.6 holding the octet string.
std::string replyWith(const std::string& value)
{
    std::string bind = std::string("\x06\x02\x2B\x06\x04", 5) + static_cast<char>(value.size()) + value;
    std::string binding = std::string("\x30", 1) + static_cast<char>(bind.size()) + bind;
    std::string list = std::string("\x30", 1) + static_cast<char>(binding.size()) + binding;
    std::string pdu = std::string("\x02\x01\x00\x02\x01\x00\x02\x01\x00", 9) + list;
    pdu = std::string("\xA2", 1) + static_cast<char>(pdu.size()) + pdu;
    std::string msg = std::string("\x02\x01\x00\x04\x06public", 11) + pdu;
    return std::string("\x30", 1) + static_cast<char>(msg.size()) + msg;
}

} // namespace

TEST(SnmpManager, AcceptsRepliesOnlyFromTheAgentAsked)
{
    ScriptedAgent agent;
    agent.answerOnce(replyWith("forged"), replyWith("genuine"));
    SNMPManager manager;
    ReqRespPDU pdu = request({"1.3.6"});
    Target t = targetFor(agent.ip(), 3);
    ASSERT_EQ(manager.get(pdu, t), 0);
    EXPECT_STREQ(pdu.getVarBind(0).getValue()->toString(), "genuine");
}

TEST(SnmpManager, OversizedReplyIsAReceiveError)
{
    ScriptedAgent agent;
    std::string big = replyWith("x");
    big.append(3000, '\0');
    agent.answerOnce(replyWith("forged"), big);
    SNMPManager manager;
    ReqRespPDU pdu = request({"1.3.6"});
    Target t = targetFor(agent.ip(), 3);
    EXPECT_EQ(manager.get(pdu, t), IP_RX_ERROR);
}
