// The USB port and the power-save checks against simulated USB devices through the loopback backend.
#include "statusmon/USBControlPort.h"
#include "statusmon/USBPrinterPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/fakeclock.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include "UsbLab.h"

namespace {

// The vendor requests (code, value) the device took.
std::vector<std::pair<int, int>> vendorRequests(devsim::Device& dev)
{
    std::vector<std::pair<int, int>> out;
    for (const devsim::UsbRecord& r : dev.records().usb())
        if (r.kind == devsim::UsbRecord::Kind::Vendor)
            out.emplace_back(static_cast<std::uint8_t>(r.data[0]),
                             (static_cast<std::uint8_t>(r.data[1]) << 8) |
                                 static_cast<std::uint8_t>(r.data[2]));
    return out;
}

// How many requests of the code the device took.
int countOf(devsim::Device& dev, int code)
{
    int n = 0;
    for (auto [c, v] : vendorRequests(dev))
        n += c == code;
    return n;
}

} // namespace

TEST(USBPort, JobTableTraysStatusAndDocument)
{
    qvrtest::ScopedFakeClock clock;
    UsbLab lab;
    const std::string doc(510, 'd');
    std::filesystem::path file = qvrtest::currentHome().tmp() / "sm510.xml";
    {
        std::ofstream(file) << doc;
    }
    devsim::Device& dev = lab.add(R"(deviceid="MFG:Calder;MDL:QL-100;">
        <vendor code="0x02" reply="04 02 00 00 64 32 10 00"/>
        <vendor code="0x03" reply="54 41 47 31 32 33 34 35 00"/>
        <vendor code="0x05" reply="00 00 01 02 08 00 00 01 03 01"/>
        <vendor code="0x0A" value="0x0005" reply="00 64 00 32 00 FA 00 00 01 F4 01 F4 00 FA 00 7D"/>
        <vendor code="0x0A" value="0x0000" reply="0A 00 FF 00 00 00 00 00"/>
        <vendor code="0x0A" value="0x0001" reply="4E 4F 54 53 50 50 52 54"/>
        <chunked code="0x0D" file=")" +
                                      file.string() + R"("/>)",
                                  1, "S1");
    USBPrinterPort port(L"USB001", L"q", L"QL-100");
    ASSERT_EQ(port.CheckResolveControlPort(), 1);
    EXPECT_EQ(port.GetUSBDeviceId(), L"MFG:Calder;MDL:QL-100;");

    ASSERT_EQ(port.GetStatus(), 1);
    EXPECT_EQ(port.GetStatusBytes()[4], 0x64);
    std::wstring tag;
    ASSERT_EQ(port.GetServiceTag(tag), 1);
    EXPECT_EQ(tag, L"TAG1234");

    ASSERT_EQ(port.GetJobTable(), 1);
    EXPECT_EQ(port.GetJobTableEntries()[0].nJobID, 258);
    EXPECT_EQ(port.GetJobTableEntries()[0].byStatus, 8);
    EXPECT_EQ(port.GetJobTableEntries()[1].nJobID, 259);
    EXPECT_EQ(port.GetJobTableEntries()[1].byStatus, 1);

    // Four trays: the first group is tray 1, the second the last tray, then the others in order.
    ASSERT_EQ(port.GetTrayCapacityNLevel(4), 1);
    const auto& t = port.GetTrays();
    EXPECT_EQ(std::make_pair(t[0].capacity, t[0].level), std::make_pair(100, 50));
    EXPECT_EQ(std::make_pair(t[3].capacity, t[3].level), std::make_pair(250, 0));
    EXPECT_EQ(std::make_pair(t[1].capacity, t[1].level), std::make_pair(500, 500));
    EXPECT_EQ(std::make_pair(t[2].capacity, t[2].level), std::make_pair(250, 125));
    EXPECT_EQ(port.GetTrayCapacityNLevel(7), 1) << "a count the table cannot hold changes nothing";

    // Sizes: a 0xFF pair leaves "MP Tray" as it was; "NOTSPPRT" changes nothing.
    port.SetTrayPaperSize(1, L"Old");
    port.SetTrayName(3, L"Kept");
    ASSERT_EQ(port.GetTraySizeNType1To3(), 1);
    ASSERT_EQ(port.GetTraySizeNType4To5(), 1);
    EXPECT_EQ(t[0].paperSize, L"A4");
    EXPECT_EQ(t[0].trayName, L"Tray 1");
    EXPECT_EQ(t[1].paperSize, L"Old");
    EXPECT_EQ(t[2].paperSize, L"Letter");
    EXPECT_EQ(t[2].trayName, L"Tray 2");
    EXPECT_EQ(t[3].trayName, L"Kept");

    // A document of 510 bytes: blocks 1, 2 and 3 are asked for.
    ASSERT_EQ(port.GetXmlFile(), 1);
    std::vector<int> blocks;
    for (auto [code, value] : vendorRequests(dev))
        if (code == 0x0D)
            blocks.push_back(value);
    EXPECT_EQ(blocks, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(std::filesystem::file_size(plat::toUtf8(port.GetXmlFilePath())), 510u);
    EXPECT_EQ(std::filesystem::path(plat::toUtf8(port.GetXmlFilePath())).filename(), "received.xml");
}

