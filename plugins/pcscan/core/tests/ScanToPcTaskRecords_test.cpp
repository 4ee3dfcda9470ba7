// The task records of the scan-to-PC activation, byte by byte.
#include "pcscan/ScanActivationRecord.h"
#include "pcscan/ScanToPcTaskRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ScanToPcTaskRecords;

namespace {

// A little-endian number of the record.
std::uint32_t u32(const std::vector<BYTE>& r, std::size_t at)
{
    return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | static_cast<std::uint32_t>(r[at + 3]) << 24;
}

// A zero-ended UTF-16LE field, as ASCII.
std::string wide(const std::vector<BYTE>& r, std::size_t at)
{
    std::string s;
    for (std::size_t i = at; r[i] != 0 || r[i + 1] != 0; i += 2)
        s += static_cast<char>(r[i]);
    return s;
}

// A zero-ended narrow field.
std::string narrow(const std::vector<BYTE>& r, std::size_t at)
{
    return std::string(reinterpret_cast<const char*>(r.data() + at));
}

} // namespace

TEST(ScanToPcTaskRecords, StatusEntryAndIdentity)
{
    struct Case {
        const wchar_t* id;
        const wchar_t* expected;
    } cases[] = {
        {L"MFG:X;MDL:Y;STATUS:BUSY;CMD:Z;", L"MFG:X;MDL:Y;CMD:Z;"},
        {L"MFG:X;STATUS:BUSY", L"MFG:X;"},
        {L"MFG:X;MDL:Y;", L"MFG:X;MDL:Y;"},
        {L"STATUS:;", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveStatusEntry(c.id), c.expected) << c.id;
    EXPECT_EQ(UsbIdentity(L"0a1b", L"3456"), 0x0A1B3456u);
    EXPECT_EQ(UsbIdentity(L"0x0A1B", L"3456"), 0x0A1B3456u) << "a leading 0x";
    EXPECT_EQ(UsbIdentity(L"", L""), 0u);
    EXPECT_EQ(UsbIdentity(L"zz", L"1"), 1u) << "a non-digit counts 0";
}

TEST(ScanToPcTaskRecords, UsbMonitorExactly)
{
    ScanActivationRecord record;
    record.usb = true;
    record.portorip = L"USB001";
    record.deviceid = L"MFG:QVR;MDL:T100;STATUS:IDLE;CMD:PCL;";
    std::vector<BYTE> r(4096, 0xEE);
    ULONG size = 1843;
    EXPECT_FALSE(FillUsbMonitor(size, record, 1, r.data())) << "a buffer short of the record";
    EXPECT_FALSE(FillUsbMonitor(size = 4096, record, 1, nullptr));
    size = 4096;
    ASSERT_TRUE(FillUsbMonitor(size, record, 0x0A1B3456, r.data()));
    EXPECT_EQ(size, kUsbMonitorSize);
    r.resize(size);
    EXPECT_EQ(u32(r, 0), 0x10000u);
    EXPECT_EQ(u32(r, 4), 0x20001u);
    EXPECT_EQ(u32(r, 12), 3000u);
    EXPECT_EQ(u32(r, 32), 0x0A1B3456u);
    EXPECT_EQ(wide(r, 40), "MFG:QVR;MDL:T100;CMD:PCL;");
    EXPECT_EQ(wide(r, 552), "USB001");
    EXPECT_EQ(u32(r, 1064), 0x22003Cu);
    EXPECT_EQ(u32(r, 1068), 3u);
    EXPECT_EQ(r[1072], 0x9A);
    EXPECT_EQ(r[1073], 0);
    EXPECT_EQ(u32(r, 1328), 8u);
    EXPECT_EQ(r[1590], 0xFF);
    // Everything else zero.
    std::size_t nonZero = 0;
    for (BYTE b : r)
        nonZero += b != 0;
    EXPECT_EQ(nonZero, 46u);
}

TEST(ScanToPcTaskRecords, SnmpMonitorActionAndAddress)
{
    ScanActivationRecord record;
    record.portorip = L"192.168.0.10";
    std::vector<BYTE> r(4096, 0);
    ULONG size = 4096;
    ASSERT_TRUE(FillSnmpScanMonitor(record, L"17", L"", size, r.data()));
    EXPECT_EQ(size, kSnmpMonitorSize);
    EXPECT_EQ(u32(r, 0), 0x10001u);
    EXPECT_EQ(u32(r, 4), 0x30000u);
    EXPECT_EQ(u32(r, 8), 0x20000u);
    EXPECT_EQ(u32(r, 52), 3000u);
    EXPECT_EQ(narrow(r, 56), "192.168.0.10");
    EXPECT_EQ(narrow(r, 316), "public") << "an empty community";
    EXPECT_EQ(u32(r, 452), 10u);
    EXPECT_EQ(narrow(r, 464), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.17");
    EXPECT_EQ(u32(r, 720), 0x40004u);
    EXPECT_EQ(r[980], 31);
    size = 4096;
    ASSERT_TRUE(FillSnmpScanMonitor(record, L"5", std::wstring(200, L'c'), size, r.data()));
    EXPECT_EQ(narrow(r, 316), std::string(127, 'c')) << "the community cut to its field";
    // A new instance id replaces the whole address.
    ASSERT_TRUE(SetScanRequestAddress(r.data(), size, L"9"));
    EXPECT_EQ(narrow(r, 464), "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2.9");
    EXPECT_EQ(r[980], 31);
    EXPECT_FALSE(SetScanRequestAddress(r.data(), 700, L"9"));

    std::vector<BYTE> a(2048, 0);
    ULONG asize = 2048;
    ASSERT_TRUE(FillInvokeAction(a.data(), asize, L"{23D1814C-09BE-461B-9812-E26BE5B0AE1E}"));
    EXPECT_EQ(asize, kActionSize);
    EXPECT_EQ(u32(a, 0), 0x10000u);
    EXPECT_EQ(u32(a, 4), 0x10000u);
    EXPECT_EQ(u32(a, 12), 0xC4C3EE6Cu);
    EXPECT_EQ(u32(a, 28), 0x23D1814Cu);
    for (const wchar_t* bad : {L"", L"not a guid", L"{00000000-0000-0000-0000-000000000000}"}) {
        asize = 2048;
        EXPECT_FALSE(FillInvokeAction(a.data(), asize, bad)) << bad;
    }
    asize = 43;
    EXPECT_FALSE(FillInvokeAction(a.data(), asize, L"{23D1814C-09BE-461B-9812-E26BE5B0AE1E}"));
}
