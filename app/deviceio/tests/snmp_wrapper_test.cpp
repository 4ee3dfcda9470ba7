// The SNMP wrapper's get, get-next and status probe against snmpd: the status shortcut, the local
// address choice, the community and the failure lines.
#include "deviceio/SNMPWrapper.h"
#include "snmp_fixture.h"

#include "UIManager.h"
#include "common/ILogger.h"
#include "devicelist/DeviceList.h"
#include "devicelist/HostIPv4Addresses.h"
#include "plat/registry.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/loopback.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace VeltorFramework::SNMPSDK2;

namespace {

const char* kObjects = R"(
    <firmware>V1_2.34</firmware>
    <status>04 02 00 00 00 00 00 01</status>
    <value oid="1.3.6.1.4.1.236.99.1.0" type="integer" value="5"/>
    <value oid="1.3.6.1.4.1.236.99.2.0" type="integer" value="6"/>)";

// Collects the wrapper's log messages.
class CaptureLogger : public ILogger {
public:
    bool Write(const LogComponent*, int, const std::wstring& text) override { return add(text); }
    bool Log(const LogComponent*, int, const std::wstring& text) override { return add(text); }
    bool FunctionEntry(const LogComponent*, const std::wstring&) override { return true; }
    bool FunctionExit(const LogComponent*, const std::wstring&) override { return true; }
    bool FunctionLog(const LogComponent*, const std::wstring&, const std::wstring& text) override
    {
        return add(text);
    }
    bool add(const std::wstring& text)
    {
        std::lock_guard<std::mutex> l(lock);
        lines.push_back(text);
        return true;
    }
    bool has(const std::wstring& part)
    {
        std::lock_guard<std::mutex> l(lock);
        for (const std::wstring& s : lines)
            if (s.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    std::mutex lock;
    std::vector<std::wstring> lines;
};

SSNMPOid oid(const wchar_t* text)
{
    SSNMPOid o;
    SSNMPOid::FromString(text, o);
    return o;
}

std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

struct Wrapper : ::testing::Test {
    CaptureLogger logger;
    ILogger* previous = nullptr;

    void SetUp() override
    {
        previous = g_pLogger;
        g_pLogger = &logger;
        DeviceList::CreateInstance()->Clear();
        UIManager::Instance()->ClearSelectedDevice();
    }
    void TearDown() override
    {
        g_pLogger = previous;
        SetHostIPv4AddressesTestHook(nullptr);
        DeviceList::CreateInstance()->Clear();
        UIManager::Instance()->ClearSelectedDevice();
    }
    // Makes the address the selected device, in the device list and the UI manager (with a
    // time-out in ms).
    static void select(const std::wstring& ip, std::uint32_t timeoutMs = 1000)
    {
        PrinterInfo p;
        p.uniqueid = 1;
        p.ipaddress = ip;
        DeviceList::CreateInstance()->AddEntry(p, true);
        DeviceList::CreateInstance()->AssignSelectedPrinter(p);
        DeviceData d;
        d.uniqueid = 1;
        d.ipaddress = ip;
        d.devicecaps.timeoutms = timeoutMs;
        UIManager::Instance()->SetSelectedDevice(d);
    }
    static void localAddresses(std::vector<std::wstring> list)
    {
        SetHostIPv4AddressesTestHook([list](std::vector<std::wstring>& out) {
            out = list;
            return S_OK;
        });
    }
    static PrinterInfo selected()
    {
        PrinterInfo p;
        int valid = 0;
        DeviceList::CreateInstance()->GetSelectedPrinter(p, valid);
        return p;
    }
};

} // namespace

TEST_F(Wrapper, StatusReadsOfTheSelectedDeviceWithinASecondSendOneRequest)
{
    qvrtest::ScopedFakeClock clock;
    snmptest::SnmpDevice d(kObjects);
    snmptest::SnmpDevice other(kObjects);
    select(d.ip());
    SNMPWrapper w;
    w.SetDevice(d.ip());

    const int before = d.requests();
    SSNMPValue v;
    ASSERT_EQ(w.GetOID(oid(SNMPWrapper::kStatusOid), v), 1);
    EXPECT_EQ(d.requests(), before + 1);
    EXPECT_EQ(v.toByteRange().length, 8u);
    EXPECT_EQ(selected().statusfetchtick, plat::tickCount());
    EXPECT_EQ(selected().rawstatus[0], 0x04); // the bytes read travel with their time
    std::vector<PrinterInfo> active;
    DeviceList::CreateInstance()->GetActiveDeviceList(active);
    EXPECT_EQ(active[0].statusfetchtick, plat::tickCount());

    clock->advance(500);
    SSNMPValue again;
    ASSERT_EQ(w.GetOID(oid(SNMPWrapper::kStatusOid), again), 1);
    EXPECT_EQ(d.requests(), before + 1); // from the device list
    EXPECT_EQ(again.getType(), SSNMPValue::kBitString);
    ASSERT_EQ(again.toByteRange().length, 8u);
    EXPECT_EQ(again.toByteRange().data[1], 0x02);
    EXPECT_EQ(again.toByteRange().data[7], 0x01);

    clock->advance(501);
    ASSERT_EQ(w.GetOID(oid(SNMPWrapper::kStatusOid), again), 1);
    EXPECT_EQ(d.requests(), before + 2); // 1001 ms later: the device again

    // A device that is not the selected one is always asked.
    SNMPWrapper o;
    o.SetDevice(other.ip());
    const int otherBefore = other.requests();
    ASSERT_EQ(o.GetOID(oid(SNMPWrapper::kStatusOid), v), 1);
    ASSERT_EQ(o.GetOID(oid(SNMPWrapper::kStatusOid), v), 1);
    EXPECT_EQ(other.requests(), otherBefore + 2);
}

TEST_F(Wrapper, OnlyAStatusReadRefreshesTheFetchTime)
{
    qvrtest::ScopedFakeClock clock;
    snmptest::SnmpDevice d(kObjects);
    select(d.ip());
    SNMPWrapper w;
    w.SetDevice(d.ip());
    SSNMPValue v;
    ASSERT_EQ(w.GetOID(oid(SNMPWrapper::kStatusOid), v), 1);
    const std::uint32_t statusTime = selected().statusfetchtick;

    clock->advance(900);
    ASSERT_EQ(w.GetOID(oid(L"1.3.6.1.4.1.236.11.5.1.1.1.2.0"), v), 1);
    EXPECT_EQ(v.toString(), L"V1_2.34");
    EXPECT_EQ(selected().statusfetchtick, statusTime); // another object leaves the time alone

    clock->advance(200);
    const int before = d.requests();
    ASSERT_EQ(w.GetOID(oid(SNMPWrapper::kStatusOid), v), 1);
    EXPECT_EQ(d.requests(), before + 1); // 1100 ms after the status read: asked again
}

TEST_F(Wrapper, FailuresGiveZeroAndTheirLine)
{
    snmptest::SnmpDevice d(kObjects);
    SNMPWrapper w;
    w.SetDevice(d.ip());
    SSNMPValue v = SSNMPValue::FromInt32(77);
    EXPECT_EQ(w.GetOID(oid(L"1.3.6.1.4.1.236.98.0"), v), 0);
    EXPECT_TRUE(logger.has(L"[ERROR] SNMPWrapper::GetOID, response status: 2"));
    EXPECT_EQ(v.toInt32(), 77); // unchanged

    SNMPWrapper named;
    named.SetDevice(L"printer.example");
    EXPECT_EQ(named.GetOID(oid(SNMPWrapper::kStatusOid), v), 0);
    EXPECT_TRUE(logger.has(L"[ERROR] SNMPWrapper::GetOID, cannot convert ip address printer.example"));
    SSNMPPDU r;
    int answers = 0;
    EXPECT_EQ(named.GetNextOID(L"1.3.6.1", r, &answers), 0);
    EXPECT_TRUE(logger.has(L"[ERROR] SNMPWrapper::GetNextOID, cannot convert ip address printer.example"));

    // A device that does not answer at all.
    qvrtest::LoopbackAddress nobody;
    select(wide(nobody.ip()), 200);
    SNMPWrapper gone;
    localAddresses({L"127.0.0.1"});
    gone.SetDevice(wide(nobody.ip()));
    answers = 7;
    EXPECT_EQ(gone.GetNextOID(L"1.3.6.1", r, &answers), 0);
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(logger.has(L"'Device with IP " + wide(nobody.ip()) + L" is DISCONNECTED'."));
}

TEST_F(Wrapper, CommunityComesFromTheRegistryAndIsNeverLogged)
{
    snmptest::SnmpDevice d(kObjects, false, "community=\"s3cretcm\"");
    SNMPWrapper w;
    w.SetDevice(d.ip());
    select(d.ip(), 300);
    SSNMPValue v;
    EXPECT_EQ(w.GetCommunityName(), L"");
    EXPECT_EQ(w.GetOID(oid(L"1.3.6.1.4.1.236.99.1.0"), v), 0); // "public" is not this device's

    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\Calder\\Wexley\\SNMP"), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(L"CLDRWEX", L"s3cretcm"), ERROR_SUCCESS);
    EXPECT_EQ(w.GetCommunityName(), L"s3cretcm");
    ASSERT_EQ(w.GetOID(oid(L"1.3.6.1.4.1.236.99.1.0"), v), 1);
    EXPECT_EQ(v.toInt32(), 5);
    for (const std::wstring& line : logger.lines)
        EXPECT_EQ(line.find(L"s3cretcm"), std::wstring::npos) << std::string(line.begin(), line.end());
}

TEST_F(Wrapper, GetNextTriesEachLocalAddressAndRemembersTheOneThatWorks)
{
    qvrtest::LoopbackAddress silent, good;
    snmptest::SnmpDevice d(kObjects, false, "source=\"" + good.ip() + "\"");
    select(d.ip(), 300);
    // The first address is not this computer's, the second gets no answer, the third does.
    localAddresses({L"203.0.113.9", wide(silent.ip()), wide(good.ip())});
    SNMPWrapper w;
    w.SetDevice(d.ip());
    SSNMPPDU r;
    int answers = 0;
    ASSERT_EQ(w.GetNextOID(L"1.3.6.1.4.1.236.99", r, &answers), 1);
    ASSERT_EQ(r.getVarBindList().size(), 1u);
    EXPECT_EQ(r.getVarBindList()[0].oid.toString(), L"1.3.6.1.4.1.236.99.1.0");
    EXPECT_TRUE(logger.has(L"[ERROR] SNMPWrapper::GetNextOID, cannot open SNMP session" + d.ip()));

    // The next get-next goes through the remembered address at once.
    auto from = [&d](const qvrtest::LoopbackAddress& a) {
        const std::string log = d.dev->snmpAgent()->log(), mark = "[" + a.ip() + "]";
        int n = 0;
        for (std::size_t p = log.find(mark); p != std::string::npos; p = log.find(mark, p + 1))
            ++n;
        return n;
    };
    EXPECT_GE(from(silent), 1);
    const int silentBefore = from(silent), goodBefore = from(good);
    logger.lines.clear();
    ASSERT_EQ(w.GetNextOID(L"1.3.6.1.4.1.236.99.1.0", r, &answers), 1);
    EXPECT_EQ(from(silent), silentBefore);
    EXPECT_EQ(from(good), goodBefore + 1);
    EXPECT_EQ(r.getVarBindList()[0].oid.toString(), L"1.3.6.1.4.1.236.99.2.0");
    EXPECT_FALSE(logger.has(L"cannot open SNMP session"));
    EXPECT_EQ(answers, 0);
}

TEST_F(Wrapper, OneUnusableLocalAddressFallsBackToAnyAddress)
{
    snmptest::SnmpDevice d(kObjects);
    localAddresses({L"203.0.113.9"});
    SNMPWrapper w;
    w.SetDevice(d.ip());
    SSNMPPDU r;
    int answers = 0;
    ASSERT_EQ(w.GetNextOID(L"1.3.6.1.4.1.236.99", r, &answers), 1);
    EXPECT_TRUE(logger.has(L"[ERROR] SNMPWrapper::GetNextOID, cannot open SNMP session" + d.ip()));
    EXPECT_TRUE(
        logger.has(L"[ERROR] SNMPWrapper::GetNextOID, cannot open SNMP session, Local Addr:203.0.113.9"));
}

TEST_F(Wrapper, NoLocalAddressSendsNoGetNextButProbesTheStatus)
{
    snmptest::SnmpDevice d(kObjects);
    localAddresses({});
    SNMPWrapper w;
    w.SetDevice(d.ip());
    SSNMPPDU r;
    int answers = 0;
    const int before = d.requests();
    EXPECT_EQ(w.GetNextOID(L"1.3.6.1.4.1.236.99", r, &answers), 0);
    EXPECT_EQ(answers, 1);               // the device still answers its status object
    EXPECT_EQ(d.requests(), before + 1); // that get is all that was sent
    EXPECT_EQ(w.GetStatusFromDevice(), 1);
}
