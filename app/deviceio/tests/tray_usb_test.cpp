// The USB tray reads against the simulated device: paper and media codes, the "not supported"
// replies and the capacities.
#include "usb_fixture.h"

#include "deviceio/CAutoConfig.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"

namespace {

using devsim::fromHex;
using QVR::DeviceIO::CAutoConfig;
using QVR::DeviceIO::PaperSizeTable;
using QVR::DeviceIO::QVRDevice;
using QVR::DeviceIO::QVRUSBDevInfo;
using QVR::DeviceIO::TrayCapacityMap;
using QVR::DeviceIO::TrayMediaMap;

// A description whose tray request of `value` answers `reply` (hex).
devsim::Description withTrays(std::initializer_list<std::pair<std::uint16_t, std::string>> replies)
{
    auto d = usbtest::description();
    for (auto& [value, hex] : replies)
        d.usb.vendor[(0x0Au << 16) | value] = fromHex(hex);
    return d;
}

std::string hexOf(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

TEST(AutoConfig, BuiltInNames)
{
    auto& a = CAutoConfig::CreateInstance();
    EXPECT_EQ(&a, &CAutoConfig::CreateInstance());
    struct {
        std::uint16_t code;
        const wchar_t* paper;
        const wchar_t* media;
    } cases[] = {{0, L"Letter", L"Plain"},
                 {10, L"A4", L"Bond"},
                 {41, L"Postcard 4x6", L"Thick Envelope"},
                 {42, L"Not Available", L"Extra Heavy weight 1"},
                 {31, L"B5 Env.", L"Thicker"},
                 {47, L"Not Available", L"Thicker"},
                 {49, L"Not Available", L"Extra Heavy weight 2"},
                 {50, L"Not Available", L"Not Available"},
                 {128, L"Not Available", L"Not Available"},
                 {255, L"Not Installed", L"Not Available"}};
    for (auto& c : cases) {
        EXPECT_EQ(a.GetPaperSizeName(c.code), c.paper) << c.code;
        EXPECT_EQ(a.GetMediaTypeName(c.code), c.media) << c.code;
    }
}

TEST(UsbTrays, FirstTraysDecoded)
{
    PaperSizeTable doc = {{L"", L"A4 (device)", L"", L"10", L"", L""},
                          {L"", L"NOT INSTALLED", L"", L"7", L"", L""}};
    struct Case {
        const char* name;
        std::string reply;
        bool withDocument;
        bool supported;
        TrayMediaMap trays;
    } cases[] = {
        {"codes",
         "00 0A FF 00 80 3C",
         false,
         true,
         {{L"Tray 1", {L"Letter", L"Bond"}}, {L"Tray 2", {L"Not Available", L"Not Available"}}}},
        {"document names sizes only",
         "0A 0A 07 00 0B 00",
         true,
         true,
         {{L"Tray 1", {L"A4 (device)", L"Bond"}}, {L"Tray 2", {L"A5", L"Plain"}}}},
        {"not supported", hexOf("NOTSPPRT"), false, false, {}},
        {"seven bytes only is tray data",
         hexOf("NOTSPPRX"),
         false,
         true,
         {{L"MP Tray", {L"Not Available", L"Not Available"}},
          {L"Tray 1", {L"Not Available", L"Not Available"}},
          {L"Tray 2", {L"Not Available", L"Not Available"}}}},
    };
    for (auto& c : cases) {
        usbtest::SimulatedUsb sim(withTrays({{0, c.reply}}));
        QVRUSBDevInfo info(usbtest::kVendor, usbtest::kProduct, L"QVR T100");
        if (c.withDocument)
            info.SetPaperSizeTable(doc);
        sim.clear();
        TrayMediaMap trays;
        bool supported = false;
        EXPECT_TRUE(info.BuildTrayTable(trays, supported)) << c.name;
        EXPECT_EQ(supported, c.supported) << c.name;
        EXPECT_EQ(trays, c.trays) << c.name;
        EXPECT_EQ(sim.vendorRequests(), std::vector<std::string>{fromHex("0A 00 00")}) << c.name;
    }
}

TEST(UsbTrays, LaterTraysAndNotSupported)
{
    usbtest::SimulatedUsb sim(withTrays({{1, hexOf("NOTSPPR")}, {6, "09 1E 14 05"}}));
    QVRUSBDevInfo info(usbtest::kVendor, usbtest::kProduct, L"QVR T100");
    TrayMediaMap trays = {{L"Tray 3", {L"A4", L"Plain"}}};
    EXPECT_TRUE(info.ReadTray34Info(trays));
    EXPECT_EQ(trays, (TrayMediaMap{{L"Tray 3", {L"A4", L"Plain"}}}));
    EXPECT_TRUE(info.ReadTray5Info(trays));
    EXPECT_TRUE(info.ReadManualFeederInfo(trays));
    EXPECT_EQ(trays, (TrayMediaMap{{L"Manual Feeder", {L"Custom", L"Postcard"}},
                                   {L"Tray 3", {L"A4", L"Plain"}},
                                   {L"Tray 5", {L"A3", L"Cardstock"}}}));
}

TEST(UsbTrays, NotInstalledKeepsEarlierEntry)
{
    PaperSizeTable doc = {{L"", L"Not installed", L"", L"11", L"", L""}};
    usbtest::SimulatedUsb sim(withTrays({{0, "FF 00 0B 00 FF 00"}}));
    QVRUSBDevInfo info(usbtest::kVendor, usbtest::kProduct, L"QVR T100");
    TrayMediaMap trays = {{L"Tray 1", {L"A4", L"Plain"}}};
    bool supported = false;
    EXPECT_TRUE(info.BuildTrayTable(trays, supported));
    EXPECT_EQ(trays, (TrayMediaMap{{L"MP Tray", {L"A5", L"Plain"}}, {L"Tray 1", {L"A4", L"Plain"}}}));
    info.SetPaperSizeTable(doc);
    EXPECT_TRUE(info.BuildTrayTable(trays, supported));
    EXPECT_EQ(trays, (TrayMediaMap{{L"MP Tray", {L"A5", L"Plain"}}, {L"Tray 1", {L"A4", L"Plain"}}}));
}

TEST(UsbTrays, Capacities)
{
    // Tray 1 300/150, MP Tray unknown, Tray 2 capacity 0, Tray 3 250/0.
    const std::string reply = "01 2C 00 96  FF FF FF FF  00 00 00 10  00 FA 00 00  00 00 00 00  00 00 00 00";
    usbtest::SimulatedUsb sim(withTrays({{5, reply}}));
    QVRUSBDevInfo info(usbtest::kVendor, usbtest::kProduct, L"QVR T100");
    TrayCapacityMap caps = {{L"Tray 1", {}},
                            {L"Tray 2", {}},
                            {L"Tray 3", {}},
                            {L"MP Tray", {}},
                            {L"Manual Feeder", {L"x", L"y"}}};
    EXPECT_TRUE(info.ReadTrayCapacities(caps));
    EXPECT_EQ(caps, (TrayCapacityMap{{L"MP Tray", {L"Not Available", L"Not Available"}},
                                     {L"Manual Feeder", {L"x", L"y"}},
                                     {L"Tray 1", {L"300", L"150"}},
                                     {L"Tray 3", {L"250", L"0"}}}));
}

TEST(UsbTrays, FailuresLeaveMaps)
{
    // Value 5 answers "NOTSPPR"; no other value is answered at all, so those exchanges fail.
    usbtest::SimulatedUsb sim(withTrays({{5, hexOf("NOTSPPR")}}));
    QVRUSBDevInfo info(usbtest::kVendor, usbtest::kProduct, L"QVR T100");
    TrayMediaMap trays = {{L"Tray 1", {L"A4", L"Plain"}}};
    TrayCapacityMap caps = {{L"Tray 1", {L"250", L"10"}}};
    bool supported = false;
    EXPECT_FALSE(info.BuildTrayTable(trays, supported));
    EXPECT_TRUE(supported);
    EXPECT_FALSE(info.ReadTray34Info(trays));
    EXPECT_FALSE(info.ReadTrayCapacities(caps));
    EXPECT_EQ(trays, (TrayMediaMap{{L"Tray 1", {L"A4", L"Plain"}}}));
    EXPECT_EQ(caps, (TrayCapacityMap{{L"Tray 1", {L"250", L"10"}}}));
}

// The device object for the simulated device.
std::unique_ptr<QVRDevice> usbDevice()
{
    auto dev = std::make_unique<QVRDevice>();
    EXPECT_TRUE(dev->Initialize(QVRUSBDevInfo(usbtest::kVendor, usbtest::kProduct, L"QVR T100")));
    return dev;
}

TEST(UsbTrays, TrayInformation)
{
    // Tray 1 Letter, MP Tray A4, Tray 2 A5; Tray 3 not installed, Tray 4 code 20; manual feeder A4,
    // Tray 5 not installed. Capacities: Tray 1 250/100, MP Tray 0, Tray 2 unknown, Tray 4 500/500.
    const std::string caps = "00 FA 00 64  00 00 00 05  FF FF FF FF  00 00 00 00  01 F4 01 F4  00 00 00 00";
    usbtest::SimulatedUsb sim(
        withTrays({{0, "00 00 0A 00 0B 00"}, {1, "FF 00 14 08"}, {6, "0A 00 FF 00"}, {5, caps}}));
    auto dev = usbDevice();
    sim.clear();
    TrayMediaMap trays;
    TrayCapacityMap capacities;
    bool supported = false;
    EXPECT_TRUE(
        dev->GetTrayInformation(trays, capacities, supported, {{L"", L"A3 (device)", L"", L"20", L"", L""}}));
    EXPECT_TRUE(supported);
    EXPECT_EQ(trays, (TrayMediaMap{{L"Manual Feeder", {L"A4", L"Plain"}},
                                   {L"Tray 1", {L"Letter", L"Plain"}},
                                   {L"Tray 2", {L"A5", L"Plain"}},
                                   {L"Tray 4", {L"A3 (device)", L"Thick"}}}));
    EXPECT_EQ(capacities, (TrayCapacityMap{{L"Manual Feeder", {}},
                                           {L"Tray 1", {L"250", L"100"}},
                                           {L"Tray 2", {L"Not Available", L"Not Available"}},
                                           {L"Tray 4", {L"500", L"500"}}}));
    EXPECT_EQ(sim.vendorRequests(),
              (std::vector<std::string>{fromHex("0A 00 00"), fromHex("0A 00 01"), fromHex("0A 00 06"),
                                        fromHex("0A 00 06"), fromHex("0A 00 05")}));
}

TEST(UsbTrays, TrayInformationWithoutCapacities)
{
    usbtest::SimulatedUsb sim(withTrays(
        {{0, "00 00 FF 00 0B 00"}, {1, hexOf("NOTSPPR")}, {6, hexOf("NOTSPPR")}, {5, hexOf("NOTSPPR")}}));
    auto dev = usbDevice();
    TrayMediaMap trays;
    TrayCapacityMap capacities;
    bool supported = false;
    EXPECT_TRUE(dev->GetTrayInformation(trays, capacities, supported, {}));
    EXPECT_EQ(trays, (TrayMediaMap{{L"Tray 1", {L"Letter", L"Plain"}}, {L"Tray 2", {L"A5", L"Plain"}}}));
    EXPECT_EQ(capacities, (TrayCapacityMap{{L"Tray 1", {L"Not Available", L"Not Available"}},
                                           {L"Tray 2", {L"Not Available", L"Not Available"}}}));
}

TEST(UsbTrays, TrayInformationFromADeviceThatDoesNotAnswer)
{
    // Values 1 and 6 get no answer: their trays from an earlier read go, and the read reports failure.
    usbtest::SimulatedUsb sim(withTrays({{0, "00 00 FF 00 FF 00"}, {5, "00 FA 00 10"}}));
    auto dev = usbDevice();
    TrayMediaMap trays = {{L"Tray 3", {L"A4", L"Plain"}},
                          {L"Tray 5", {L"A4", L"Plain"}},
                          {L"Manual Feeder", {L"A4", L"Plain"}}};
    TrayCapacityMap capacities;
    bool supported = false;
    EXPECT_FALSE(dev->GetTrayInformation(trays, capacities, supported, {}));
    EXPECT_EQ(trays, (TrayMediaMap{{L"Tray 1", {L"Letter", L"Plain"}}}));
    EXPECT_EQ(capacities, (TrayCapacityMap{{L"Tray 1", {L"250", L"16"}}}));

    QVRDevice unusable;
    trays.clear();
    EXPECT_FALSE(unusable.GetTrayInformation(trays, capacities, supported, {}));
    EXPECT_TRUE(trays.empty());
}

} // namespace
