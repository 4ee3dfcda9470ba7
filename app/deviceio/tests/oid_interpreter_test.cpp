// The OID table and interpreter: keys of our OID.xml read from snmpd.
#include "deviceio/OIDInterpreter.h"
#include "deviceio/OidTable.h"
#include "snmp_fixture.h"

#include "common/FileUtil.h"
#include "devicelist/HostIPv4Addresses.h"
#include "plat/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace QVR::DeviceIO;

namespace {

const char* kObjects = R"(
    <firmware>V1_2.34</firmware>
    <status>04 02 00 00 00 00 00 01</status>
    <value oid="1.3.6.1.4.1.236.99.1.0" type="integer" value="40"/>
    <value oid="1.3.6.1.4.1.236.99.2.0" type="integer" value="75"/>
    <value oid="1.3.6.1.4.1.236.99.3.0" type="hex" value="51 00 56 00"/>
    <value oid="1.3.6.1.4.1.236.99.6.1" type="integer" value="10"/>
    <value oid="1.3.6.1.4.1.236.99.6.2" type="integer" value="20"/>
    <value oid="1.3.6.1.4.1.236.99.7.1" type="integer" value="30"/>)";

// Puts the fixture OID.xml in the data folder (the table reads it once per process).
void installTable()
{
    std::filesystem::path dir = plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::filesystem::path(QVR_SNMP_FIXTURES) / "OID.xml", dir / "OID.xml",
                               std::filesystem::copy_options::overwrite_existing);
}

struct Interpreter : ::testing::Test {
    void SetUp() override
    {
        installTable();
        SetHostIPv4AddressesTestHook([](std::vector<std::wstring>& out) {
            out = {L"127.0.0.1"};
            return S_OK;
        });
    }
    void TearDown() override { SetHostIPv4AddressesTestHook(nullptr); }
};

} // namespace

TEST_F(Interpreter, KeysReadInTheFormTheTableGives)
{
    snmptest::SnmpDevice d(kObjects);
    OIDInterpreter oid;
    EXPECT_EQ(oid.SetDevice(d.ip()), 1);
    struct Case {
        const wchar_t* key;
        int result;
        const wchar_t* identifier;
        int kind; // 0 text, 1 bytes
    } cases[] = {
        {L"PrinterInfo/Firmware", 1, L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", 0},     // no input: text
        {L"PrinterInfo/FirmwareText", 1, L"1.3.6.1.4.1.236.11.5.1.1.1.2.0", 0}, // another input: text
        {L"PrinterInfo/Name", 1, L"1.3.6.1.4.1.236.99.3.0", 1},                 // WSTRING: bytes
        {L"PrinterInfo/Status", 1, L"1.3.6.1.4.1.236.11.5.1.1.9.15.0", 1},      // BYTE_BUF: bytes
        {L"PaperInfo/Level", 1, L"1.3.6.1.4.1.236.99.2.0", 0},
        {L"TonerInfo/Percentage", 1, L"1.3.6.1.4.1.236.99.2.0", 1}, // the later group's entry wins
        {L"PrinterInfo/Missing", 0, L"1.3.6.1.4.1.236.98.0", 0},    // an entry without value
    };
    for (const Case& c : cases) {
        OidValueMap values;
        int answers = 0;
        EXPECT_EQ(oid.ReadByKey(c.key, values, &answers), c.result) << c.key;
        ASSERT_EQ(values.size(), 1u) << c.key;
        const auto& v = values.begin()->second;
        EXPECT_EQ(values.begin()->first, c.identifier) << c.key;
        EXPECT_EQ(v.getKind(), c.kind) << c.key;
        EXPECT_EQ(v.hasValue(), c.result == 1) << c.key;
    }
    OidValueMap values;
    int answers = 0;
    oid.ReadByKey(L"PrinterInfo/Name", values, &answers);
    EXPECT_EQ(values.begin()->second.getByteVal(), (std::vector<std::uint8_t>{'Q', 0, 'V', 0}));
    oid.ReadByKey(L"PaperInfo/Level", values, &answers);
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.2.0"].getStrVal(), L"75");

    // Keys without a reading leave the map as it was.
    OidValueMap untouched{{L"x", {}}};
    for (const wchar_t* key : {L"PrinterInfo/Model", L"PrinterInfo/Nothing", L"Nothing/Firmware", L""})
        EXPECT_EQ(oid.ReadByKey(key, untouched, &answers), 0) << key;
    EXPECT_EQ(untouched.size(), 1u);
}

TEST_F(Interpreter, GroupKeysAndWalksGiveEveryInstance)
{
    snmptest::SnmpDevice d(kObjects);
    OIDInterpreter oid;
    oid.SetDevice(d.ip());
    OidValueMap values;
    int answers = 0;
    ASSERT_EQ(oid.ReadByKey(L"TonerInfo/Level", values, &answers), 1);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.6.1"].getIntVal(), 10);
    EXPECT_EQ(values[L"1.3.6.1.4.1.236.99.6.2"].getIntVal(), 20);

    OidValueMap up;
    ASSERT_EQ(oid.WalkOid(L"1.3.6.1.2.1.1.3", up, &answers), 1);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up.begin()->first, L"1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(up.begin()->second.getByteVal().size(), 4u);
    EXPECT_EQ(answers, 0);
}

TEST_F(Interpreter, TableIsLoadedOnceAcrossThreadsAndKeptWhenTheFileChanges)
{
    std::vector<std::thread> threads;
    std::vector<OidTable*> seen(8);
    std::vector<std::wstring> oids(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i, &seen, &oids] {
            seen[i] = &OidTable::Instance();
            oids[i] = seen[i]->Lookup(L"TonerInfo/Level")[L"oid"];
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(oids[i], L"1.3.6.1.4.1.236.99.6");
    }

    std::ofstream(plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts" / "OID.xml", std::ios::trunc)
        << "<OIDTable><OIDInfo><TonerInfo><Level type=\"SINGLE\" "
           "oid=\"1.2\"/></TonerInfo></OIDInfo></OIDTable>";
    const OidTable::Attributes level = OidTable::Instance().Lookup(L"TonerInfo/Level");
    EXPECT_EQ(level.at(L"type"), L"GROUP");
    EXPECT_EQ(OidTable::Instance().Lookup(L"PrinterInfo/Status").at(L"input"), L"BYTE_BUF");
    EXPECT_TRUE(OidTable::Instance().Lookup(L"TonerInfo").empty());
}
