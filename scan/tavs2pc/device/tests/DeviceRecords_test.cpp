// Device records in the registry store and the polling-interval change through TavHelper.
#include "DeviceRecords.h"

#include "ProgramFolder.h"

#include <common/TavRecordWriter.h>
#include <launchprobe/control.h>
#include <plat/registry.h>
#include <plat/text.h>
#include <qvrtest/home.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace s2pcdevice;

namespace {

// A USB monitor record with the given id word and device id.
std::vector<BYTE> UsbRecord(std::uint32_t usbId, const std::wstring& deviceId)
{
    std::vector<BYTE> r(1200, 0);
    r[4] = 0x01;
    r[6] = 0x02;
    for (int i = 0; i < 4; ++i)
        r[32 + i] = static_cast<BYTE>(usbId >> (8 * i));
    for (std::size_t i = 0; i < deviceId.size() && i < 255; ++i) {
        r[40 + 2 * i] = static_cast<BYTE>(deviceId[i] & 0xFF);
        r[41 + 2 * i] = static_cast<BYTE>(deviceId[i] >> 8);
    }
    return r;
}

// The string value `name` of the record at `path`.
std::wstring Text(const std::string& path, const wchar_t* name)
{
    plat::RegKey key;
    EXPECT_EQ(key.open(HKEY_CURRENT_USER, plat::fromUtf8(path)), ERROR_SUCCESS);
    DWORD type = 0;
    auto bytes = key.getBinary(name, &type);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_TRUE(bytes);
    std::wstring value = key.getString(name).value_or(L"");
    EXPECT_EQ(bytes->size(), value.size() * sizeof(wchar_t)) << "no terminating zero";
    return value;
}

// The number value `name` of the record at `path`.
DWORD Number(const std::string& path, const wchar_t* name)
{
    plat::RegKey key;
    EXPECT_EQ(key.open(HKEY_CURRENT_USER, plat::fromUtf8(path)), ERROR_SUCCESS);
    return key.getDword(name).value_or(0xDEAD);
}

TEST(DeviceRecords, KeyNames)
{
    EXPECT_EQ(RecordKeyPath(7), "Software\\TavS2PC2\\0007");
    EXPECT_EQ(RecordKeyPath(999), "Software\\TavS2PC2\\0999");
}

TEST(DeviceRecords, UsbRecords)
{
    struct Case {
        std::wstring deviceId;
        std::wstring mfg;
        std::wstring mdl;
    };
    const Case cases[] = {
        {L"MFG:Acme;CMD:PJL;MDL:Model 100;CLS:PRINTER;", L"Acme", L"Model 100"},
        {L"MDL:X1;", L"Veltor", L"X1"},
        {L"CMD:PJL;", L"Veltor", L"CMD:PJL;"},
        {L"MFG:Acme;MDL:X1", L"Acme", L""},
    };
    int number = 7;
    SetRecordNumberSource([&] { return number; });
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(c.deviceId));
        std::vector<BYTE> record = UsbRecord(0x12345678, c.deviceId);
        char path[260] = {};
        ASSERT_EQ(GetTempRegistryUSB(record.data(), record.size(), path, sizeof path), 1);
        EXPECT_STREQ(path, "Software\\TavS2PC2\\0007");
        EXPECT_EQ(Number(path, L"ConnectionType"), 0u);
        EXPECT_EQ(Text(path, L"MFG"), c.mfg);
        EXPECT_EQ(Text(path, L"MDL"), c.mdl);
        EXPECT_EQ(Text(path, L"ProductName"), c.mfg + L" " + c.mdl);
        EXPECT_EQ(Number(path, L"VID"), 4660u);
        EXPECT_EQ(Number(path, L"PID"), 22136u);
    }
    number = 999;
    std::vector<BYTE> network(600, 0);
    network[4] = 0x00;
    network[6] = 0x03;
    const char ip[] = "10.0.0.5";
    std::copy(ip, ip + sizeof ip, network.begin() + 56);
    char path[260] = {};
    ASSERT_EQ(GetTempRegistryNetwork(network.data(), network.size(), "MX 4020", path, sizeof path), 1);
    EXPECT_STREQ(path, "Software\\TavS2PC2\\0999");
    EXPECT_EQ(Number(path, L"ConnectionType"), 1u);
    EXPECT_EQ(Text(path, L"ProductName"), L"MX 4020");
    EXPECT_EQ(Text(path, L"Address"), L"10.0.0.5");
    SetRecordNumberSource(nullptr);
}

TEST(DeviceRecords, ShortRecordTextsEndAtTheRecord)
{
    // A USB record cut inside its device id: the text ends there, with no zero after it.
    std::vector<BYTE> record = UsbRecord(0x00010002, L"MFG:Cut;MDL:Short;");
    record.resize(40 + 2 * 9);
    char path[260] = {};
    ASSERT_EQ(GetTempRegistryUSB(record.data(), record.size(), path, sizeof path), 1);
    EXPECT_EQ(Text(path, L"MFG"), L"Cut");
    EXPECT_EQ(Text(path, L"MDL"), L"MFG:Cut;M");
}

TEST(DeviceRecords, PollingIntervalThroughTavHelper)
{
    const auto folder = qvrtest::currentHome().tmp() / "program";
    s2pc::SetProgramFolder(folder);
    EXPECT_EQ(ChangePollingInterval("10.0.0.5", InterfaceNetwork, 500, true), 0) << "no helper";

    launchprobetest::LaunchLog log;
    launchprobetest::LaunchLog::install(folder / "TavHelper.exe");
    EXPECT_EQ(ChangePollingInterval("10.0.0.5", InterfaceNetwork, 500, true), 1);
    EXPECT_EQ(ChangePollingInterval("USB001", InterfaceUsb, 3000, false), 1);
    auto starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    std::vector<std::vector<std::string>> args;
    for (const auto& s : starts) {
        EXPECT_EQ(s.program, "TavHelper.exe");
        args.push_back(s.args);
    }
    std::sort(args.begin(), args.end());
    EXPECT_EQ(args, (std::vector<std::vector<std::string>>{
                        {"/f", "FAX2PC", "/p", "USB001", "/t", "USB", "/w", "3000"},
                        {"/f", "SCAN2PC", "/p", "10.0.0.5", "/t", "NETWORK", "/w", "500"}}));
    s2pc::SetProgramFolder({});
}

} // namespace
