// The framework's SNMP session, value objects and simple requester, against snmpd.
#include "deviceio/SSNMP.h"
#include "deviceio/SSNMPSession.h"
#include "snmp_fixture.h"

#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK2;

namespace {

const char* kObjects = R"(
    <firmware>V1_2.34</firmware>
    <uptime>305419896</uptime>
    <status>04 02 00 00 00 00 00 01</status>
    <jobaccounting>-3</jobaccounting>
    <value oid="1.3.6.1.4.1.236.99.1.0" type="counter" value="4294967295"/>
    <value oid="1.3.6.1.4.1.236.99.2.0" type="gauge" value="7"/>
    <value oid="1.3.6.1.4.1.236.99.3.0" type="hex" value="00 11 22 33 44 55"/>)";

SSNMPOid oid(const wchar_t* text)
{
    SSNMPOid o;
    EXPECT_TRUE(SSNMPOid::FromString(text, o)) << text;
    return o;
}

// Opens a session to the device through the local address (none: any) and sends one request.
int ask(const std::wstring& device, int type, std::vector<const wchar_t*> oids, SSNMPPDU& response,
        const std::wstring& community = L"public", const std::wstring& local = L"",
        std::uint32_t timeoutMs = 1000)
{
    NetSDK::SIPAddress address, from;
    EXPECT_TRUE(NetSDK::SIPAddress::FromString(device, address));
    if (!local.empty()) {
        EXPECT_TRUE(NetSDK::SIPAddress::FromString(local, from));
    }
    SSNMPSession session;
    int rc = session.open(SSNMPv1SessionSettings(community, timeoutMs, 1), NetSDK::SEndpoint(address, 0),
                          from, false);
    if (rc != SSNMPSession::kOk)
        return rc;
    SSNMPPDU request(type);
    for (const wchar_t* o : oids)
        request.getVarBindList().append(oid(o), SSNMPValue());
    return session.sendSync(request, response);
}

} // namespace

TEST(SSNMPSession, GetGivesTypedValues)
{
    snmptest::SnmpDevice d(kObjects);
    SSNMPPDU r;
    ASSERT_EQ(ask(d.ip(), SSNMPPDU::kGet,
                  {L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", L"1.3.6.1.2.1.1.3.0",
                   L"1.3.6.1.4.1.236.11.5.1.1.9.15.0", L"1.3.6.1.4.1.236.11.5.11.81.3.2.14.0",
                   L"1.3.6.1.4.1.236.99.1.0", L"1.3.6.1.4.1.236.99.2.0", L".1.3.6.1.4.1.236.99.3.0"},
                  r),
              SSNMPSession::kOk);
    ASSERT_EQ(r.getErrorStatus(), 0);
    const SSNMPVarBindList& b = r.getVarBindList();
    ASSERT_EQ(b.size(), 7u);
    EXPECT_EQ(b[0].oid.toString(), L"1.3.6.1.4.1.236.11.5.1.1.1.2.0");
    EXPECT_EQ(b[0].value.getType(), SSNMPValue::kOctetString);
    EXPECT_EQ(b[0].value.toString(), L"V1_2.34");

    EXPECT_EQ(b[1].value.getType(), SSNMPValue::kTimeTicks);
    EXPECT_EQ(b[1].value.toInt32(), 305419896);
    SByteRange ticks = b[1].value.toByteRange(); // least significant byte first
    ASSERT_EQ(ticks.length, 4u);
    EXPECT_EQ(ticks.data[0], 0x78);
    EXPECT_EQ(ticks.data[3], 0x12);

    EXPECT_EQ(b[2].value.getType(), SSNMPValue::kOctetString);
    SByteRange status = b[2].value.toByteRange();
    ASSERT_EQ(status.length, 8u);
    EXPECT_EQ(status.data[0], 0x04);
    EXPECT_EQ(status.data[7], 0x01);
    EXPECT_EQ(b[2].value.toString(), L""); // not printable: no text form

    EXPECT_EQ(b[3].value.getType(), SSNMPValue::kInt32);
    EXPECT_EQ(b[3].value.toInt32(), -3);
    EXPECT_EQ(b[4].value.getType(), SSNMPValue::kCounter32);
    EXPECT_EQ(b[4].value.toString(), L"4294967295");
    EXPECT_EQ(b[5].value.getType(), SSNMPValue::kUInt32);
    EXPECT_EQ(b[5].value.toInt32(), 7);
    EXPECT_EQ(b[6].value.toByteRange().length, 6u); // a leading zero byte keeps every byte
    EXPECT_TRUE(b[6].value.isValid());
}

