// The SNMP layer's ground, PDUs, sessions and reactor: identifiers, values and results as tables,
// sessions against snmpd and devsim's responder on loopback addresses.
#include "snmp/SSNMPLibrary.h"
#include "snmp/SSNMPOid.h"
#include "snmp/SSNMPPDU.h"
#include "snmp/SSNMPReactor.h"
#include "snmp/SSNMPSession.h"
#include "snmp_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK2;
using NetSDK::SEndpoint;
using NetSDK::SIPAddress;
using fwtest::id;

namespace {

SIPAddress ip(const wchar_t* text)
{
    SIPAddress a;
    EXPECT_TRUE(SIPAddress::FromString(text, a)) << "bad test address";
    return a;
}

SEndpoint at(const std::string& address, std::uint16_t port = 0)
{
    return SEndpoint(ip(fwtest::wide(address).c_str()), port);
}

SSNMPv1SessionSettings v1(int timeoutMs, int retries = 0, const wchar_t* community = L"public")
{
    SSNMPv1SessionSettings s;
    s.timeout = timeoutMs;
    s.retries = retries;
    s.community = community;
    return s;
}

// Records every call and answers a fixed truth value; keeps a copy of the first binding's value.
class Recorder final : public SSNMPCallback {
public:
    explicit Recorder(bool finish = true) : finish_(finish) {}
    bool onResult(SSNMPRes::E result, SSNMPSession*, int requestId, const SSNMPPDU& pdu) override
    {
        results.push_back(result);
        ids.push_back(requestId);
        if (pdu.hasPdu()) {
            owned = pdu.isOwned();
            errorStatus = pdu.getErrorStatus();
            errorIndex = pdu.getErrorIndex();
            auto first = pdu.getVarBindList().begin();
            if (first != pdu.getVarBindList().end()) {
                name = first->first;
                value = first->second; // a copy outlives the PDU
                display = first.toDisplayString().c_str();
            }
            copy = pdu;
            pdu.getRemoteEndpoint(from);
        }
        when = std::chrono::steady_clock::now();
        return finish_;
    }
    std::vector<SSNMPRes::E> results;
    std::vector<int> ids;
    bool owned = true;
    SSNMPPDU::ErrorStatus errorStatus = 0;
    unsigned errorIndex = 0;
    SSNMPOid name;
    SSNMPValue value;
    std::wstring display;
    SSNMPPDU copy;
    SEndpoint from;
    std::chrono::steady_clock::time_point when;

private:
    bool finish_;
};

SSNMPPDU get(SSNMPPDU::Type type, const std::vector<std::string>& oids)
{
    SSNMPPDU p(type);
    for (const std::string& o : oids)
        p.getVarBindList().push_back(id(o), SSNMPValue::Null());
    return p;
}

// Runs the reactor over the session until nothing is pending (at most 10 s).
void serve(SSNMPSession& s)
{
    SSNMPReactor r;
    r.addSession(s);
    for (int i = 0; i < 10 && r.run(1000); ++i) {
    }
}

} // namespace

