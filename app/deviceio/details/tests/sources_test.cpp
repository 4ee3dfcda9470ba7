// The network and USB detail sources: commands against simulated devices and the USB tray tables.
#include "details_fixture.h"

#include "details/DetailedInfo_NWCom.h"
#include "details/DetailedInfo_USBCom.h"

#include <gtest/gtest.h>

using namespace QVR::DetailInfo;
using detailstest::NetworkDevice;

namespace {

// name -> text of the results, in map order.
std::vector<std::pair<std::wstring, std::wstring>> texts(const DetailResults& r)
{
    std::vector<std::pair<std::wstring, std::wstring>> out;
    for (const auto& [name, value] : r)
        out.emplace_back(name, value.getStrVal());
    return out;
}

using Texts = std::vector<std::pair<std::wstring, std::wstring>>;

} // namespace

TEST(NetworkSource, MacTonersDateAndOwnReads)
{
    NetworkDevice dev;
    UIManager::Instance()->SetSelectedDevice(dev.record());
    DetailedInfo_NWCom nw;
    nw.SetDeviceInfo(dev.record());
    int silent = 0;

    DetailResults r;
    ASSERT_TRUE(nw.ExecuteCmd(L"NetworkInfo/HWADDR", &r, &silent));
    EXPECT_EQ(texts(r), (Texts{{L"NetworkInfo/HWADDR", L"02-00-00-12-AB-CD"}})); // the first Ethernet entry

    r.clear();
    ASSERT_TRUE(nw.ExecuteCmd(L"TonerInfo/Percentage", &r, &silent));
    EXPECT_EQ(texts(r),
              (Texts{{L"Black", L"100"}, {L"Cyan", L"50"}, {L"Magenta", L"10"}, {L"Yellow", L"0"}}));
    r.clear();
    ASSERT_TRUE(nw.ExecuteCmd(L"TonerInfo/ID", &r, &silent));
    EXPECT_EQ(r[L"Cyan"].getStrVal(), L"TN-5521C");

    std::wstring date;
    ASSERT_TRUE(nw.ReadDeviceSystemDate(date));
    EXPECT_EQ(date, L"2011-3-7 9:5");

    r.clear();
    EXPECT_TRUE(nw.ExecuteCmd(L"NetworkInfo/PrinterName", &r, &silent));
    EXPECT_EQ(r[L"NetworkInfo/PrinterName"].getStrVal(), L"Front Office");
    r.clear();
    EXPECT_TRUE(nw.ExecuteCmd(L"NetworkInfo/PrinterLocation", &r, &silent));
    EXPECT_EQ(r[L"NetworkInfo/PrinterLocation"].getStrVal(), L"Floor 2");
    r.clear();
    EXPECT_TRUE(nw.ExecuteCmd(L"PrinterInfo/Port", &r, &silent));
    EXPECT_EQ(r[L"PrinterInfo/Port"].getStrVal(), L"Not Available") << "a device with no queue's port";
    // A device with its queue's port shows it.
    DeviceData queued = dev.record();
    queued.portname = L"IP_" + queued.ipaddress;
    DetailedInfo_NWCom withPort;
    withPort.SetDeviceInfo(queued);
    r.clear();
    EXPECT_TRUE(withPort.ExecuteCmd(L"PrinterInfo/Port", &r, &silent));
    EXPECT_EQ(r[L"PrinterInfo/Port"].getStrVal(), L"IP_" + queued.ipaddress);
    r.clear();
    EXPECT_FALSE(nw.ExecuteCmd(L"TonerInfo/Pages", &r, &silent));
    EXPECT_EQ(silent, 0);

    // A four-byte address at the Ethernet position is no MAC address.
    dev.set("1.3.6.1.2.1.2.2.1.6.3", "hex", "02 00 00 12");
    r.clear();
    ASSERT_TRUE(nw.GetMacAddress(L"NetworkInfo/HWADDR", r, &silent));
    EXPECT_EQ(r[L"NetworkInfo/HWADDR"].getStrVal(), L"Not Available");
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(NetworkSource, ModelAndMacAreFilledOnceIntoTheDeviceListAndAskedEachTime)
{
    NetworkDevice dev;
    DeviceData rec = dev.record();
    rec.modelname.clear();
    UIManager::Instance()->SetSelectedDevice(rec);
    DetailedInfo_NWCom nw;
    nw.SetDeviceInfo(rec);
    int silent = 0;
    DetailResults r;
    ASSERT_TRUE(nw.ExecuteCmd(L"PrinterInfo/Model", &r, &silent));
    ASSERT_TRUE(nw.ExecuteCmd(L"NetworkInfo/HWADDR", &(r = {}), &silent));
    EXPECT_EQ(UIManager::Instance()->GetEmbeddedRecord().modelname, L"QVR M5521cdn");
    EXPECT_EQ(UIManager::Instance()->GetEmbeddedRecord().macaddress, L"02-00-00-12-AB-CD");
    // The device at the address is asked again (another may answer there); the list keeps its own.
    dev.set("1.3.6.1.2.1.25.3.2.1.3.1", "string", "QVR T100");
    const int before = dev.requests();
    r.clear();
    ASSERT_TRUE(nw.ExecuteCmd(L"PrinterInfo/Model", &r, &silent));
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.begin()->second.getStrVal(), L"QVR T100");
    ASSERT_TRUE(nw.ExecuteCmd(L"NetworkInfo/HWADDR", &(r = {}), &silent));
    EXPECT_GT(dev.requests(), before);
    EXPECT_EQ(UIManager::Instance()->GetEmbeddedRecord().modelname, L"QVR M5521cdn");

    // IPV4ADD of an IPv6 device goes to the table, not to the record.
    rec.isipv6 = 1;
    nw.SetDeviceInfo(rec);
    r.clear();
    EXPECT_TRUE(nw.ExecuteCmd(L"NetworkInfo/IPVADD", &r, &silent));
    EXPECT_FALSE(nw.ExecuteCmd(L"NetworkInfo/IPV4ADD", &(r = {}), &silent));
    UIManager::Instance()->ClearSelectedDevice();
}