TEST(SSNMPSession, GetNextStepsAndErrorsComeBackAsStatus)
{
    snmptest::SnmpDevice d(kObjects);
    SSNMPPDU r;
    ASSERT_EQ(ask(d.ip(), SSNMPPDU::kGetNext, {L"1.3.6.1.4.1.236.99"}, r), SSNMPSession::kOk);
    ASSERT_EQ(r.getVarBindList().size(), 1u);
    EXPECT_EQ(r.getVarBindList()[0].oid.toString(), L"1.3.6.1.4.1.236.99.1.0");

    SSNMPPDU missing;
    ASSERT_EQ(ask(d.ip(), SSNMPPDU::kGet, {L"1.3.6.1.4.1.236.98.0"}, missing), SSNMPSession::kOk);
    EXPECT_EQ(missing.getErrorStatus(), 2); // noSuchName

    SSNMPPDU end;
    ASSERT_EQ(ask(d.ip(), SSNMPPDU::kGetNext, {L"2.999"}, end), SSNMPSession::kOk);
    EXPECT_NE(end.getErrorStatus(), 0);
}

TEST(SSNMPSession, SilenceAndUnusableAddressesFailWithoutAnAnswer)
{
    snmptest::SnmpDevice d(kObjects);
    SSNMPPDU r;
    EXPECT_EQ(ask(d.ip(), SSNMPPDU::kGet, {L"1.3.6.1.2.1.1.3.0"}, r, L"other", L"", 200),
              SSNMPSession::kTimeout);
    // An address this computer does not have cannot be bound; nothing is sent.
    EXPECT_EQ(ask(d.ip(), SSNMPPDU::kGet, {L"1.3.6.1.2.1.1.3.0"}, r, L"public", L"203.0.113.9"),
              SSNMPSession::kBindFailed);
    EXPECT_EQ(ask(d.ip(), SSNMPPDU::kGet, {L"1.3.6.1.2.1.1.3.0"}, r, L"public", L"::1"),
              SSNMPSession::kBadArgument);

    SSNMPSession closed;
    EXPECT_EQ(closed.sendSync(SSNMPPDU(SSNMPPDU::kGet), r), SSNMPSession::kNotOpen);
}