TEST(SnmpOid, OrderPrefixesAndSuffixes)
{
    EXPECT_LT(id("1.3.6.1"), id("1.3.6.1.1"));
    EXPECT_LT(id("1.3.6.1.1"), id("1.3.6.2"));
    EXPECT_GE(id("1.3.6.1.4294967295"), id("1.3.6.1.2"));
    EXPECT_FALSE(id("1.3.6.1.4294967295") < id("1.3.6.1.2")) << "arcs compare unsigned";
    EXPECT_TRUE(id("1.3.6.1").startsWith(id("1.3.6.1")));
    EXPECT_TRUE(id("1.3.6.1").startsWith(SSNMPOid()));
    EXPECT_FALSE(id("1.3.6").startsWith(id("1.3.6.1")));
    EXPECT_EQ(id("1.3.6.1.2.1.2.2.1.6.7").suffix(10), id("7"));
    EXPECT_EQ(id("1.3.6").suffix(3).length(), 0u);
    EXPECT_EQ(id("1.3.6").suffix(9).length(), 0u);
    EXPECT_EQ(SSNMPOid::concat(id("1.3"), id("6.1")), id("1.3.6.1"));
    EXPECT_NE(id("1.3.6"), id("1.3.7"));

    std::vector<unsigned> arcs(129);
    for (unsigned i = 0; i < arcs.size(); ++i)
        arcs[i] = i + 1;
    SSNMPOid big(arcs.data(), 129);
    SSNMPOid copy = big;
    EXPECT_EQ(copy, big);
    EXPECT_EQ(copy.at(128), 129u);
    EXPECT_NE(copy.data(), big.data()) << "a deep copy";
    arcs[128] = 130;
    EXPECT_LT(big, SSNMPOid(arcs.data(), 129));
    EXPECT_TRUE(big.startsWith(SSNMPOid(arcs.data(), 128)));
    copy.append(id("7.8"));
    EXPECT_EQ(copy.length(), 131u);
    EXPECT_EQ(copy.suffix(129), id("7.8"));
    SSNMPOid& alias = big;
    big = alias; // self-assignment keeps it
    EXPECT_EQ(big.length(), 129u);
    big.clear();
    EXPECT_EQ(big.length(), 0u);
}

TEST(SnmpOid, TextBothWays)
{
    struct Case {
        const wchar_t* text;
        bool parses;
        const wchar_t* back;
    };
    const Case cases[] = {
        {L"1.3.6.1.2.1.1.5.0", true, L"1.3.6.1.2.1.1.5.0"},
        {L".1.3.6.1.4.1.236", true, L"1.3.6.1.4.1.236"},
        {L"1.3.6.1.4294967295", true, L"1.3.6.1.4294967295"},
        {L"1.3.x", false, nullptr},
        {L"", false, nullptr},
    };
    for (const Case& c : cases) {
        SSNMPOid out = id("9.9");
        EXPECT_EQ(SSNMPOid::FromString(SWString(c.text), out), c.parses) << fwtest::wide("") << c.text;
        if (c.parses)
            EXPECT_EQ(std::wstring(out.toString().c_str()), c.back);
        else
            EXPECT_EQ(out, id("9.9")) << "a failed parse leaves the identifier";
    }
    std::wstring long129 = L"1";
    for (int i = 1; i < 129; ++i)
        long129 += L".1";
    SSNMPOid out;
    EXPECT_FALSE(SSNMPOid::FromString(SWString(long129.c_str()), out)) << "text stops at 128 arcs";
    EXPECT_EQ(SSNMPOid().toString().length(), 0u);
}

