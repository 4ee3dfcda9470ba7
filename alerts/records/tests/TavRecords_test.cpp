#include "tavrecords/TavRecords.h"

#include "common/TavTaskManager.h"
#include "tickwell/TickwellIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A little-endian number.
Bytes u32(std::uint32_t v)
{
    return {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
            static_cast<BYTE>(v >> 24)};
}

// A GUID in its binary layout.
Bytes guid(const GUID& g)
{
    Bytes b = u32(g.Data1);
    b.push_back(static_cast<BYTE>(g.Data2));
    b.push_back(static_cast<BYTE>(g.Data2 >> 8));
    b.push_back(static_cast<BYTE>(g.Data3));
    b.push_back(static_cast<BYTE>(g.Data3 >> 8));
    b.insert(b.end(), g.Data4, g.Data4 + 8);
    return b;
}

// UTF-16LE units of a text, no zero.
Bytes wide(const std::u16string& s)
{
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<BYTE>(c));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
    return b;
}

Bytes narrow(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A record of `size` zeros with the fields laid in.
Bytes expected(std::size_t size, const std::vector<std::pair<std::size_t, Bytes>>& fields)
{
    Bytes r(size, 0);
    for (const auto& [offset, bytes] : fields)
        std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<std::ptrdiff_t>(offset));
    return r;
}

Bytes header(std::uint32_t type, std::uint32_t flags = 0)
{
    Bytes b = u32(0x10000);
    for (const Bytes& f : {u32(type), u32(flags)})
        b.insert(b.end(), f.begin(), f.end());
    return b;
}

using Writer = std::function<bool(BYTE*, ULONG*)>;

// The USB print record of port USB001 and mask 7 with the model name stored.
Bytes usbRecord(const std::u16string& model)
{
    return expected(1844, {{0, header(0x20001)},
                           {12, u32(5000)},
                           {40, wide(model)},
                           {552, wide(u"USB001")},
                           {1064, u32(0x22003C)},
                           {1068, u32(3)},
                           {1072, {2, 0, 0}},
                           {1328, u32(8)},
                           {1588, {7}}});
}

} // namespace

TEST(TavRecords, EachRecordByteExactAndOneByteShortFails)
{
    const ULONG one = 41;
    struct Case {
        const char* name;
        Writer write;
        Bytes record;
    } cases[] = {
        {"usb",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillUSBPrintMonitor(b, n, L"  QL 1100   ", L"USB001", 7);
         },
         usbRecord(u"QL 1100")},
        {"usb: only blanks are trimmed, tabs stay",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillUSBPrintMonitor(b, n, L" \tQL 1100\t ", L"USB001", 7);
         },
         usbRecord(u"\tQL 1100\t")},
        {"snmp", [](BYTE* b, ULONG* n) { return TavRecords::FillSNMPAgentMonitor(b, n, "10.1.2.3", "", 5); },
         expected(980, {{0, header(0x30000)},
                        {12, u32(5000)},
                        {16, narrow("10.1.2.3")},
                        {60, narrow("public")},
                        {196, u32(10)},
                        {208, narrow("1.3.6.1.4.1.236.11.5.1.1.9.15.0")},
                        {464, u32(0x40008)},
                        {724, {5}}})},
        {"snmp community",
         [](BYTE* b, ULONG* n) { return TavRecords::FillSNMPAgentMonitor(b, n, "printer.lan", "s3cret", 1); },
         expected(980, {{0, header(0x30000)},
                        {12, u32(5000)},
                        {16, narrow("printer.lan")},
                        {60, narrow("s3cret")},
                        {196, u32(10)},
                        {208, narrow("1.3.6.1.4.1.236.11.5.1.1.9.15.0")},
                        {464, u32(0x40008)},
                        {724, {1}}})},
        {"spooler",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillSpoolerMonitor(b, n, 0x7, L"Office", L"QL", L"USB002");
         },
         expected(1552, {{0, header(0x10000)},
                         {12, u32(7)},
                         {16, wide(u"Office")},
                         {528, wide(u"QL")},
                         {1040, wide(u"USB002")}})},
        {"merge", [&](BYTE* b, ULONG* n) { return TavRecords::FillMergeMonitor(b, n, 1800000, 1, &one); },
         expected(1044, {{0, header(0x60000)}, {12, u32(1800000)}, {16, u32(1)}, {20, u32(41)}})},
        {"merge empty",
         [](BYTE* b, ULONG* n) { return TavRecords::FillMergeMonitor(b, n, 60000, 0, nullptr); },
         expected(1044, {{0, header(0x60000)}, {12, u32(60000)}})},
        {"custom", [](BYTE* b, ULONG* n) { return TavRecords::FillCustomMonitor(b, n, 0xFF0004, 60000); },
         expected(32, {{0, header(0xFF0004)}, {12, guid(CLSID_TimerMonitor)}, {28, u32(60000)}})},
        {"tray",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillTrayMonitor(b, n, 0x50000, 3, 1, L"/opt/icon.png", L"Tip",
                                                L"Software\\Menu");
         },
         expected(1332, {{0, header(0x50000, 8)},
                         {12, u32(3)},
                         {16, u32(1)},
                         {20, wide(u"/opt/icon.png")},
                         {548, wide(u"Tip")},
                         {804, wide(u"Software\\Menu")}})},
        {"action", [](BYTE* b, ULONG* n) { return TavRecords::FillInvokeAction(b, n); },
         expected(44, {{0, header(0x10000)}, {12, guid(GUID_WEX_PRODUCT)}, {28, guid(CLSID_QVRAlert)}})},
        {"merge action", [](BYTE* b, ULONG* n) { return TavRecords::FillMergeAction(b, n); },
         expected(28, {{0, header(0)}, {12, guid(GUID_WEX_PRODUCT)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer(4096, 0xEE);
        ULONG size = 4096;
        ASSERT_TRUE(c.write(buffer.data(), &size));
        ASSERT_EQ(size, c.record.size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), c.record);
        EXPECT_EQ(buffer[size], 0xEE) << "nothing past the record";

        Bytes shortBuffer(c.record.size(), 0xEE);
        ULONG shortSize = static_cast<ULONG>(c.record.size()) - 1;
        EXPECT_FALSE(c.write(shortBuffer.data(), &shortSize));
        EXPECT_EQ(shortSize, c.record.size() - 1);
        EXPECT_EQ(shortBuffer, Bytes(c.record.size(), 0xEE));
        ULONG exact = static_cast<ULONG>(c.record.size());
        EXPECT_FALSE(c.write(nullptr, &exact));
    }
}

TEST(TavRecords, TextsThatNameWhatIsWatchedAreNeverCut)
{
    Bytes buffer(4096);
    struct Case {
        const char* name;
        Writer write;
        bool ok;
    } cases[] = {
        {"address of 39",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillSNMPAgentMonitor(b, n, std::string(39, 'a'), "", 1);
         },
         true},
        {"address of 40",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillSNMPAgentMonitor(b, n, std::string(40, 'a'), "", 1);
         },
         false},
        {"community of 128",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillSNMPAgentMonitor(b, n, "h", std::string(128, 'c'), 1);
         },
         false},
        {"port of 255",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillUSBPrintMonitor(b, n, L"m", std::wstring(255, L'p'), 1);
         },
         true},
        {"port of 256",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillUSBPrintMonitor(b, n, L"m", std::wstring(256, L'p'), 1);
         },
         false},
        // A character outside the basic plane takes two units.
        {"model of 128 pairs",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillUSBPrintMonitor(b, n, std::wstring(128, L'\U0001F5A8'), L"USB001", 1);
         },
         false},
        {"merge of 257",
         [](BYTE* b, ULONG* n) {
             std::vector<ULONG> l(257, 1);
             return TavRecords::FillMergeMonitor(b, n, 1, 257, l.data());
         },
         false},
        {"menu key of 264",
         [](BYTE* b, ULONG* n) {
             return TavRecords::FillTrayMonitor(b, n, 0x50001, 1, 0, L"", L"", std::wstring(264, L'k'));
         },
         false},
    };
    for (const Case& c : cases) {
        ULONG size = 4096;
        EXPECT_EQ(c.write(buffer.data(), &size), c.ok) << c.name;
        EXPECT_EQ(size, c.ok ? size : 4096u) << c.name;
    }
    // The tooltip is only shown: it is cut, before a character's second unit.
    ULONG size = 4096;
    ASSERT_TRUE(TavRecords::FillTrayMonitor(buffer.data(), &size, 0x50000, 1, 0, L"",
                                            L"xy" + std::wstring(127, L'\U0001F5A8'), L""));
    EXPECT_EQ(buffer[548], 'x');
    EXPECT_EQ(buffer[548 + 2 * 126], 0) << "126 units: x, y and 62 pairs";
    EXPECT_NE(buffer[548 + 2 * 125], 0);
}

