// Typed reads and subtree walks of the SNMP wrapper against snmpd, and against devsim's responder for
// the faults snmpd cannot show.
#include "deviceio/SNMPWrapper.h"
#include "snmp_fixture.h"

#include "UIManager.h"
#include "devicelist/HostIPv4Addresses.h"

#include <gtest/gtest.h>

using namespace VeltorFramework::SNMPSDK;
using namespace VeltorFramework::SNMPSDK2;

namespace {

// A column of three rows, then a neighbour column whose number starts alike, then the next column.
const char* kTable = R"(
    <firmware>V1_2.34</firmware>
    <value oid="1.3.6.1.4.1.236.99.1.0" type="integer" value="-5"/>
    <value oid="1.3.6.1.4.1.236.99.6.1" type="string" value="eth0"/>
    <value oid="1.3.6.1.4.1.236.99.6.2" type="hex" value="00 1B 2C 3D 4E 5F"/>
    <value oid="1.3.6.1.4.1.236.99.6.3" type="timeticks" value="258"/>
    <value oid="1.3.6.1.4.1.236.99.60.1" type="string" value="neighbour"/>
    <value oid="1.3.6.1.4.1.236.99.7.1" type="counter" value="9"/>)";

struct Walks : ::testing::Test {
    void SetUp() override
    {
        SetHostIPv4AddressesTestHook([](std::vector<std::wstring>& out) {
            out = {L"127.0.0.1"};
            return S_OK;
        });
    }
    void TearDown() override { SetHostIPv4AddressesTestHook(nullptr); }
    static std::vector<std::wstring> keys(const SSNMPPDU& pdu)
    {
        std::vector<std::wstring> out;
        for (const SSNMPVarBind& b : pdu.getVarBindList())
            out.push_back(b.oid.toString());
        return out;
    }
};

} // namespace

TEST_F(Walks, AColumnEndsAtItsLastRowNotAtANeighbourThatStartsAlike)
{
    snmptest::SnmpDevice d(kTable);
    SNMPWrapper w;
    w.SetDevice(d.ip());
    SSNMPPDU collected;
    int answers = 0;
    ASSERT_EQ(w.Walk(L"1.3.6.1.4.1.236.99.6", collected, &answers, L""), 1);
    EXPECT_EQ(keys(collected),
              (std::vector<std::wstring>{L"1.3.6.1.4.1.236.99.6.1", L"1.3.6.1.4.1.236.99.6.2",
                                         L"1.3.6.1.4.1.236.99.6.3"}));
    EXPECT_EQ(answers, 0);

    // sysUpTime: one binding, then sysContact is outside.
    SSNMPPDU up;
    ASSERT_EQ(w.Walk(L"1.3.6.1.2.1.1.3", up, &answers, L""), 1);
    EXPECT_EQ(keys(up), std::vector<std::wstring>{L"1.3.6.1.2.1.1.3.0"});

    EXPECT_EQ(w.IsInSubtree(L"1.3.6.1.2.1.2.2.1.6", L"1.3.6.1.2.1.2.2.1.6.3", L".6"), 1);
    EXPECT_EQ(w.IsInSubtree(L"1.3.6.1.2.1.2.2.1.6", L"1.3.6.1.2.1.2.2.1.60.1", L".6"), 0);
    EXPECT_EQ(w.IsInSubtree(L"1.3.6.1.2.1.2.2.1.6", L"1.3.6.1.2.1.2.2.1.7.1", L".6"), 0);
    std::wstring prefix;
    EXPECT_EQ(w.MakeSubtreePrefix(L"1.3.6.1.2.1.2.2.1.6", prefix), 1);
    EXPECT_EQ(prefix, L".6");
}