TEST(SnmpValue, ResultsTypesAndNumbers)
{
    const std::pair<int, SSNMPRes::E> results[] = {
        {0, SSNMPRes::SUCCESS},         {-24, SSNMPRes::TIMEOUT},       {-1, SSNMPRes::UNKNOWN},
        {5, SSNMPRes::UNKNOWN},         {-3, SSNMPRes::ADDRESS_ERROR},  {-12, SSNMPRes::IO_ERROR},
        {-60, SSNMPRes::BAD_PDU},       {-5, SSNMPRes::BAD_PDU},        {-29, SSNMPRes::PROTOCOL_ERROR},
        {-64, SSNMPRes::PROTOCOL_ERROR}, {-30, SSNMPRes::SECURITY_ERROR}, {-63, SSNMPRes::SECURITY_ERROR},
        {-38, SSNMPRes::UNKNOWN},       {-65, SSNMPRes::UNKNOWN},
    };
    for (auto [error, want] : results)
        EXPECT_EQ(toSNMPResult(error), want) << error;
    EXPECT_STREQ(snmpResultName(9u), L"UNDEFINED");
    EXPECT_STREQ(snmpResultName(SSNMPRes::SECURITY_ERROR), L"SECURITY_ERROR");
    EXPECT_STREQ(snmpValueTypeName(SSNMPValue::TypeTimeTicks), L"TypeTimeTicks");
    EXPECT_STREQ(snmpValueTypeName(static_cast<SSNMPValue::Type>(14)), L"Undefined");

    EXPECT_EQ(SSNMPValue::FromInt32(-1).toInt64(), -1);
    EXPECT_EQ(SSNMPValue::FromUInt32(0xFFFFFFFFu).toInt64(), 4294967295);
    EXPECT_EQ(SSNMPValue::FromCounter64(0x123456789ull).toInt64(), 0x123456789ll);
    EXPECT_EQ(SSNMPValue::FromCounter64(0x123456789ull).toInt32(), 0x23456789);
    EXPECT_EQ(fwtest::text("x").toInt64(), 0);
    EXPECT_EQ(SSNMPValue().getType(), SSNMPValue::TypeNull);
    EXPECT_TRUE(SSNMPValue::EndOfMibView().isException());
    EXPECT_FALSE(SSNMPValue::Null().isValid());
    EXPECT_TRUE(SSNMPValue::FromTimeTicks(1).isValid());
    EXPECT_EQ(SSNMPValue::FromOid(id("1.3.6.9")).toOid(), id("1.3.6.9"));
    EXPECT_EQ(SSNMPValue::FromOid(id("1.3.6.9")).toByteRange().length, 16u);
    EXPECT_EQ(std::wstring(fwtest::text("\xC3\xA9t\xC3\xA9").toString().c_str()), L"\u00e9t\u00e9");
    EXPECT_EQ(fwtest::text("\xC3(").toString().length(), 0u) << "bad UTF-8 gives no text";
    std::uint32_t scratch[2];
    auto wire = SSNMPValue::FromCounter64(0x0000000100000002ull).wireData(scratch);
    ASSERT_EQ(wire.length, 8u);
    EXPECT_EQ(scratch[0], 1u);
    EXPECT_EQ(scratch[1], 2u);
}

TEST(SnmpPdu, ErrorStatusIteratorAndCopies)
{
    struct Case {
        long raw;
        SSNMPPDU::ErrorStatus mapped;
    };
    for (Case c : {Case{0, 0}, Case{-1, 0}, Case{1, 2}, Case{2, 3}, Case{18, 19}, Case{19, 1}, Case{20, 1}})
        EXPECT_EQ(fwtest::response(1, {}, c.raw).getErrorStatus(), c.mapped) << c.raw;
    EXPECT_EQ(fwtest::response(1, {}, 2, -1).getErrorIndex(), 0u);
    EXPECT_EQ(SSNMPPDU().getErrorStatus(), 0u);
    EXPECT_EQ(SSNMPPDU().getType(), SSNMPPDU::None);

    SSNMPPDU three = fwtest::response(7, {{id("1.3.6.1.2.1.1.1.0"), fwtest::text("a")},
                                          {id("1.3.6.1.2.1.1.2.0"), SSNMPValue::FromInt32(2)},
                                          {id("1.3.6.1.2.1.1.3.0"), SSNMPValue::FromTimeTicks(3)}});
    EXPECT_FALSE(three.isRequest());
    int visited = 0;
    auto it = three.getVarBindList().begin();
    for (; it != three.getVarBindList().end(); ++it)
        ++visited;
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(it, three.getVarBindList().end());
    EXPECT_EQ(it->first.length(), 0u);
    EXPECT_EQ(it.toDisplayString().length(), 0u);

    SSNMPPDU copy = three;
    EXPECT_TRUE(copy.isOwned());
    EXPECT_EQ(copy.getRequestId(), 7);
    three.release();
    EXPECT_FALSE(three.hasPdu());
    EXPECT_EQ(copy.getVarBindList().size(), 3u);
    EXPECT_EQ((copy.getVarBindList().begin() + 2)->second.toInt64(), 3);

    // Where a received PDU came from, by this platform's socket-address families and sizes.
    SSNMPPDU raw = fwtest::response(1, {});
    sockaddr_in6 six{};
    six.sin6_family = AF_INET6;
    six.sin6_port = htons(161);
    six.sin6_addr.s6_addr[15] = 1;
    auto* data = static_cast<unsigned char*>(malloc(sizeof six));
    std::memcpy(data, &six, sizeof six);
    raw.raw()->transport_data = data;
    raw.raw()->transport_data_length = 20;
    SEndpoint from;
    EXPECT_FALSE(raw.getRemoteEndpoint(from)) << "an IPv6 address needs 28 bytes";
    raw.raw()->transport_data_length = sizeof six;
    ASSERT_TRUE(raw.getRemoteEndpoint(from));
    EXPECT_EQ(std::wstring(from.toString().c_str()), L"[::1]:161");
    sockaddr_in four{};
    four.sin_family = AF_INET;
    four.sin_addr.s_addr = htonl(0x0A000001);
    std::memcpy(data, &four, sizeof four);
    raw.raw()->transport_data_length = 16;
    ASSERT_TRUE(raw.getRemoteEndpoint(from));
    EXPECT_EQ(std::wstring(from.toString().c_str()), L"10.0.0.1");
}

