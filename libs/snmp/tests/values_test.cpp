// Value and address classes: validation, text forms and copies.
#include "snmp/Counter.h"
#include "snmp/IPAddress.h"
#include "snmp/IPXAddress.h"
#include "snmp/IPv6Address.h"
#include "snmp/Integer.h"
#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/PhysAddress.h"
#include "snmp/TimeTicks.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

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
