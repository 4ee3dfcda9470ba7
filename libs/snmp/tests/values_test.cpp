// Value and address classes: validation, text forms and copies.
#include "snmp/Codec.h"
#include "snmp/Counter.h"
#include "snmp/IPAddress.h"
#include "snmp/IPXAddress.h"
#include "snmp/IPv6Address.h"
#include "snmp/Integer.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/PhysAddress.h"
#include "snmp/TimeTicks.h"
#include "snmp/VarBind.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace snmp;

TEST(SnmpValues, OidTextRule)
{
    struct Case {
        const char* text;
        int rc;
    } cases[] = {{"", 0},      {"1.3.6.1", 0}, {"1.3.6.1.2.1.1.1.0", 0}, {".1.3", -7},
                 {"1..3", -7}, {"1.3.", -7},   {"1.3a.6", -7},           {"1.-3", -7}};
    for (const Case& c : cases) {
        OID o("9.9");
        EXPECT_EQ(o.setValue(c.text), c.rc) << c.text;
        EXPECT_STREQ(o.getValue(), c.rc == 0 ? c.text : "9.9") << c.text;
    }
    OID o("1.3");
    EXPECT_EQ(o.setValue(nullptr), -7);
    EXPECT_EQ(o.setValue(std::string(256, '1').c_str()), -7);
    EXPECT_EQ(o.setValue(std::string(255, '1').c_str()), 0);
}

TEST(SnmpValues, IPv4TextRuleRefusesPartsAbove255)
{
    struct Case {
        const char* text;
        int rc;
    } cases[] = {
        {"10.0.0.1", 0},   {"255.255.255.255", 0}, {"999.1.1.1", -3},  {"256.0.0.1", -3}, {"1.2.3", -3},
        {"1.2.3.4.5", -3}, {"1.2.a.4", -3},        {"1.2.3.0004", -3}, {"1..2.3", -3},    {"", -3}};
    for (const Case& c : cases)
        EXPECT_EQ(IPAddress().setValue(c.text), c.rc) << c.text;
    EXPECT_STREQ(IPAddress("10.0.0.1").toHexString(), "0a000001");
    EXPECT_STREQ(IPAddress("192.168.1.255").toHexString(), "c0a801ff");
}

TEST(SnmpValues, IPv6TextRule)
{
    struct Case {
        const char* text;
        int rc;
    } cases[] = {{"::1", 0},
                 {"fe80::1%3", 0},
                 {"::ffff:192.168.0.1", 0},
                 {"FE80::ABCD:1", 0},
                 {":1::2", -3},
                 {"1:::2", -3},
                 {"12345::1", -3},
                 {"1:2:3:4:5:6:7:8:9", -3},
                 {"1::2::3", -3},
                 {"::ffff:300.1.1.1", -3},
                 {"", -3}};
    for (const Case& c : cases)
        EXPECT_EQ(IPv6Address().setValue(c.text), c.rc) << c.text;
    EXPECT_STREQ(IPv6Address("fe80::1%3").getValue(), "fe80::1%3");
}

TEST(SnmpValues, IntegerKeepsEveryThirtyTwoBitValue)
{
    Integer i(5);
    EXPECT_EQ(i.setValue(INT_MIN), 0);
    EXPECT_EQ(i.getValue(), INT_MIN);
    EXPECT_EQ(i.isValid(), 0);
    EXPECT_STREQ(i.toString(), "-2147483648");
}

TEST(SnmpValues, OctetStringSetterAndCopy)
{
    OctetString s("abc", 0);
    EXPECT_EQ(s.setValue("", 0), 0);
    EXPECT_STREQ(s.getValue(), "");
    EXPECT_EQ(s.setValue(nullptr, 0), -6);
    EXPECT_EQ(s.setValue(std::string(1025, 'x').c_str(), 1), -6);
    EXPECT_EQ(s.getHexFlag(), 0);
    EXPECT_EQ(s.setValue(std::string(1024, 'x').c_str(), 1), 0);
    EXPECT_EQ(s.toHexString(), nullptr);
    OctetString c;
    c = s;
    EXPECT_EQ(std::string(c.getValue()), std::string(1024, 'x'));
    EXPECT_EQ(c.getHexFlag(), 1);
}

TEST(SnmpValues, DeleteVarBindFreesOrEmptiesTheBinding)
{
    auto* made = new VarBind(OID("1.3.6.1.2.1.1.6.0"));
    made->setValue(OctetString("room 1", 0));
    DeleteVarBind(made, 1); // freed: the leak checker sees no leak
    VarBind kept(OID("1.3.6.1.2.1.1.5.0"));
    kept.setValue(OctetString("name", 0));
    DeleteVarBind(&kept, 0);
    EXPECT_EQ(kept.getValue(), nullptr);
    EXPECT_STREQ(kept.getOID().toString(), OID().toString());
    DeleteVarBind(nullptr, 1);
}