TEST(SnmpSession, AddressRulesAndPeerNames)
{
    struct Rule {
        const char* remote;
        const wchar_t* local;
        bool broadcast;
        bool allowed;
    };
    const Rule rules[] = {
        {"192.168.1.20", L"0.0.0.0", true, true},    {"192.168.1.20", L"10.0.0.1", false, true},
        {"192.168.1.20", L"::", false, false},       {"192.168.1.20", L"fe80::1%2", false, false},
        {"fe80::1%3", L"0.0.0.0", false, true},      {"fe80::1%3", L"::", false, true},
        {"fe80::1%3", L"fe80::2%3", false, true},    {"fe80::1%3", L"10.0.0.1", false, false},
        {"ff02::1", L"::", true, false},
    };
    fwtest::FrameworkLog log({"VF_SNMP_SDK2"});
    for (const Rule& r : rules)
        EXPECT_EQ(SSNMPSession::openIsConsistent(at(r.remote), ip(r.local), r.broadcast), r.allowed)
            << r.remote << " from " << fwtest::wide("") << r.local;
    EXPECT_TRUE(log.contains("local address must be of IPv4 type for IPv4 type remote endpoint"));
    EXPECT_TRUE(log.contains("IPv6 doesn't support broadcast"));
    EXPECT_TRUE(log.contains("local address must be of IPv6 type for IPv6 type remote endpoint"));

    EXPECT_STREQ(SSNMPSession::peerName(at("192.168.1.20")).c_str(), "udp:192.168.1.20");
    EXPECT_STREQ(SSNMPSession::peerName(at("192.168.1.20", 161)).c_str(), "udp:192.168.1.20:161");
    EXPECT_STREQ(SSNMPSession::peerName(at("fe80::1%3")).c_str(), "udp6:[fe80::1%3]");
    EXPECT_STREQ(SSNMPSession::peerName(at("2001:db8::5", 1161)).c_str(), "udp6:[2001:db8::5]:1161");

    SSNMPSession s;
    SSNMPv1SessionSettings noCommunity = v1(100, 0, L"");
    EXPECT_EQ(s.open(noCommunity, at("127.0.0.1"), SIPAddress(), false), SSNMPRes::MISUSE);
    EXPECT_EQ(s.open(v1(100), at("127.0.0.1"), ip(L"::"), false), SSNMPRes::MISUSE);
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0"}), nullptr), SSNMPRes::MISUSE);
}

