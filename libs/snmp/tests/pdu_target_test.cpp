// Bindings, PDUs and targets.
#include "snmp/Integer.h"
#include "snmp/Null.h"
#include "snmp/OctetString.h"
#include "snmp/Printer.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/Target.h"
#include "snmp/TrapPDU.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace snmp;

TEST(SnmpPdu, BindingListRulesAndDeepCopies)
{
    VarBind good{OID("1.3.6.1.2.1.1.5.0")};
    good.setValue(OctetString("name", 0));
    VarBind bad;
    bad.setOID(OID("1..3"));
    ReqRespPDU pdu(&good, 1);
    ASSERT_EQ(pdu.getVarBindCount(), 1);

    VarBind two[2] = {good, VarBind{OID("1.3")}};
    EXPECT_EQ(two[1].setValue(nullptr), -16);
    // An identifier that fails its rule makes the whole list invalid.
    OID broken;
    EXPECT_EQ(broken.setValue("1..3"), -7);
    EXPECT_EQ(pdu.setVarBindList(nullptr, 1), -9);
    EXPECT_EQ(pdu.setVarBindList(two, 0), -9);
    EXPECT_EQ(pdu.setVarBind(1, good), -9);
    EXPECT_EQ(pdu.deleteVarBind(3), -9);
    EXPECT_EQ(pdu.getVarBindCount(), 1);

    ReqRespPDU copy(pdu);
    static_cast<OctetString*>(pdu.getVarBind(0).getValue())->setValue("changed", 0);
    EXPECT_STREQ(copy.getVarBind(0).getValue()->toString(), "name");

    EXPECT_EQ(pdu.deleteVarBind(0), 0);
    EXPECT_EQ(pdu.getVarBindCount(), 0);
    EXPECT_EQ(pdu.isValid(), -8);
    EXPECT_EQ(pdu.addVarBind(good), 0);
    EXPECT_EQ(pdu.isValid(), 0);
}

TEST(SnmpPdu, NewTrapIsInvalid)
{
    TrapPDU t;
    EXPECT_EQ(t.getTrapType(), -1);
    EXPECT_EQ(t.getTrapCode(), -1);
    EXPECT_EQ(t.isValid(), -1);
}

TEST(SnmpTarget, DefaultsAndSetterLimits)
{
    Target t;
    EXPECT_EQ(t.getRetryCount(), 0);
    EXPECT_EQ(t.getTimeout(), 3);
    EXPECT_STREQ(t.getReadCommunity(), "public");
    EXPECT_STREQ(t.getWriteCommunity(), "public");
    EXPECT_EQ(t.getIPAddressOrder(), 4);
    EXPECT_EQ(t.isValid(), -23);
    EXPECT_EQ(t.setTimeout(0), -19);
    EXPECT_EQ(t.setTimeout(61), -19);
    EXPECT_EQ(t.setRetryCount(6), -18);
    EXPECT_EQ(t.setRetryCount(-1), -18);
    EXPECT_EQ(t.setReadCommunity(std::string(26, 'c').c_str()), -51);
    EXPECT_EQ(t.setWriteCommunity(""), -51);
    EXPECT_STREQ(t.getReadCommunity(), "public");
    EXPECT_EQ(t.setReadCommunity(std::string(25, 'c').c_str()), 0);
    EXPECT_EQ(t.setIPAddress(IPAddress("300.1.1.1")), -3);
    EXPECT_EQ(t.setIPAddress(IPAddress("10.1.1.1")), 0);
    EXPECT_EQ(t.isValid(), 0);
    EXPECT_EQ(t.setAgentAddress(nullptr), -52);

    // The starting community is a setting.
    EXPECT_EQ(Target::setDefaultCommunity(""), -51);
    ASSERT_EQ(Target::setDefaultCommunity("site"), 0);
    EXPECT_STREQ(Target().getWriteCommunity(), "site");
    ASSERT_EQ(Target::setDefaultCommunity("public"), 0);
    EXPECT_STREQ(Target().getReadCommunity(), "public");
}

