// The version 1 codec: bytes on the wire and the decoder's rejections.
#include "snmp/Codec.h"
#include "snmp/Counter.h"
#include "snmp/Gauge.h"
#include "snmp/IPAddress.h"
#include "snmp/Integer.h"
#include "snmp/Null.h"
#include "snmp/OctetString.h"
#include "snmp/TimeTicks.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace snmp;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Hex text ("30 26 02") to bytes.
Bytes hex(const std::string& text)
{
    Bytes out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A GetRequest PDU for the identifiers.
ReqRespPDU request(std::initializer_list<const char*> oids)
{
    ReqRespPDU pdu;
    for (const char* o : oids)
        pdu.addVarBind(VarBind{OID(o)});
    return pdu;
}

Target localTarget()
{
    return Target(IPAddress("127.0.0.1"));
}

Bytes encode(ReqRespPDU& pdu, EnumPDUType type = SNMP_PDU_GET, const Target& t = localTarget())
{
    Bytes out(Codec::maxUnicastRequest);
    int n =
        Codec::encodeRequest(pdu, t, type, reinterpret_cast<char*>(out.data()), static_cast<int>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

// A GetResponse with the given request id, error status/index bytes and binding bytes.
Bytes response(const std::string& headerHex, const std::string& bindsHex)
{
    Bytes head = hex(headerHex), binds = hex(bindsHex);
    Bytes list = {0x30, static_cast<std::uint8_t>(binds.size())};
    list.insert(list.end(), binds.begin(), binds.end());
    Bytes pdu = {0xA2, static_cast<std::uint8_t>(head.size() + list.size())};
    pdu.insert(pdu.end(), head.begin(), head.end());
    pdu.insert(pdu.end(), list.begin(), list.end());
    Bytes msg = hex("02 01 00 04 06 70 75 62 6C 69 63");
    msg.insert(msg.end(), pdu.begin(), pdu.end());
    Bytes out = {0x30, static_cast<std::uint8_t>(msg.size())};
    out.insert(out.end(), msg.begin(), msg.end());
    return out;
}

int decode(const Bytes& b, ReqRespPDU& pdu)
{
    return Codec::decodePacket(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()), pdu);
}

} // namespace

TEST(SnmpCodec, GetRequestBytes)
{
    ReqRespPDU pdu = request({"1.3.6.1.2.1.1.1.0"});
    EXPECT_EQ(encode(pdu), hex("30 26 02 01 00 04 06 70 75 62 6C 69 63 A0 19 02 01 00 02 01 00 02 01 00 "
                               "30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00"));
    ReqRespPDU next = request({"1.3.6.1.2.1.1.1.0"});
    EXPECT_EQ(encode(next, SNMP_PDU_GETNEXT)[13], 0xA1);
    EXPECT_EQ(next.getPDUType(), SNMP_PDU_GETNEXT);
}

TEST(SnmpCodec, ValueAndLengthBytes)
{
    struct Case {
        const char* name;
        Bytes got;
        const char* want;
    };
    auto value = [](const SNMPDataType& v) {
        Bytes out;
        EXPECT_TRUE(Codec::encodeValue(v, out));
        return out;
    };
    auto length = [](std::size_t n) {
        Bytes out;
        EXPECT_TRUE(Codec::encodeLength(n, out));
        return out;
    };
    const Case cases[] = {
        {"len 127", length(127), "7F"},
        {"len 128", length(128), "81 80"},
        {"len 255", length(255), "81 FF"},
        {"len 300", length(300), "82 01 2C"},
        {"int -1", value(Integer(-1)), "02 01 FF"},
        {"int 0", value(Integer(0)), "02 01 00"},
        {"int 127", value(Integer(127)), "02 01 7F"},
        {"int 128", value(Integer(128)), "02 02 00 80"},
        {"int -128", value(Integer(-128)), "02 01 80"},
        {"int -129", value(Integer(-129)), "02 02 FF 7F"},
        {"int min", value(Integer(INT_MIN)), "02 04 80 00 00 00"},
        {"counter max", value(Counter(4294967295u)), "41 05 00 FF FF FF FF"},
        {"counter 128", value(Counter(128)), "41 02 00 80"},
        {"counter 0", value(Counter(0)), "41 01 00"},
        {"gauge 255", value(Gauge(255)), "42 02 00 FF"},
        {"ticks 65536", value(TimeTicks(65536)), "43 03 01 00 00"},
        {"null", value(Null()), "05 00"},
        {"octets", value(OctetString("AB", 0)), "04 02 41 42"},
        {"octets hex", value(OctetString("410042", 1)), "04 03 41 00 42"},
        {"ip", value(IPAddress("10.0.0.255")), "40 04 0A 00 00 FF"},
        {"oid 200", value(OID("1.3.200")), "06 03 2B 81 48"},
        {"oid 127", value(OID("1.3.127")), "06 02 2B 7F"},
        {"oid 16384", value(OID("1.3.16384")), "06 04 2B 81 80 00"},
        {"oid arc 2.100", value(OID("2.100.3")), "06 03 81 34 03"},
        {"oid 2.999", value(OID("2.999")), "06 02 88 37"},
        {"oid max arc", value(OID("1.3.4294967295")), "06 06 2B 8F FF FF FF 7F"},
        {"oid one arc", value(OID("1")), "06 01 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, hex(c.want)) << c.name;
    Bytes out;
    EXPECT_FALSE(Codec::encodeLength(65536, out));
    EXPECT_FALSE(Codec::encodeValue(OID("3.1"), out));
    EXPECT_FALSE(Codec::encodeValue(OID("1.40"), out));
    EXPECT_FALSE(Codec::encodeValue(OID("1.3.4294967296"), out));
    EXPECT_FALSE(Codec::encodeValue(OctetString("4G", 1), out));
    EXPECT_FALSE(Codec::encodeValue(IPXAddress("00000000FFFFFFFFFFFF"), out));
}

TEST(SnmpCodec, SetRequestSendsValuesAndLeavesOutUnencodable)
{
    ReqRespPDU pdu;
    VarBind a{OID("1.3.6.1.4.1.236.1.0")};
    a.setValue(Integer(128));
    VarBind b{OID("1.3.6.1.4.1.236.2.0")};
    b.setValue(OctetString("4G", 1));
    pdu.addVarBind(a);
    pdu.addVarBind(b);
    Target t = localTarget();
    t.setWriteCommunity("private");
    Bytes got = encode(pdu, SNMP_PDU_SET, t);
    EXPECT_EQ(got, hex("30 2A 02 01 00 04 07 70 72 69 76 61 74 65 A3 1C 02 01 00 02 01 00 02 01 00 "
                       "30 11 30 0F 06 09 2B 06 01 04 01 81 6C 01 00 02 02 00 80"));
}

TEST(SnmpCodec, LongRequestUsesLongLengths)
{
    ReqRespPDU pdu;
    for (int i = 0; i < 20; ++i)
        pdu.addVarBind(VarBind{OID(("1.3.6.1.2.1.25.3.2.1." + std::to_string(i) + ".1").c_str())});
    Bytes got = encode(pdu);
    ASSERT_GT(got.size(), 300u);
    EXPECT_EQ(got[0], 0x30);
    EXPECT_EQ(got[1], 0x82);
    EXPECT_EQ(static_cast<std::size_t>(got[2] << 8 | got[3]), got.size() - 4);
    ReqRespPDU back = request({});
    // The request decodes as bindings once retagged as a response.
    Bytes asReply = got;
    asReply[15] = 0xA2;
    for (int i = 0; i < 20; ++i)
        back.addVarBind(VarBind{OID("1.1")});
    EXPECT_EQ(decode(asReply, back), 0);
    EXPECT_STREQ(back.getVarBind(19).getOID().getValue(), "1.3.6.1.2.1.25.3.2.1.19.1");
    EXPECT_EQ(back.getVarBind(19).getValue()->getDataType(), SNMP_DT_NULL);
    char small[40];
    EXPECT_EQ(Codec::encodeRequest(pdu, localTarget(), SNMP_PDU_GET, small, sizeof small), -1);
}

TEST(SnmpCodec, DecodesReplyValues)
{
    ReqRespPDU pdu = request({"1.1", "1.2", "1.3", "1.4", "1.5", "1.6"});
    encode(pdu);
    Bytes reply = response("02 01 00 02 01 00 02 01 00", "30 07 06 02 2B 06 04 01 41 "
                                                         "30 09 06 02 2B 06 04 03 41 00 42 "
                                                         "30 07 06 02 2B 06 02 01 FF "
                                                         "30 0B 06 02 2B 06 41 05 00 FF FF FF FF "
                                                         "30 0A 06 02 2B 06 40 04 C0 A8 00 01 "
                                                         "30 0A 06 02 88 37 06 04 2B 06 81 48");
    ASSERT_EQ(decode(reply, pdu), 0);
    EXPECT_EQ(pdu.getPDUType(), SNMP_PDU_RESPONSE);
    EXPECT_STREQ(pdu.getVarBind(0).getOID().getValue(), "1.3.6");
    auto* s = static_cast<OctetString*>(pdu.getVarBind(1).getValue());
    EXPECT_STREQ(s->getValue(), "A");
    EXPECT_STREQ(s->toHexString(), "410042");
    EXPECT_STREQ(static_cast<OctetString*>(pdu.getVarBind(0).getValue())->toHexString(), "41");
    EXPECT_EQ(static_cast<Integer*>(pdu.getVarBind(2).getValue())->getValue(), -1);
    EXPECT_EQ(static_cast<Counter*>(pdu.getVarBind(3).getValue())->getValue(), 4294967295u);
    EXPECT_STREQ(pdu.getVarBind(4).getValue()->toString(), "192.168.0.1");
    EXPECT_STREQ(pdu.getVarBind(5).getOID().getValue(), "2.999");
    EXPECT_STREQ(pdu.getVarBind(5).getValue()->toString(), "1.3.6.200");
}

TEST(SnmpCodec, ReadsLongLengthForms)
{
    ReqRespPDU pdu = request({"1.1"});
    encode(pdu);
    // The message length in the three-byte long form 83.
    Bytes r = response("02 01 00 02 01 00 02 01 00", "30 06 06 02 2B 06 05 00");
    Bytes long3 = {0x30, 0x83, 0x00, 0x00, r[1]};
    long3.insert(long3.end(), r.begin() + 2, r.end());
    EXPECT_EQ(decode(long3, pdu), 0);
    Bytes indefinite = r;
    indefinite[1] = 0x80;
    EXPECT_EQ(decode(indefinite, pdu), -1);
}

TEST(SnmpCodec, RejectedReplies)
{
    struct Case {
        const char* name;
        Bytes reply;
        int oids;
        int errorStatus;
        int errorIndex;
    };
    const std::string ok = "02 01 00 02 01 00 02 01 00";
    const std::string bind = "30 07 06 02 2B 06 02 01 05 ";
    const Case cases[] = {
        {"request id in two bytes", response("02 02 00 00 02 01 00 02 01 00", bind), 1, 0, 0},
        {"no such name", response("02 01 00 02 01 02 02 01 01", bind), 1, 2, 1},
        {"one binding for two", response(ok, bind), 2, 0, 0},
        {"two bindings for one", response(ok, bind + bind), 1, 0, 0},
        {"exception tag", response(ok, "30 06 06 02 2B 06 80 00"), 1, 0, 0},
        {"integer of five bytes", response(ok, "30 0A 06 02 2B 06 02 05 00 00 00 00 01"), 1, 0, 0},
        {"null with content", response(ok, "30 07 06 02 2B 06 05 01 00"), 1, 0, 0},
        {"counter of five bytes not zero first", response(ok, "30 0B 06 02 2B 06 41 05 01 00 00 00 00"), 1, 0,
         0},
        {"ip of three bytes", response(ok, "30 09 06 02 2B 06 40 03 01 02 03"), 1, 0, 0},
        {"oid arc beyond 32 bits", response(ok, "30 0A 06 06 2B 90 80 80 80 00 05 00"), 1, 0, 0},
        {"unterminated oid", response(ok, "30 06 06 02 2B 86 05 00"), 1, 0, 0},
    };
    for (const Case& c : cases) {
        ReqRespPDU pdu = c.oids == 1 ? request({"1.1"}) : request({"1.1", "1.2"});
        encode(pdu);
        EXPECT_EQ(decode(c.reply, pdu), -1) << c.name;
        EXPECT_EQ(pdu.getErrorStatus(), c.errorStatus) << c.name;
        EXPECT_EQ(pdu.getErrorIndex(), c.errorIndex) << c.name;
    }
    ReqRespPDU pdu = request({"1.1"});
    Bytes r = response(ok, bind);
    r[2] = 0x03; // version byte
    EXPECT_EQ(decode(hex("30 03 02 01 01"), pdu), -1);
    Bytes truncated = response(ok, bind);
    truncated.pop_back();
    EXPECT_EQ(decode(truncated, pdu), -1);
    EXPECT_EQ(decode(Bytes{}, pdu), -1);
}

TEST(SnmpCodec, FailedBindingGivesWayToTheNext)
{
    ReqRespPDU pdu = request({"1.1"});
    encode(pdu);
    Bytes r = response("02 01 00 02 01 00 02 01 00", "30 06 06 02 2B 06 81 00 30 07 06 02 2B 07 02 01 09");
    ASSERT_EQ(decode(r, pdu), 0);
    EXPECT_STREQ(pdu.getVarBind(0).getOID().getValue(), "1.3.7");
    EXPECT_STREQ(pdu.getVarBind(0).getValue()->toString(), "9");
}

TEST(SnmpCodec, SetReplyMustMatchTheValueTypes)
{
    ReqRespPDU pdu;
    VarBind a{OID("1.3.6")};
    a.setValue(Integer(4));
    pdu.addVarBind(a);
    encode(pdu, SNMP_PDU_SET);
    EXPECT_EQ(decode(response("02 01 00 02 01 00 02 01 00", "30 07 06 02 2B 06 04 01 41"), pdu), -1);
    EXPECT_EQ(decode(response("02 01 00 02 01 00 02 01 00", "30 07 06 02 2B 06 02 01 04"), pdu), 0);
}

namespace {

// A trap-server message carrying a version 1 trap with the given generic type, specific code and the
// bytes of its binding list content.
_MESSAGE trapMessage(int generic, const std::string& specificHex, const std::string& agentHex = "7F 00 00 05",
                     const std::string& bindsHex = "30 07 06 02 2B 06 02 01 01")
{
    Bytes body = hex("06 07 2B 06 01 04 01 81 6C 40 04 " + agentHex + " 02 01");
    body.push_back(static_cast<std::uint8_t>(generic));
    Bytes code = hex(specificHex);
    body.push_back(0x02);
    body.push_back(static_cast<std::uint8_t>(code.size()));
    body.insert(body.end(), code.begin(), code.end());
    Bytes rest = hex("43 02 01 00");
    body.insert(body.end(), rest.begin(), rest.end());
    Bytes binds = hex(bindsHex);
    body.push_back(0x30);
    body.push_back(static_cast<std::uint8_t>(binds.size()));
    body.insert(body.end(), binds.begin(), binds.end());
    Bytes msg = hex("02 01 00 04 06 70 75 62 6C 69 63 A4");
    msg.push_back(static_cast<std::uint8_t>(body.size()));
    msg.insert(msg.end(), body.begin(), body.end());
    Bytes all = {0x30, static_cast<std::uint8_t>(msg.size())};
    all.insert(all.end(), msg.begin(), msg.end());
    _MESSAGE m{};
    m.type = TRAP_MSG_TRAP;
    std::memcpy(m.packet, all.data(), all.size());
    m.packetLength = static_cast<std::int32_t>(all.size());
    return m;
}

} // namespace

TEST(SnmpCodec, TrapCodes)
{
    struct Case {
        const char* name;
        _MESSAGE m;
        int rc;
    };
    const Case cases[] = {
        {"cold start", trapMessage(0, "00"), 0},
        {"link down", trapMessage(2, "00"), 0},
        {"enterprise 16", trapMessage(6, "10"), -1},
        {"enterprise 17", trapMessage(6, "11"), 0},
        {"enterprise 22", trapMessage(6, "16"), 0},
        {"enterprise 23", trapMessage(6, "17"), -1},
        {"generic 7", trapMessage(7, "00"), -1},
        {"generic 9", trapMessage(9, "00"), -1},
        {"specific of five bytes", trapMessage(0, "00 00 00 00 01"), -1},
        {"binding not a sequence", trapMessage(0, "00", "7F 00 00 05", "31 07 06 02 2B 06 02 01 01"), -1},
        {"binding with bad tag", trapMessage(0, "00", "7F 00 00 05", "30 07 06 02 2B 06 A2 01 01"), -1},
        {"no bindings", trapMessage(0, "00", "7F 00 00 05", ""), 0},
    };
    for (const Case& c : cases) {
        TrapPDU t;
        EXPECT_EQ(Codec::decodeTrapPacket(&c.m, t), c.rc) << c.name;
    }
    TrapPDU t;
    _MESSAGE m = trapMessage(6, "11");
    ASSERT_EQ(Codec::decodeTrapPacket(&m, t), 0);
    EXPECT_EQ(t.isValid(), 0);
    EXPECT_STREQ(t.getEnterprise().getValue(), "1.3.6.1.4.1.236");
    EXPECT_STREQ(t.getSourceAddress()->getValue(), "127.0.0.5");
    EXPECT_EQ(t.getTrapType(), 6);
    EXPECT_EQ(t.getTrapCode(), 17);
    EXPECT_EQ(t.getTrapTime().getValue(), 256u);
    ASSERT_EQ(t.getVarBindCount(), 1);
    EXPECT_STREQ(t.getVarBindList()[0].getValue()->toString(), "1");
    m.packetLength = 2000;
    EXPECT_NE(Codec::decodeTrapPacket(&m, t), 0);
    EXPECT_NE(Codec::decodeTrapPacket(nullptr, t), 0);
}

TEST(SnmpCodec, TrapSourceFromTheMessageWhenAgentIsZero)
{
    struct Case {
        std::uint8_t type;
        const char* text;
        int rc;
        EnumAddressType kind;
    } cases[] = {{TRAP_SOURCE_IPV4, "10.1.2.3", 0, SNMP_AT_IPADDRESS},
                 {TRAP_SOURCE_PHYSICAL, "00AA11BB22CC", 0, SNMP_AT_PHYSADDRESS},
                 {TRAP_SOURCE_IPX, "0000000100AA11BB22CC", 0, SNMP_AT_IPXADDRESS},
                 {TRAP_SOURCE_IPV4, "10.1.2.300", -1, SNMP_AT_IPADDRESS},
                 {3, "10.1.2.3", -1, SNMP_AT_IPADDRESS}};
    for (const Case& c : cases) {
        _MESSAGE m = trapMessage(1, "00", "00 00 00 00");
        m.sourceType = c.type;
        std::memset(m.sourceText, 'Z', sizeof m.sourceText);
        std::memcpy(m.sourceText, c.text, std::strlen(c.text) + 1);
        TrapPDU t;
        EXPECT_EQ(Codec::decodeTrapPacket(&m, t), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(t.getSourceAddress()->getAddressType(), c.kind);
            EXPECT_STREQ(t.getSourceAddress()->getValue(), c.text);
        }
    }
    // A source text that fills its field without an end is read no further than the field.
    _MESSAGE m = trapMessage(1, "00", "00 00 00 00");
    m.sourceType = TRAP_SOURCE_IPV4;
    std::memset(m.sourceText, '1', sizeof m.sourceText);
    TrapPDU t;
    EXPECT_EQ(Codec::decodeTrapPacket(&m, t), -1);
}