TEST(SnmpSession, VersionTimeOutAndBind)
{
    SSNMPSession one, two;
    SSNMPv2cSessionSettings v2;
    v2.timeout = 1000;
    v2.retries = 3;
    v2.community = L"public";
    ASSERT_EQ(one.open(v1(250), at("127.0.0.1"), SIPAddress(), false), SSNMPRes::SUCCESS);
    ASSERT_EQ(two.open(v2, at("127.0.0.1"), SIPAddress(), false), SSNMPRes::SUCCESS);
    EXPECT_EQ(one.open(v1(250), at("127.0.0.1"), SIPAddress(), false), SSNMPRes::MISUSE);
    netsnmp_session* a = snmp_sess_session(one.handle());
    netsnmp_session* b = snmp_sess_session(two.handle());
    EXPECT_EQ(a->version, 0);
    EXPECT_EQ(b->version, 1);
    EXPECT_EQ(a->timeout, 250000);
    EXPECT_EQ(b->timeout, 1000000);
    EXPECT_EQ(b->retries, 3);

    fwtest::FrameworkLog log({"VF_SNMP_SDK2"});
    SSNMPSession bound;
    // An IPv6 address this machine does not have cannot be bound: the session closes again.
    EXPECT_EQ(bound.open(v1(100), at("::1"), ip(L"2001:db8:77::9"), false), SSNMPRes::ADDRESS_ERROR);
    EXPECT_FALSE(bound.isOpen());
    EXPECT_TRUE(log.contains("[ERROR] SessionOpen error: -3"));
    EXPECT_EQ(bound.open(v1(100), at("::1"), ip(L"::1"), false), SSNMPRes::SUCCESS);
    EXPECT_EQ(std::wstring(bound.localEndpoint().getAddress().toString().c_str()), L"::1");
    bound.close();
    bound.close();
    EXPECT_EQ(std::wstring(bound.localEndpoint().toString().c_str()), L"0.0.0.0");
}

