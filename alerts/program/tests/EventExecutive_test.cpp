// A device-task event: its record's identity by type, the status mask's information bit and the
// level of status byte 0.
#include "alertcore/EventExecutive.h"

#include "FakeTask.h"
#include "tavrecords/TavRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Alert;
using alerttest::FakeTask;

namespace {

// A USB print status record of the model and port, `size` bytes long.
std::vector<BYTE> usbRecord(ULONG size = TavRecords::kUSBPrintSize, std::uint8_t mask = 0x06)
{
    std::vector<BYTE> r(4096, 0);
    ULONG got = 4096;
    EXPECT_TRUE(TavRecords::FillUSBPrintMonitor(r.data(), &got, L"QVR T100", L"USB001", mask));
    r.resize(size);
    return r;
}

// An SNMP agent record of the address.
std::vector<BYTE> snmpRecord(const char* address, std::uint8_t mask)
{
    std::vector<BYTE> r(4096, 0);
    ULONG got = 4096;
    EXPECT_TRUE(TavRecords::FillSNMPAgentMonitor(r.data(), &got, address, "public", mask));
    r.resize(got);
    return r;
}

} // namespace

TEST(AlertEventExecutive, RecordsNameTheirDevices)
{
    FakeTask task;
    task.record = usbRecord();
    task.data[0] = 0x03;
    EventExecutive::Event usb;
    ASSERT_TRUE(usb.Initialize(&task, 7, 0x100));
    EXPECT_EQ(usb.MonitorType(), TAV_MONITOR_TYPE_USB_PRINT);
    DEV_INFO d;
    ASSERT_TRUE(usb.GetDevInfo(d));
    EXPECT_EQ(d.portName, L"USB001");
    EXPECT_EQ(d.printerName, L"QVR T100");
    EXPECT_EQ(d.modelName, L"QVR T100");
    EXPECT_EQ(d.connectionType, 1);
    EXPECT_EQ(d.auxValue, 1);
    EXPECT_EQ(EventExecutive::DeviceKey(d), L"USB001");
    DeviceStatusEntry entry;
    EXPECT_EQ(usb.GetAlertXMLNode(entry), 1);
    EXPECT_EQ(entry.status[0], 0x03);
    EXPECT_EQ(entry.device.portName, L"USB001");

    // 1843 bytes are one short of a USB print record.
    task.record = usbRecord(TavRecords::kUSBPrintSize - 1);
    EventExecutive::Event shortOne;
    ASSERT_TRUE(shortOne.Initialize(&task, 7, 0));
    DEV_INFO untouched;
    untouched.portName = L"kept";
    EXPECT_FALSE(shortOne.GetDevInfo(untouched));
    EXPECT_EQ(untouched.portName, L"kept");

    task.record = snmpRecord("10.0.0.5", 0x07);
    EventExecutive::Event snmp;
    ASSERT_TRUE(snmp.Initialize(&task, 8, 0));
    DEV_INFO n;
    ASSERT_TRUE(snmp.GetDevInfo(n));
    EXPECT_EQ(n.ipAddress, L"10.0.0.5");
    EXPECT_EQ(n.printerName, L"10.0.0.5");
    EXPECT_EQ(n.connectionType, 0);
    EXPECT_EQ(n.auxValue, 2);
    EXPECT_EQ(EventExecutive::DeviceKey(n), L"10.0.0.5");

    // An unreadable record: no type, no success; unreadable data: eight zero bytes.
    task.failMonitor = true;
    EventExecutive::Event none;
    EXPECT_FALSE(none.Initialize(&task, 9, 0));
    EXPECT_EQ(none.MonitorType(), 0u);
    EXPECT_FALSE(none.Success());
    task.failMonitor = false;
    task.failData = true;
    EventExecutive::Event noData;
    ASSERT_TRUE(noData.Initialize(&task, 9, 0));
    ASSERT_NE(noData.DataBytes(), nullptr);
    EXPECT_EQ(noData.DataBytes()[0], 0);
    EXPECT_FALSE(none.Initialize(nullptr, 1, 0));
}

TEST(AlertEventExecutive, TheInformationBitFollowsTheDevicesTrouble)
{
    FakeTask task;
    task.record = usbRecord(TavRecords::kUSBPrintSize, 0x06);
    EventExecutive::Event usb;
    ASSERT_TRUE(usb.Initialize(&task, 1, 0));
    const unsigned char warning[8] = {0x02};
    const unsigned char info[8] = {0x01};
    EXPECT_FALSE(usb.RegisterForInformationStatus(info));
    EXPECT_TRUE(task.written.empty());
    EXPECT_TRUE(usb.RegisterForInformationStatus(warning));
    ASSERT_EQ(task.written.size(), TavRecords::kUSBPrintSize);
    EXPECT_EQ(task.written[TavRecords::kUSBMaskOffset], 0x07);

    task.record = snmpRecord("10.0.0.5", 0x07);
    task.written.clear();
    EventExecutive::Event snmp;
    ASSERT_TRUE(snmp.Initialize(&task, 2, 0));
    int removed = 0;
    EXPECT_FALSE(snmp.UnregisterForInformationStatus(warning, [&removed] { ++removed; }));
    EXPECT_TRUE(snmp.UnregisterForInformationStatus(info, [&removed] { ++removed; }));
    ASSERT_FALSE(task.written.empty());
    EXPECT_EQ(task.written[TavRecords::kSNMPMaskOffset], 0x06);
    EXPECT_EQ(removed, 1);

    // Other records have no mask; an unread event changes nothing.
    std::vector<BYTE> spooler(4096, 0);
    ULONG size = 4096;
    ASSERT_TRUE(TavRecords::FillSpoolerMonitor(spooler.data(), &size, 0x100, L"Office", L"drv", L""));
    spooler.resize(size);
    task.record = spooler;
    EventExecutive::Event sp;
    ASSERT_TRUE(sp.Initialize(&task, 3, 0));
    EXPECT_FALSE(sp.RegisterForInformationStatus(warning));
    DEV_INFO d;
    ASSERT_TRUE(sp.GetDevInfo(d));
    EXPECT_EQ(d.printerName, L"Office");
    EXPECT_EQ(d.auxValue, 0);
    EventExecutive::Event unread;
    EXPECT_FALSE(unread.RegisterForInformationStatus(warning));
    EXPECT_FALSE(unread.UnregisterForInformationStatus(info, {}));
}

TEST(AlertEventExecutive, LevelsOfStatusByteZero)
{
    const std::pair<unsigned char, const wchar_t*> levels[] = {
        {0x01, L"Info"},    {0x03, L"Info"},  {0x02, L"Warning"},
        {0x06, L"Warning"}, {0x04, L"Error"}, {0x00, L"before"},
    };
    for (const auto& [bits, expected] : levels) {
        const unsigned char status[8] = {bits};
        std::wstring level = L"before";
        EventExecutive::LevelOf(status, level);
        EXPECT_EQ(level, expected) << int(bits);
    }
}