// Walks the target's addresses and returns their texts.
static std::vector<std::string> walk(Target& t)
{
    std::vector<std::string> out;
    for (const NetworkAddress* a = t.getFirstAddress(); a; a = t.getNextAddress())
        out.emplace_back(a->getValue());
    return out;
}

TEST(SnmpTarget, AddressOrders)
{
    Target t;
    t.setIPv6Address(IPv6Address("fe80::1%2"));
    t.setIPv6Address(IPv6Address("fe80::2%2"));
    EXPECT_EQ(walk(t), (std::vector<std::string>{"fe80::1%2", "fe80::2%2"}));
    t.setIPAddress(IPAddress("10.0.0.9"));
    EXPECT_EQ(walk(t), (std::vector<std::string>{"10.0.0.9", "fe80::1%2", "fe80::2%2"}));
    t.setIPAddressOrder(8);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"fe80::1%2", "fe80::2%2", "10.0.0.9"}));
    t.setIPAddressOrder(1);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"10.0.0.9"}));
    t.setIPAddressOrder(2);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"fe80::1%2", "fe80::2%2"}));
    t.setIPAddressOrder(3);
    EXPECT_TRUE(walk(t).empty());
    for (int i = 2; i < Target::maxIPv6Addresses; ++i)
        EXPECT_EQ(t.setIPv6Address(IPv6Address("::1")), 0);
    EXPECT_EQ(t.setIPv6Address(IPv6Address("::1")), -1);
    EXPECT_EQ(t.setIPv6Address(IPv6Address()), -3);
}

TEST(SnmpTarget, CopyKeepsEveryAddressAndTheHost)
{
    Target t;
    t.setAgentAddress("fe80::5%1");
    ASSERT_EQ(t.ResolveAddress(), 0);
    t.setIPAddress(IPAddress("10.0.0.2"));
    t.setIPAddressOrder(8);
    t.setTimeout(7);
    Target c(t);
    EXPECT_EQ(c.getIPv6AddressCount(), 1);
    EXPECT_STREQ(c.getAgentAddress(), "fe80::5%1");
    EXPECT_EQ(c.isAddressResolved(), 1);
    EXPECT_EQ(walk(c), (std::vector<std::string>{"fe80::5%1", "10.0.0.2"}));
    EXPECT_EQ(c.getTimeout(), 7);
    Printer p;
    p = Printer(IPAddress("10.0.0.3"));
    EXPECT_STREQ(p.getIPAddress().getValue(), "10.0.0.3");
    EXPECT_EQ(p.getStatus().getValue(), -1);
}

TEST(SnmpTarget, NewAgentHostForgetsEarlierResolution)
{
    Target t;
    EXPECT_EQ(t.isAddressResolved(), 1);
    EXPECT_EQ(t.ResolveAddress(), -1);
    t.setAgentAddress("127.0.0.5");
    EXPECT_EQ(t.isAddressResolved(), 0);
    ASSERT_EQ(t.ResolveAddress(), 0);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"127.0.0.5"}));
    t.setAgentAddress("::1");
    ASSERT_EQ(t.ResolveAddress(), 0);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"::1"}));
    // An address set directly stays.
    t.setIPAddress(IPAddress("10.0.0.1"));
    t.setAgentAddress("fe80::1%1");
    ASSERT_EQ(t.ResolveAddress(), 0);
    EXPECT_EQ(walk(t), (std::vector<std::string>{"10.0.0.1", "fe80::1%1"}));
}

TEST(SnmpTarget, ResolvesHostNames)
{
    Target t;
    t.setAgentAddress("localhost");
    ASSERT_EQ(t.ResolveAddress(), 0);
    EXPECT_EQ(t.isAddressResolved(), 1);
    std::vector<std::string> got = walk(t);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "127.0.0.1");
}