TEST(SnmpValues, IpxAndPhysicalAddresses)
{
    IPXAddress x;
    EXPECT_EQ(x.setValue("00000000", "FFFFFFFFFFFF"), 0);
    EXPECT_STREQ(x.getValue(), "00000000FFFFFFFFFFFF");
    EXPECT_EQ(x.setValue("0000000", "FFFFFFFFFFFF"), -5);
    EXPECT_EQ(x.setValue("0123456789abcdefABCDx"), -5);
    EXPECT_EQ(x.setValue("0123456789abcdefABCD"), 0);
    PhysAddress p;
    EXPECT_EQ(p.setValue("00AA11bb22CC"), 0);
    EXPECT_EQ(p.setValue("00AA11bb22C"), -11);
    EXPECT_EQ(p.setValue("00AA11bb22CG"), -11);
    EXPECT_STREQ(p.getValue(), "00AA11bb22CC");
}

TEST(SnmpValues, TimeTicksFormatting)
{
    struct Case {
        unsigned v;
        const char* text;
    } cases[] = {{0, ""},
                 {100, "1 Seconds"},
                 {25u * 360000u, "1 Days 1 Hours "},
                 {4294967295u, "497 Days 2 Hours 27 Minutes 52 Seconds"}};
    for (const Case& c : cases)
        EXPECT_STREQ(TimeTicks(c.v).toFormattedString(), c.text) << c.v;
    EXPECT_STREQ(TimeTicks(4294967295u).toString(), "4294967295");
    EXPECT_STREQ(Counter(7).toString(), "7");
}

// Copies of an identifier share its text until one of them changes: the others keep theirs, whether
// it changes by a setter, by an assignment or by decoding a reply into it.
TEST(SnmpValues, OidCopiesKeepTheirTextWhenOneChanges)
{
    const std::string longText = "1.3.6.1.4.1.236.11.5.1.1.0.1.2.3.4.5.6.7.8.9";
    OID a(longText.c_str());
    OID b(a);
    OID c;
    c = a;
    EXPECT_EQ(b.setValue("1.3.6.1.2"), 0);
    EXPECT_STREQ(a.getValue(), longText.c_str());
    EXPECT_STREQ(c.getValue(), longText.c_str());
    EXPECT_STREQ(b.getValue(), "1.3.6.1.2");
    EXPECT_EQ(a.setValue(a.getValue()), 0);
    EXPECT_STREQ(a.getValue(), longText.c_str());
    OID& same = c;
    c = same;
    EXPECT_STREQ(c.getValue(), longText.c_str());

    // A reply decoded into a copy of a request leaves the request as it was.
    ReqRespPDU request;
    request.addVarBind(VarBind{OID("1.3.6.1.2.1.1.5.0")});
    char out[128];
    ASSERT_GT(Codec::encodeRequest(request, Target(), SNMP_PDU_GETNEXT, out, sizeof out), 0);
    // GetResponse of 1.3.6.1.2.1.1.6.0 = "x" for request id 0.
    const unsigned char reply[] = {0x30, 0x27, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',
                                   'i',  'c',  0xA2, 0x1A, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02,
                                   0x01, 0x00, 0x30, 0x0F, 0x30, 0x0D, 0x06, 0x08, 0x2B, 0x06, 0x01,
                                   0x02, 0x01, 0x01, 0x06, 0x00, 0x04, 0x01, 'x'};
    ReqRespPDU copy(request);
    ASSERT_EQ(Codec::decodePacket(reinterpret_cast<const char*>(reply), sizeof reply, copy), 0);
    EXPECT_STREQ(copy.getVarBind(0).getOID().getValue(), "1.3.6.1.2.1.1.6.0");
    EXPECT_STREQ(copy.getVarBind(0).getValue()->toString(), "x");
    EXPECT_STREQ(request.getVarBind(0).getOID().getValue(), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(request.getVarBind(0).getValue()->getDataType(), SNMP_DT_NULL);
}

// Value objects made on one thread and freed on another, more than a thread keeps for reuse, all
// hold their own values.
TEST(SnmpValues, ValuesMadeAndFreedOnDifferentThreads)
{
    constexpr int n = 2000;
    std::vector<std::unique_ptr<SNMPDataType>> made;
    std::thread maker([&] {
        for (int i = 0; i < n; ++i) {
            if (i % 2)
                made.push_back(std::make_unique<Integer>(i));
            else
                made.push_back(std::make_unique<OctetString>(std::to_string(i).append(40, 'v').c_str(), 0));
        }
    });
    maker.join();
    std::thread freer([&] {
        for (int i = 0; i < n; ++i) {
            const std::string want = i % 2 ? std::to_string(i) : std::to_string(i).append(40, 'v');
            ASSERT_EQ(made[static_cast<std::size_t>(i)]->toString(), want);
            made[static_cast<std::size_t>(i)].reset();
        }
        // The blocks this thread now keeps serve new values.
        std::vector<std::unique_ptr<SNMPDataType>> again;
        for (int i = 0; i < n; ++i)
            again.push_back(copyValue(Integer(-i)));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(static_cast<Integer&>(*again[static_cast<std::size_t>(i)]).getValue(), -i);
    });
    freer.join();
}