TEST_F(Walks, CollectedValuesTakeTheFormOfTheirType)
{
    snmptest::SnmpDevice d(kTable);
    SNMPWrapper w;
    w.SetDevice(d.ip());
    OidValueMap values;
    int answers = 0;
    ASSERT_EQ(w.WalkAndCollect(L"1.3.6.1.4.1.236.99", values, &answers, L""), 1);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.1.0"].getIntVal(), -5);
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.6.1"].getStrVal(), L"eth0");
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.6.2"].getByteVal(),
              (std::vector<std::uint8_t>{0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F})); // no text form: bytes
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.6.3"].getByteVal(), (std::vector<std::uint8_t>{2, 1, 0, 0}));
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.7.1"].getIntVal(), 9);

    // snmpd's system group: sysObjectID is an identifier and is not stored; sysUpTime is bytes.
    OidValueMap system;
    ASSERT_EQ(w.WalkAndCollect(L"1.3.6.1.2.1.1", system, &answers, L""), 1);
    EXPECT_EQ(system.count(L"1.3.6.1.2.1.1.2.0"), 0u);
    EXPECT_EQ(system[L"1.3.6.1.2.1.1.1.0"].getStrVal(), L"devsim");
    EXPECT_EQ(system[L"1.3.6.1.2.1.1.3.0"].getByteVal().size(), 4u);
}