TEST(SnmpSession, AnswersErrorsAndTextsFromSnmpd)
{
    fwtest::Snmpd snmpd(fwtest::snmpOf({{"1.3.6.1.2.1.1.5.0", "string", "printer-7"}}));
    fwtest::FrameworkLog log({"VF_SNMP_SDK2"});
    SSNMPSession s;
    ASSERT_EQ(s.open(v1(1000, 1), at(snmpd.address.ip()), SIPAddress(), false), SSNMPRes::SUCCESS);
    EXPECT_EQ(s.sendAsync(fwtest::response(1, {}), nullptr), SSNMPRes::MISUSE) << "a response is no request";
    EXPECT_TRUE(log.contains("[ERROR] SSNMPSession::sendAsync: PDU passed is not a request-PDU"));

    Recorder name;
    {
        SSNMPPDU request = get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0"});
        ASSERT_EQ(s.sendAsync(request, &name), SSNMPRes::SUCCESS);
        serve(s);
        ASSERT_EQ(name.ids.size(), 1u);
        EXPECT_EQ(name.ids[0], request.getRequestId());
    }
    EXPECT_EQ(name.results[0], SSNMPRes::SUCCESS);
    EXPECT_FALSE(name.owned) << "a received PDU is viewed";
    EXPECT_EQ(name.name, id("1.3.6.1.2.1.1.5.0"));
    // The copy taken in the callback outlives the library's PDU.
    EXPECT_EQ(std::wstring(name.value.toString().c_str()), L"printer-7");
    EXPECT_TRUE(name.value.isOwned());
    EXPECT_TRUE(name.copy.isOwned());
    EXPECT_EQ(std::wstring(name.copy.getVarBindList().begin()->second.toString().c_str()), L"printer-7");
    EXPECT_EQ(std::wstring(name.from.getAddress().toString().c_str()), fwtest::wide(snmpd.address.ip()));
    EXPECT_TRUE(log.contains("[SUCCESS] SSNMPSession::SessionCallback: response " + std::to_string(name.ids[0]) +
                             " received"));

    Recorder missing;
    ASSERT_EQ(s.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0", "1.3.6.1.4.1.236.77.0"}), &missing),
              SSNMPRes::SUCCESS);
    serve(s);
    ASSERT_EQ(missing.results.size(), 1u);
    EXPECT_EQ(missing.errorStatus, 3u) << "noSuchName (2) maps to 3";
    EXPECT_EQ(missing.errorIndex, 2u);

    SSNMPSession v2session;
    SSNMPv2cSessionSettings v2;
    v2.timeout = 1000;
    v2.community = L"public";
    ASSERT_EQ(v2session.open(v2, at(snmpd.address.ip()), SIPAddress(), false), SSNMPRes::SUCCESS);
    Recorder instance;
    ASSERT_EQ(v2session.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.7"}), &instance), SSNMPRes::SUCCESS);
    serve(v2session);
    ASSERT_EQ(instance.results.size(), 1u);
    EXPECT_EQ(instance.value.getType(), SSNMPValue::TypeNoSuchInstance);
    EXPECT_EQ(instance.display, L"No Such Instance currently exists at this OID");
}

TEST(SnmpSession, ErrorStatusTwentyAndBroadcastLikeAnswers)
{
    fwtest::Responder responder(fwtest::snmpOf({{"1.3.6.1.2.1.1.5.0", "string", "x"}}));
    responder.agent.failNext(20);
    SSNMPSession s;
    ASSERT_EQ(s.open(v1(300, 1), at(responder.address.ip()), SIPAddress(), false), SSNMPRes::SUCCESS);
    Recorder failed;
    ASSERT_EQ(s.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0"}), &failed), SSNMPRes::SUCCESS);
    serve(s);
    ASSERT_EQ(failed.results.size(), 1u);
    EXPECT_EQ(failed.errorStatus, 1u) << "an error status beyond the standard ones";

    // A callback that keeps its request pending hears the answers of the retries, then its time-out.
    Recorder keep(false);
    ASSERT_EQ(s.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0"}), &keep), SSNMPRes::SUCCESS);
    serve(s);
    ASSERT_GE(keep.results.size(), 2u);
    EXPECT_EQ(keep.results.front(), SSNMPRes::SUCCESS);
    EXPECT_EQ(keep.results.back(), SSNMPRes::TIMEOUT);
}

// A request's time-outs count from its send, so each clock of the test starts before the send; an
// upper bound is far below what a run that ignored it would take; the agent counts on its own thread.
TEST(SnmpReactor, EmptySilentAndLateAnswers)
{
    using std::chrono::milliseconds;
    const auto since = [](std::chrono::steady_clock::time_point t) { return std::chrono::steady_clock::now() - t; };
    SSNMPReactor empty;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(empty.run(10000)) << "nothing to wait for";
    EXPECT_LT(since(t0), milliseconds(5000)) << "it returns at once, not at its time";
    EXPECT_EQ(empty.maxSessions(), 64u);

    // A silent agent: each run ends at its own time while the request waits, and the run that meets
    // the last retry's time-out ends the request.
    fwtest::Responder responder(fwtest::snmpOf({{"1.3.6.1.2.1.1.5.0", "string", "x"}}));
    responder.agent.dropNext(100);
    SSNMPSession silent;
    ASSERT_EQ(silent.open(v1(100, 2), at(responder.address.ip()), SIPAddress(), false), SSNMPRes::SUCCESS);
    SSNMPReactor r;
    r.addSession(silent);
    r.addSession(silent);
    EXPECT_EQ(r.sessionCount(), 1u);
    Recorder none;
    t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(silent.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0"}), &none), SSNMPRes::SUCCESS);
    int runs = 0;
    for (; runs < 500; ++runs) {
        const auto start = std::chrono::steady_clock::now();
        const bool waiting = r.run(40);
        // The run that meets the last retry's time-out ends the request; it may use its time up too.
        if (!none.results.empty()) {
            ++runs;
            break;
        }
        EXPECT_TRUE(waiting) << "run " << runs << ": the request still waits";
        EXPECT_GE(since(start), milliseconds(39)) << "run " << runs;
        if (!waiting)
            break;
    }
    EXPECT_GT(runs, 2) << "each run ends at its time, not with the request";
    EXPECT_GE(since(t0), milliseconds(295)) << "the first try and both retries waited 100 ms each";
    ASSERT_EQ(none.results.size(), 1u);
    EXPECT_EQ(none.results[0], SSNMPRes::TIMEOUT);
    for (int i = 0; i < 500 && responder.agent.requestCount() < 3; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(responder.agent.requestCount(), 3) << "the first try and both retries";
    EXPECT_FALSE(r.run(250)) << "nothing is left to wait for";
    EXPECT_TRUE(r.removeSession(silent));
    EXPECT_FALSE(r.removeSession(silent));

    responder.agent.dropNext(0);
    responder.agent.delayAnswers(40);
    SSNMPSession late;
    ASSERT_EQ(late.open(v1(2000), at(responder.address.ip()), SIPAddress(), false), SSNMPRes::SUCCESS);
    Recorder answer;
    SSNMPReactor r2;
    r2.addSession(late);
    t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(late.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0"}), &answer), SSNMPRes::SUCCESS);
    EXPECT_FALSE(r2.run(10000)) << "the one request was answered inside the run";
    ASSERT_EQ(answer.results.size(), 1u);
    EXPECT_EQ(answer.results[0], SSNMPRes::SUCCESS);
    EXPECT_GE(answer.when - t0, milliseconds(35));
    EXPECT_LT(since(t0), milliseconds(5000)) << "the run ends with its last answer, not at its time";
}

TEST(SnmpReactor, SixtyFourSessionsAndDescriptorsAboveTheSetSize)
{
    std::vector<std::unique_ptr<SSNMPSession>> sessions;
    SSNMPReactor r;
    for (int i = 0; i < 65; ++i) {
        sessions.push_back(std::make_unique<SSNMPSession>());
        ASSERT_EQ(sessions.back()->open(v1(100), at("127.0.0.1"), SIPAddress(), false), SSNMPRes::SUCCESS);
        r.addSession(*sessions.back());
    }
    EXPECT_EQ(r.sessionCount(), 64u);
    sessions.clear();

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 1200)
        GTEST_SKIP() << "this process may not open 1200 descriptors";
    rlimit raised = limit;
    raised.rlim_cur = std::max<rlim_t>(limit.rlim_cur, 1200);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    std::vector<int> filler;
    while (filler.empty() || filler.back() < FD_SETSIZE + 20)
        filler.push_back(dup(0));
    fwtest::Responder responder(fwtest::snmpOf({{"1.3.6.1.2.1.1.5.0", "string", "high"}}));
    SSNMPSession high;
    ASSERT_EQ(high.open(v1(500), at(responder.address.ip()), SIPAddress(), false), SSNMPRes::SUCCESS);
    Recorder answer;
    ASSERT_EQ(high.sendAsync(get(SSNMPPDU::GET, {"1.3.6.1.2.1.1.5.0"}), &answer), SSNMPRes::SUCCESS);
    serve(high);
    ASSERT_EQ(answer.results.size(), 1u);
    EXPECT_EQ(answer.results[0], SSNMPRes::SUCCESS);
    EXPECT_EQ(std::wstring(answer.value.toString().c_str()), L"high");
    high.close();
    for (int fd : filler)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &limit);
}

TEST(SnmpLibrary, TwoFirstCallsSetTheLibraryUpOnce)
{
    std::atomic<bool> go{false};
    auto first = [&] {
        while (!go.load()) {
        }
        SSNMPOid out;
        EXPECT_TRUE(SSNMPOid::FromString(SWString(L"1.3.6.1"), out));
    };
    std::thread a(first), b(first);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(netSnmpInitialisationsForTesting(), 1);
}