// An address where nothing listens refuses each try at once: the session does not wait out the
// time-outs (here 2 x 5 s) of a device that will not answer.
TEST(SSNMPSession, ARefusedRequestEndsWithoutWaitingOutItsTries)
{
    qvrtest::LoopbackAddress nobody;
    SSNMPPDU r;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(std::wstring(nobody.ip().begin(), nobody.ip().end()), SSNMPPDU::kGet, {L"1.3.6.1.2.1.1.3.0"},
                  r, L"public", L"", 5000),
              SSNMPSession::kTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(SSNMPSession, AnswersOnlyReachTheChosenLocalAddress)
{
    qvrtest::LoopbackAddress local;
    snmptest::SnmpDevice d(kObjects, false, "source=\"" + local.ip() + "\"");
    const std::wstring from(local.ip().begin(), local.ip().end());
    SSNMPPDU r;
    EXPECT_EQ(ask(d.ip(), SSNMPPDU::kGet, {L"1.3.6.1.2.1.1.3.0"}, r, L"public", from), SSNMPSession::kOk);
    EXPECT_EQ(ask(d.ip(), SSNMPPDU::kGet, {L"1.3.6.1.2.1.1.3.0"}, r, L"public", L"", 300),
              SSNMPSession::kTimeout);
}

TEST(SSNMP, RequestSyncStoresEachObjectInItsKind)
{
    snmptest::SnmpDevice d(kObjects);
    SNMPSDK::SSNMP snmp(L"public");
    SNMPSDK::SSNMPOidValueMap values;
    ASSERT_TRUE(snmp.requestSync(d.ip(),
                                 {{L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", SNMPSDK::SSNMPOidDesc::kText},
                                  {L"1.3.6.1.4.1.236.11.5.1.1.9.15.0", SNMPSDK::SSNMPOidDesc::kBytes}},
                                 values, 1000));
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.11.5.1.1.1.2.0"].getStrVal(), L"V1_2.34");
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.11.5.1.1.9.15.0"].getByteVal(),
              (std::vector<std::uint8_t>{4, 2, 0, 0, 0, 0, 0, 1}));

    SNMPSDK::SSNMPOidValueMap none;
    EXPECT_FALSE(snmp.requestSync(d.ip(), {{L"1.3.6.1.4.1.236.98.0", 1}}, none, 1000)); // noSuchName
    EXPECT_FALSE(snmp.requestSync(L"printer.example", {{L"1.3.6.1.2.1.1.3.0", 1}}, none, 1000));
    EXPECT_TRUE(none.empty());
}

TEST(SSNMPOid, TextFormsAndSubtreeTest)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        const wchar_t* dotted;
    } cases[] = {
        {L"1.3.6.1", true, L"1.3.6.1"},
        {L".1.3.6.1", true, L"1.3.6.1"},
        {L"1", true, L"1"},
        {L"", false, L""},
        {L"1..3", false, L""},
        {L"1.3.", false, L""},
        {L"1.x", false, L""},
        {L"1.4294967296", false, L""},
        {L"1.4294967295", true, L"1.4294967295"},
    };
    for (const Case& c : cases) {
        SSNMPOid o;
        EXPECT_EQ(SSNMPOid::FromString(c.text, o), c.ok) << c.text;
        EXPECT_EQ(o.toString(), c.dotted) << c.text;
    }
    EXPECT_TRUE(oid(L"1.3.6.1.2.1.2.2.1.6.3").isBelow(oid(L"1.3.6.1.2.1.2.2.1.6")));
    EXPECT_FALSE(oid(L"1.3.6.1.2.1.2.2.1.60.1").isBelow(oid(L"1.3.6.1.2.1.2.2.1.6")));
    EXPECT_FALSE(oid(L"1.3.6.1.2.1.2.2.1.6").isBelow(oid(L"1.3.6.1.2.1.2.2.1.6")));
}

TEST(SSNMPValue, TextFormOnlyForPrintableStrings)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        const wchar_t* text;
    } cases[] = {
        {{'a', 'b', 'c'}, L"abc"},
        {{'a', 'b', 0, 0}, L"ab"}, // trailing zero bytes dropped
        {{0, 0x11, 0x22}, L""},
        {{'a', 0, 'b'}, L""},
        {{'x', '\t', 'y'}, L"x\ty"},
        {{0xC3, 0xA9}, L"\u00e9"},
        {{}, L""},
    };
    for (const Case& c : cases) {
        SSNMPValue v = SSNMPValue::FromOctetString(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(v.toString(), c.text);
        EXPECT_EQ(v.toByteRange().length, c.bytes.size());
    }
    EXPECT_FALSE(SSNMPValue().isValid());
    EXPECT_FALSE(SSNMPValue::Null().isValid());
    const std::uint8_t status[8] = {4, 0, 0, 0, 0, 0, 0, 9};
    SSNMPValue bits = SSNMPValue::FromBitString(status, 8);
    EXPECT_EQ(bits.getType(), SSNMPValue::kBitString);
    EXPECT_EQ(bits.toByteRange().data[7], 9);
}