TEST_F(Walks, TypedReadTakesTheFirstDescriptorInItsKind)
{
    snmptest::SnmpDevice d(kTable);
    SNMPWrapper w;
    w.SetDevice(d.ip());
    struct Case {
        const wchar_t* oid;
        int kind;
        int result;
    } cases[] = {
        {L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", SSNMPOidDesc::kText, 1},
        {L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", SSNMPOidDesc::kBytes, 1},
        {L"1.3.6.1.4.1.236.99.1.0", SSNMPOidDesc::kInteger, 1},
        {L"1.3.6.1.4.1.236.98.0", SSNMPOidDesc::kText, 0},
    };
    for (const Case& c : cases) {
        OidValueMap values;
        EXPECT_EQ(w.GetOIDs({SSNMPOidDesc(c.oid, c.kind), SSNMPOidDesc(L"1.3.6.1.2.1.1.3.0", 0)}, values),
                  c.result)
            << c.kind;
        ASSERT_EQ(values.size(), 1u); // the second descriptor is never read
        const SSNMPOidValue& v = values[c.oid];
        EXPECT_EQ(v.getKind(), c.kind);
        EXPECT_EQ(v.hasValue(), c.result == 1);
    }
    OidValueMap values;
    w.GetOIDs({SSNMPOidDesc(L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", SSNMPOidDesc::kBytes)}, values);
    EXPECT_EQ(values.begin()->second.getByteVal(),
              (std::vector<std::uint8_t>{'V', '1', '_', '2', '.', '3', '4'}));
    w.GetOIDs({SSNMPOidDesc(L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", SSNMPOidDesc::kText)}, values);
    EXPECT_EQ(values.begin()->second.getStrVal(), L"V1_2.34");
    EXPECT_EQ(w.GetOIDs({}, values), 0);
}

TEST_F(Walks, OnlyTheEndOfTheSubtreeEndsAWalkWell)
{
    // The middle row of a column as each case serves it; the device answers its status object.
    struct Case {
        const char* name;
        const char* middle;
        bool loop;
        int result;
        std::vector<std::wstring> collected;
        int answers; // the device-answers flag after the walk
    };
    const std::wstring r1 = L"1.3.6.1.4.1.236.99.6.1", r2 = L"1.3.6.1.4.1.236.99.6.2",
                       r3 = L"1.3.6.1.4.1.236.99.6.3";
    const Case cases[] = {
        {"whole column", R"(type="string" value="b")", false, 1, {r1, r2, r3}, 0},
        {"empty string", R"(type="string" value="")", false, 1, {r1, r2, r3}, 0},
        {"octet string longer than the codec takes",
         R"(type="string" value="b" size="1100")",
         false,
         0,
         {r1},
         1},
        {"reply that stops coming", R"(type="string" value="b" answer="silent")", false, 0, {r1}, 1},
        {"genErr", R"(type="string" value="b" answer="error" error="5")", false, 0, {r1}, 0},
        {"tooBig", R"(type="string" value="b" answer="error" error="1")", false, 0, {r1}, 0},
        {"agent that loops", R"(type="string" value="b")", true, 0, {r1}, 0},
    };
    DeviceData selected;
    selected.uniqueid = 1;
    selected.devicecaps.timeoutms = 200;
    UIManager::Instance()->SetSelectedDevice(selected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snmptest::SnmpDevice d(std::string(R"(<status>04 00 00 00 00 00 00 00</status>
            <value oid="1.3.6.1.4.1.236.99.6.1" type="string" value="a"/>
            <value oid="1.3.6.1.4.1.236.99.6.2" )") +
                                   c.middle + R"(/>
            <value oid="1.3.6.1.4.1.236.99.6.3" type="string" value="c"/>
            <value oid="1.3.6.1.4.1.236.99.7.1" type="counter" value="9"/>)",
                               true);
        if (c.loop)
            d.dev->snmpResponder()->loopBelow("1.3.6.1.4.1.236.99.6.1", "1.3.6.1.4.1.236.99.6.1");
        SNMPWrapper w;
        w.SetDevice(d.ip());
        SSNMPPDU collected;
        int answers = 0;
        EXPECT_EQ(w.Walk(L"1.3.6.1.4.1.236.99.6", collected, &answers, L""), c.result);
        EXPECT_EQ(keys(collected), c.collected);
        EXPECT_EQ(answers, c.answers);
        EXPECT_LE(d.requests(), 8);

        // What the device-data cache and the detail screens see: values only from a walk that ended well.
        OidValueMap values;
        answers = 0;
        EXPECT_EQ(w.WalkAndCollect(L"1.3.6.1.4.1.236.99.6", values, &answers, L""), c.result);
        EXPECT_EQ(values.size(), c.result ? 3u : 0u);
    }
    UIManager::Instance()->ClearSelectedDevice();
}

TEST_F(Walks, TheEndOfTheAgentsObjectsEndsTheWalkButAnErrorAnswerFailsIt)
{
    // The responder's last objects: the step after them is answered with noSuchName, the end of its view.
    snmptest::SnmpDevice d(R"(<value oid="1.3.6.1.4.1.236.99.6.1" type="string" value="a"/>
                              <value oid="1.3.6.1.4.1.236.99.6.2" type="string" value="b"/>)",
                           true);
    SNMPWrapper w;
    w.SetDevice(d.ip());
    SSNMPPDU collected;
    int answers = 0;
    EXPECT_EQ(w.Walk(L"1.3.6.1.4.1.236.99.6", collected, &answers, L""), 1);
    EXPECT_EQ(collected.getVarBindList().size(), 2u);
    OidValueMap values;
    EXPECT_EQ(w.WalkAndCollect(L"1.3.6.1.4.1.236.99.6", values, &answers, L""), 1);
    EXPECT_EQ(values.size(), 2u);

    // noSuchName at the first step: nothing of the subtree, a failed walk.
    SSNMPPDU empty;
    EXPECT_EQ(w.Walk(L"1.3.6.1.4.1.236.99.7", empty, &answers, L""), 0);
    EXPECT_TRUE(empty.getVarBindList().empty());

    // Any other error status ends the walk with 0, also after collected bindings; nothing is stored.
    SSNMPPDU partial;
    d.dev->snmpResponder()->failNext(5, 1); // genErr on the second get-next
    EXPECT_EQ(w.Walk(L"1.3.6.1.4.1.236.99.6", partial, &answers, L""), 0);
    EXPECT_EQ(partial.getVarBindList().size(), 1u);
    values.clear();
    d.dev->snmpResponder()->failNext(5, 1);
    EXPECT_EQ(w.WalkAndCollect(L"1.3.6.1.4.1.236.99.6", values, &answers, L""), 0);
    EXPECT_TRUE(values.empty());

    // A first step that gets no answer: 0, and the device-answers flag from the status probe.
    DeviceData selected;
    selected.uniqueid = 1;
    selected.devicecaps.timeoutms = 200;
    UIManager::Instance()->SetSelectedDevice(selected);
    const int sent = d.requests();
    d.dev->snmpResponder()->dropNext(4);
    SSNMPPDU none;
    answers = 0;
    EXPECT_EQ(w.Walk(L"1.3.6.1.4.1.236.99.6", none, &answers, L""), 0);
    EXPECT_TRUE(none.getVarBindList().empty());
    EXPECT_EQ(answers, 0);             // no status object on this device either
    EXPECT_EQ(d.requests() - sent, 4); // two tries of the get-next, two of the status get
    UIManager::Instance()->ClearSelectedDevice();
}