TEST(NetworkSource, SilentDeviceSetsTheNoAnswerFlag)
{
    NetworkDevice dev;
    DetailedInfo_NWCom nw;
    nw.SetDeviceInfo(dev.record());
    dev.dev->snmpResponder()->dropNext(1000);
    int silent = 0;
    DetailResults r;
    EXPECT_FALSE(nw.ExecuteCmd(L"PrinterInfo/SerialNum", &r, &silent));
    EXPECT_EQ(silent, 1);
}

TEST(NetworkSource, SystemDateText)
{
    struct Case {
        const wchar_t* in;
        bool ok;
        const wchar_t* out;
    } cases[] = {
        {L"7 219 3 7 9 5 0 0", true, L"2011-3-7 9:5"},
        {L"\"7 219 12 31 23 59\"", true, L"2011-12-31 23:59"},
        {L"0x7 0xDB 3 7 9 5", true, L"2011-3-7 9:5"},
        {L"7 219 3 7", false, L"7 219 3 7"}, // fewer than six numbers: nothing read beyond them
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring t = c.in;
        EXPECT_EQ(DetailedInfo_NWCom::FormatSystemDate(t), c.ok) << plat::toUtf8(c.in);
        EXPECT_EQ(t, c.out) << plat::toUtf8(c.in);
    }
}

TEST(UsbSource, NumberedTrayResultsAndFixedAnswers)
{
    DetailedInfo_USBCom usb;
    DeviceData rec;
    rec.isusb = 1;
    rec.status = 2;
    rec.portname = L"USB001";
    rec.fullmodelname = L"QVR M5521cdn";
    ASSERT_EQ(usb.SetDeviceInfo(rec, false), 1);
    usb.SetTrays({{L"Tray 2", {L"A4", L"Plain"}}, {L"Manual Feeder", {L"Letter", L"Label"}}},
                 {{L"MP Tray", {L"100", L"50"}}, {L"Tray 1", {L"500", L"250"}}, {L"Tray 2", {L"550", L"0"}}});
    DetailResults r;
    ASSERT_TRUE(usb.ExecuteCmd(L"TrayInfo/Name", &r));
    EXPECT_EQ(texts(r), (Texts{{L"TrayInfo/Name1", L"Tray 2"}, {L"TrayInfo/Name2", L"Manual Feeder"}}));
    DetailResults input;
    ASSERT_TRUE(usb.ExecuteCmd(L"PaperInfo/Input", &input));
    EXPECT_EQ(texts(input), texts(r));
    r.clear();
    ASSERT_TRUE(usb.ExecuteCmd(L"TrayInfo/Size", &r));
    EXPECT_EQ(texts(r), (Texts{{L"TrayInfo/Size1", L"A4"}, {L"TrayInfo/Size2", L"Letter"}}));
    r.clear();
    ASSERT_TRUE(usb.ExecuteCmd(L"PaperInfo/Capacity", &r));
    EXPECT_EQ(texts(r),
              (Texts{{L"TrayInfo/Type1", L"500"}, {L"TrayInfo/Type2", L"550"}, {L"TrayInfo/Type3", L"100"}}));
    r.clear();
    ASSERT_TRUE(usb.ExecuteCmd(L"PaperInfo/Level", &r));
    EXPECT_EQ(texts(r),
              (Texts{{L"TrayInfo/Type1", L"250"}, {L"TrayInfo/Type2", L"0"}, {L"TrayInfo/Type3", L"50"}}));

    for (auto [command, answer] :
         {std::pair{L"NetworkInfo/IPVADD", L"Not Available"},
          std::pair{L"NetworkInfo/PrinterName", L"Not Available"}, std::pair{L"PrinterInfo/Port", L"USB001"},
          std::pair{L"PrinterInfo/Model", L"QVR M5521cdn"}}) {
        r.clear();
        ASSERT_TRUE(usb.ExecuteCmd(command, &r)) << plat::toUtf8(command);
        EXPECT_EQ(r[command].getStrVal(), answer) << plat::toUtf8(command);
    }
    r.clear();
    EXPECT_FALSE(usb.ExecuteCmd(L"TrayInfo/Supported", &r));
    EXPECT_TRUE(r.empty());
    std::int32_t supported = 7;
    EXPECT_EQ(usb.Dispatch(L"TrayInfo/Supported", 0, &supported), 1);
    EXPECT_EQ(supported, 0); // the record has no tray capability
    EXPECT_FALSE(usb.ExecuteCmd(L"Unknown/Command", &r));

    // No device to read the status from: no toner levels from stale or zero bytes.
    EXPECT_FALSE(usb.ExecuteCmd(L"TonerInfo/Percentage", &r));
    EXPECT_FALSE(usb.ExecuteCmd(L"PrinterInfo/Status", &r));
    rec.status = 5;
    EXPECT_EQ(usb.SetDeviceInfo(rec, false), 0);
    EXPECT_FALSE(usb.ExecuteCmd(L"PrinterInfo/Port", &r));
}