TEST(USBPort, HugeAnnouncedDocumentAsksForNoBlock)
{
    UsbLab lab;
    devsim::Device& dev =
        lab.add(R"(deviceid="MDL:QL-100;"><chunked code="0x0D" body="x" length="2147483000"/>)", 1, "S1");
    USBPrinterPort port(L"USB001", L"q", L"QL-100");
    ASSERT_EQ(port.CheckResolveControlPort(), 1);
    EXPECT_EQ(port.GetXmlFile(), 0);
    EXPECT_EQ(vendorRequests(dev), (std::vector<std::pair<int, int>>{{0x0D, 0}}));
}

// The serial number is asked for only when the identification has "EXT" and the capability names
// "AMPV" (or "ALL").
TEST(USBPort, SerialNumberOnlyAfterTheCapability)
{
    UsbLab lab;
    devsim::Device& dev =
        lab.add(R"(deviceid="MDL:QL-100;EXT:1;"><vendor code="0xE0" value="0x0100" reply="4E 4F 4E 45"/>
        <vendor code="0x49" value="1" reply="53 4E 2D 30 30 37 00"/>)",
                1, "S1");
    USBPrinterPort port(L"USB001", L"q", L"QL-100");
    ASSERT_EQ(port.CheckResolveControlPort(), 1);
    std::wstring serial;
    EXPECT_EQ(port.GetSerialNumberAsExtention(serial), 0);
    EXPECT_EQ(countOf(dev, 0x49), 0);
    dev.setUsbVendorReply(0xE0, 0x0100, std::string("AMPV"));
    ASSERT_EQ(port.GetSerialNumberAsExtention(serial), 1);
    EXPECT_EQ(serial, L"SN-007");
}

TEST(USBPort, EmptyIdentificationIsCode10)
{
    qvrtest::ScopedFakeClock clock;
    UsbLab lab;
    lab.add(R"(deviceidhex="00 4D 44 4C">)", 1, "S1");
    USBPrinterPort port(L"USB001", L"q", L"m");
    EXPECT_EQ(port.ResolveControlPort(), kUsbOpenModel);
    EXPECT_EQ(port.CheckResolveControlPort(), 0);
    const std::uint8_t want[8] = {0x0C, 0x00, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(port.GetStatusBytes(), want, 8), 0);
    EXPECT_EQ(USBPrinterPort(L"USB009", L"q", L"m").ResolveControlPort(), kUsbOpenFailed);
}