TEST(TavRecords, StatusMaskKeepsTheInformationBitAndReadersRefuseShortRecords)
{
    Bytes usb(4096), snmp(4096), spooler(4096);
    ULONG u = 4096, s = 4096, p = 4096;
    ASSERT_TRUE(TavRecords::FillUSBPrintMonitor(usb.data(), &u, L"QL", L"USB001", 5));
    ASSERT_TRUE(TavRecords::FillSNMPAgentMonitor(snmp.data(), &s, "10.0.0.9", "", 4));
    ASSERT_TRUE(TavRecords::FillSpoolerMonitor(spooler.data(), &p, 1, L"Office", L"QL", L"USB002"));
    EXPECT_TRUE(TavRecords::SetStatusMask(usb.data(), u, 7 | 8));
    EXPECT_EQ(usb[1588], 7) << "bit 0 stays set, bit 3 is not taken";
    EXPECT_TRUE(TavRecords::SetStatusMask(snmp.data(), s, 3));
    EXPECT_EQ(snmp[724], 2) << "bit 0 stays clear";
    EXPECT_FALSE(TavRecords::SetStatusMask(spooler.data(), p, 7));
    EXPECT_FALSE(TavRecords::SetStatusMask(usb.data(), 1588, 7));
    EXPECT_FALSE(TavRecords::MonitorType(usb.data(), 11));

    ASSERT_TRUE(TavRecords::ReadUSBPrintMonitor(usb.data(), u));
    EXPECT_EQ(TavRecords::ReadUSBPrintMonitor(usb.data(), u)->portName, L"USB001");
    EXPECT_FALSE(TavRecords::ReadUSBPrintMonitor(usb.data(), u - 1));
    EXPECT_EQ(TavRecords::ReadSNMPAgentMonitor(snmp.data(), s)->address, "10.0.0.9");
    EXPECT_FALSE(TavRecords::ReadSNMPAgentMonitor(snmp.data(), s - 1));
    EXPECT_FALSE(TavRecords::ReadSNMPAgentMonitor(usb.data(), u));
    EXPECT_EQ(TavRecords::ReadSpoolerMonitor(spooler.data(), p)->printerName, L"Office");
    EXPECT_FALSE(TavRecords::ReadSpoolerMonitor(spooler.data(), p - 1));
}
