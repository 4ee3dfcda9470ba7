// The SNMP reader of a network device against net-snmp's snmpd (through devsim) and, for what
// snmpd cannot do, devsim's own responder; sysUpTime checked against net-snmp's snmpget.
#include "DeviceIO/NWAlDeviceIO.h"

#include "NetworkDevice_fixture.h"

#include "devsim/snmp_agent.h"
#include "qvrtest/netlab.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Alert::DevIO;

namespace {

using devio_test::NetworkDevice;
using devio_test::sameRecord;

class NWAlDeviceIOTest : public NetworkDevice {};

// The tick count snmpget reads of sysUpTime.0; -1 when it cannot.
long long snmpgetUpTime(const std::string& ip, const std::string& community)
{
    const std::filesystem::path out = qvrtest::currentHome().tmp() / "snmpget.out";
    std::string error;
    if (!qvrtest::runCommand({"/bin/sh", "-c",
                              "/usr/bin/snmpget -v1 -r0 -t2 -Ovt -c " + community + " " + ip +
                                  " 1.3.6.1.2.1.1.3.0 > " + out.string()},
                             &error))
        return -1;
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    return text.empty() ? -1 : std::atoll(text.c_str());
}

} // namespace

TEST(NWAlDeviceIO, RecordBeforeAndAfterInitialize)
{
    NWAlDeviceIO io;
    DEV_INFO got;
    got.modelName = L"kept?";
    EXPECT_EQ(io.GetDevInfo(got), 0);
    EXPECT_TRUE(sameRecord(got, DEV_INFO{}));
    EXPECT_EQ(got.auxValue, -1);
    EXPECT_TRUE(got.modelName.empty());
}

TEST_F(NWAlDeviceIOTest, ValuesFromSnmpd)
{
    start(
        "<status>04 00 1B A0 32 00 00 FF</status>"
        "<value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" value=\"MFG:Calder;MDL:QVR T100;\"/>"
        "<value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.2.0\" type=\"integer\" value=\"7\"/>"
        "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"Calder QVR T100 Series\"/>"
        "<value oid=\"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9.1\" type=\"string\" "
        "value=\"&quot;t100.gif&quot;\"/>");
    NWAlDeviceIO io;
    const DEV_INFO info = record();
    EXPECT_EQ(io.Initialize(info), 0);
    DEV_INFO back;
    EXPECT_EQ(io.GetDevInfo(back), 0);
    EXPECT_TRUE(sameRecord(back, info));

    OID_VAL v;
    ASSERT_EQ(io.GetOIDVal(NWAlDeviceIO::kStatusOid, v), 0);
    EXPECT_EQ(v.value, L"04001BA0320000FF");
    EXPECT_EQ(v.bytes, nullptr);
    ASSERT_EQ(io.GetOIDVal(L"1.3.6.1.4.1.236.11.5.1.1.1.26.0", v), 0);
    EXPECT_EQ(v.value, L"MFG:Calder;MDL:QVR T100;");
    // An integer answer is no text.
    v.value = L"unchanged";
    EXPECT_EQ(io.GetOIDVal(L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", v), kDevIOFailed);
    EXPECT_EQ(v.value, L"unchanged");
    // Nothing there: the agent's error.
    EXPECT_EQ(io.GetOIDVal(L"1.3.6.1.4.1.236.11.5.1.1.1.99.0", v), kDevIOFailed);

    // GetNext reaches the first device's description and the picture's name, quotes and all.
    ASSERT_EQ(io.GetNext(L"1.3.6.1.2.1.25.3.2.1.3", v), 0);
    EXPECT_EQ(v.value, L"Calder QVR T100 Series");
    ASSERT_EQ(io.GetNext(L"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9", v), 0);
    EXPECT_EQ(v.value, L"\"t100.gif\"");

    // The up time in hundredths of a second, as snmpget reads it.
    const long long before = snmpgetUpTime(address.ip(), community);
    ASSERT_EQ(io.GetNext(L"1.3.6.1.2.1.1.3", v), 0);
    const long long after = snmpgetUpTime(address.ip(), community);
    ASSERT_GE(before, 0);
    const long long ticks = std::wcstoll(v.value.c_str(), nullptr, 10);
    EXPECT_EQ(std::to_wstring(ticks), v.value);
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, after);

    // Another community is not answered.
    DEV_INFO wrong = info;
    wrong.readCommunity = L"other";
    io.Initialize(wrong);
    EXPECT_EQ(io.GetOIDVal(NWAlDeviceIO::kStatusOid, v), kDevIOFailed);

    // Copies ask the same device.
    io.Initialize(info);
    NWAlDeviceIO copy(io);
    NWAlDeviceIO assigned;
    assigned = copy;
    for (NWAlDeviceIO* each : {&copy, &assigned}) {
        OID_VAL d;
        ASSERT_EQ(each->GetOIDVal(L"1.3.6.1.4.1.236.11.5.1.1.1.26.0", d), 0);
        EXPECT_EQ(d.value, L"MFG:Calder;MDL:QVR T100;");
        DEV_INFO r;
        each->GetDevInfo(r);
        EXPECT_TRUE(sameRecord(r, info));
    }
}

TEST_F(NWAlDeviceIOTest, EmptyStatusIsNoValue)
{
    start("<status></status>");
    NWAlDeviceIO io;
    io.Initialize(record());
    OID_VAL v;
    v.value = L"unchanged";
    EXPECT_EQ(io.GetOIDVal(NWAlDeviceIO::kStatusOid, v), E_FAIL);
    EXPECT_EQ(v.value, L"unchanged");
}

TEST_F(NWAlDeviceIOTest, SilentAgentFailsAfterOneTry)
{
    start("<status>04 00 00 00 00 00 00 00</status>", {}, true);
    device->snmpResponder()->dropNext(100);
    NWAlDeviceIO io;
    io.Initialize(record());
    OID_VAL v;
    EXPECT_EQ(io.GetOIDVal(NWAlDeviceIO::kStatusOid, v), kDevIOFailed);
    EXPECT_EQ(io.GetNext(L"1.3.6.1.2.1.1.3", v), kDevIOFailed);
    // One try each: the SNMP layer sends a request once on each socket it has, one per address of
    // this computer; the loopback address's is always among them.
    EXPECT_EQ(device->snmpResponder()->requestsFrom("127.0.0.1"), 2);
}