// USB100 and USB1000 are two ports: the whole name is compared.
TEST(USBPort, PortNamesAreComparedWhole)
{
    UsbLab lab;
    lab.add(R"(deviceid="MDL:Hundred;EXT:1;">)", 100, "H");
    lab.add(R"(deviceid="MDL:Thousand;EXT:1;">)", 1000, "T");
    USBPrinterPort thousand(L"USB1000", L"q", L"m");
    ASSERT_EQ(thousand.ResolveControlPort(), kUsbOpenControl);
    EXPECT_EQ(thousand.GetUSBDeviceId(), L"MDL:Thousand;EXT:1;");
    USBPrinterPort hundred(L"USB100", L"q", L"m");
    ASSERT_EQ(hundred.ResolveControlPort(), kUsbOpenControl);
    EXPECT_EQ(hundred.GetUSBDeviceId(), L"MDL:Hundred;EXT:1;");
    int code = 0;
    EXPECT_NE(GetUSBControlPortName(L"", L"USB1000", code), nullptr);
    EXPECT_EQ(code, kUsbOpenControl);
    EXPECT_EQ(GetUSBControlPortName(L"", L"USB10", code), nullptr);
    EXPECT_EQ(code, kUsbOpenFailed);
}

TEST(PowerSave, UsbSleeperWakesInTheThirdPoll)
{
    qvrtest::ScopedFakeClock clock;
    UsbLab lab;
    devsim::Device& dev = lab.add(R"(deviceid="MDL:QL-100;EXT:1;"><sleep wake-ms="1200"/>)", 1, "S1");
    EXPECT_EQ(isPowerSaveMode_USB(L"", L"USB001"), 1);
    EXPECT_EQ(WakeUpAndWaitOnUSB(L"", L"USB001"), 1);
    EXPECT_EQ(clock->sleeps(), (std::vector<std::uint64_t>{500, 400, 300}));
    EXPECT_EQ(countOf(dev, 0x99), 1);
    EXPECT_EQ(isPowerSaveMode_USB(L"", L"USB001"), 0);
    EXPECT_EQ(WakeUpAndWaitOnUSB(L"", L"USB001"), 70) << "an awake printer is not woken";
}

TEST(PowerSave, UsbSleeperThatDoesNotWakeAndOneWithoutExt)
{
    qvrtest::ScopedFakeClock clock;
    UsbLab lab;
    lab.add(R"(deviceid="MDL:QL-100;EXT:1;"><sleep wake-ms="600000"/>)", 1, "S1");
    devsim::Device& plain = lab.add(R"(deviceid="MDL:QL-100;"><sleep wake-ms="0"/>)", 2, "S2");
    EXPECT_EQ(WakeUpAndWaitOnUSB(L"", L"USB001"), 90);
    std::uint64_t slept = 0;
    for (std::uint64_t s : clock->sleeps())
        slept += s;
    EXPECT_EQ(slept, 5200u);
    EXPECT_EQ(clock->sleeps().size(), 23u);
    // Without "EXT" the device is no control port: no vendor request at all.
    EXPECT_EQ(isPowerSaveMode_USB(L"", L"USB002"), -1);
    EXPECT_EQ(WakeUpAndWaitOnUSB(L"", L"USB002"), -1);
    EXPECT_TRUE(vendorRequests(plain).empty());
}

// Over SNMP: AA AA AA in bytes 1 to 3 is asleep; an agent that answers only the fourth get counts.
TEST(PowerSave, NetworkValueAndTheFourthGet)
{
    qvrtest::LoopbackAddress addr;
    devsim::Options o = devsim::Options::at(addr.ip());
    o.httpPort = o.rawPort = 0;
    o.snmpResponder = true;
    devsim::Device dev(devsim::parseDescription("<device model=\"m\"><snmp/></device>", "."), o);
    dev.start();
    devsim::SnmpValue silent, asleep, three;
    silent.answer = "silent";
    asleep.type = three.type = "hex";
    asleep.value = "00 AA AA AA 00 00 00 00";
    three.value = "00 AA AA";
    dev.snmpResponder()->script(devsim::snmpoid::kStatus, {silent, silent, silent, asleep});
    EXPECT_EQ(isPowerSaveMode_Network(plat::fromUtf8(addr.ip()), L"public"), 1);
    dev.snmpResponder()->script(devsim::snmpoid::kStatus, {three});
    EXPECT_EQ(isPowerSaveMode_Network(plat::fromUtf8(addr.ip()), L"public"), 0)
        << "the missing byte 3 counts as 0";
}
