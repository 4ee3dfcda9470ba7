// The vendor information reads of a USB device and the diagnostic query against the simulated device.
#include "usb_fixture.h"

#include "deviceio/PSUDataQuery.h"
#include "deviceio/QVRUSBDevInfo.h"

#include "UIManager.h"

#include "plat/text.h"
#include "qvrtest/fakeclock.h"

#include <fstream>

namespace {

using devsim::fromHex;
using K = devsim::UsbRecord::Kind;
using QVR::DeviceIO::QVRUSBDevInfo;
using usbtest::kProduct;
using usbtest::kVendor;

// A chunk request's 3 bytes.
std::string chunkRequest(std::uint8_t code, int chunk)
{
    return std::string{static_cast<char>(code), static_cast<char>(chunk >> 8),
                       static_cast<char>(chunk & 0xFF)};
}

// The whole text of a file.
std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UsbDevInfo, VendorFlagFromByteSeven)
{
    for (auto [reply, expected] : {std::pair{"00 00 00 00 00 00 00 01", true},
                                   std::pair{"00 00 00 00 00 00 00 00", false}, std::pair{"01", false}}) {
        auto d = usbtest::description();
        d.usb.vendor[0x04u << 16] = fromHex(reply);
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        EXPECT_EQ(info.ReadVendorFlag(), expected) << reply;
        EXPECT_EQ(sim.vendorRequests(), std::vector<std::string>{fromHex("04 00 00")});
    }
}

TEST(UsbPsuData, SettingsFileNamesTheDevice)
{
    std::filesystem::create_directories(QVR::DeviceIO::PSUDataQuery::settingsFile().parent_path());
    std::ofstream(QVR::DeviceIO::PSUDataQuery::settingsFile())
        << "[DEVICE]\nVID=0x1A2B\nPID=0x3C4D\n[CONFIG]\nUSB=1\nTIMER=0\n";
    auto s = QVR::DeviceIO::PSUDataQuery::ReadSettings(QVR::DeviceIO::PSUDataQuery::settingsFile());
    EXPECT_EQ(s.vendorId, 0x1A2B);
    EXPECT_EQ(s.productId, 0x3C4D);
    EXPECT_TRUE(s.usb);
    EXPECT_FALSE(s.timer);
    auto none = QVR::DeviceIO::PSUDataQuery::ReadSettings("/nonexistent/comrcp.ini");
    EXPECT_EQ(none.vendorId, 0);
    EXPECT_FALSE(none.usb);

    auto d = usbtest::description();
    d.usb.diagnostic = fromHex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15");
    usbtest::SimulatedUsb sim(d);
    qvrtest::ScopedFakeClock clock;
    QVR::DeviceIO::PSUDataQuery query;
    query.Run();
    auto opens = sim.records(K::Open);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].data, fromHex("1A 2B 3C 4D"));
    EXPECT_EQ(sim.records(K::Write).at(0).data, fromHex("1B A4 00 05 50 E0 82 C1 41"));
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{1000});
    auto data = QVR::DeviceIO::PSUDataQuery::LastData();
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(data.bytes10to18[0], 0x00);
    EXPECT_EQ(data.bytes10to18[8], 0x08);
    EXPECT_EQ(data.value19, 0x090A);
    EXPECT_EQ(data.value21, 0x0B0C);
    EXPECT_EQ(data.bytes23to31[8], 0x15);
}

TEST(UsbVendorReads, FirmwareVersionTextRule)
{
    struct Case {
        const char* reply;
        bool result;
        std::wstring version;
    };
    const Case cases[] = {
        {"V1_2.34 build", true, L"2.34"},
        {"V1_2.34", true, L"2.34"},
        {"V1.0", true, L"old"}, // no "_": the version stays as passed
        {"V1_", true, L"old"},  // "_" as the last character
    };
    for (const auto& c : cases) {
        auto d = usbtest::description();
        d.usb.vendor[0x56u << 16] = c.reply;
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        std::wstring version = L"old";
        EXPECT_EQ(info.ReadFirmwareVersion(L"MFG:QVR;FWV:x;", version), c.result) << c.reply;
        EXPECT_EQ(version, c.version) << c.reply;
        sim.clear();
        // Without "FWV" in the identification nothing is asked.
        EXPECT_FALSE(info.ReadFirmwareVersion(L"MFG:QVR;", version));
        EXPECT_TRUE(sim.vendorRequests().empty());
    }
    usbtest::SimulatedUsb sim(usbtest::description()); // the device stalls the request
    QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
    std::wstring version = L"old";
    EXPECT_FALSE(info.ReadFirmwareVersion(L"FWV:1", version));
    EXPECT_EQ(version, L"old");
}

TEST(UsbVendorReads, StatusDocumentChunksAtTheEdges)
{
    struct Case {
        std::size_t size;
        std::vector<int> chunks;
    };
    for (const Case& c : {Case{255, {1, 2}}, Case{256, {1, 2}}, Case{254, {1}}, Case{600, {1, 2, 3}}}) {
        auto d = usbtest::description();
        std::string doc;
        for (std::size_t i = 0; i < c.size; ++i)
            doc.push_back(static_cast<char>('a' + i % 26));
        d.usb.chunked[0x0D].bytes = doc;
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        sim.clear();
        std::wstring text;
        auto file = qvrtest::currentHome().tmp() / "sm.xml";
        ASSERT_TRUE(info.ReadStatusDocument(text, true, plat::fromUtf8(file.string())));
        EXPECT_EQ(plat::toUtf8(text), doc);
        EXPECT_EQ(fileText(file), doc);
        std::vector<std::string> expected{chunkRequest(0x0D, 0)};
        for (int n : c.chunks)
            expected.push_back(chunkRequest(0x0D, n));
        EXPECT_EQ(sim.vendorRequests(), expected) << c.size;
        // Each chunk is asked with room for 255 bytes.
        for (const auto& r : sim.records(K::Vendor)) {
            if (r.data != chunkRequest(0x0D, 0)) {
                EXPECT_EQ(r.length, 255u);
            }
        }
    }
}

TEST(UsbVendorReads, StatusDocumentLengthsAndFailures)
{
    auto d = usbtest::description();
    d.usb.chunked[0x0D].bytes = "<StatusMonitorInfo/>";
    d.usb.chunked[0x0D].announcedLength = -5;
    {
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        std::wstring text = L"kept";
        EXPECT_TRUE(info.ReadStatusDocument(text, false, L""));
        EXPECT_EQ(text, L"kept");
        EXPECT_EQ(sim.vendorRequests().size(), 1u);
    }
    // A length beyond what 16-bit chunk numbers reach is refused before any chunk is asked.
    d.usb.chunked[0x0D].announcedLength = 0x7FFFFFFF;
    {
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        std::wstring text = L"kept";
        EXPECT_FALSE(info.ReadStatusDocument(text, false, L""));
        EXPECT_EQ(text, L"kept");
        EXPECT_EQ(sim.vendorRequests().size(), 1u);
    }
    // A device that cannot be reached is a failed read.
    d.usb.chunked[0x0D].announcedLength.reset();
    {
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        sim.device().stop();
        std::wstring text = L"kept";
        EXPECT_FALSE(info.ReadStatusDocument(text, false, L""));
        EXPECT_EQ(text, L"kept");
    }
    // A file that cannot be created fails before any request.
    {
        usbtest::SimulatedUsb sim(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        sim.clear();
        std::wstring text;
        EXPECT_FALSE(info.ReadStatusDocument(text, true, L"/nonexistent/folder/sm.xml"));
        EXPECT_TRUE(sim.vendorRequests().empty());
    }
}

TEST(UsbVendorReads, ScanDocumentIsCutAt51199Bytes)
{
    auto d = usbtest::description();
    d.usb.chunked[0x1D].bytes = std::string(60000, 's');
    usbtest::SimulatedUsb sim(d);
    QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
    sim.clear();
    std::wstring text;
    ASSERT_TRUE(info.ReadScanDocument(text, false, L""));
    EXPECT_EQ(text.size(), 51199u);
    auto requests = sim.vendorRequests();
    ASSERT_EQ(requests.size(), 1u + 201u);
    EXPECT_EQ(requests.back(), fromHex("1D 00 C9"));
    // The length and the chunks go over two ports, each acquired and given back.
    EXPECT_EQ(sim.records(K::Open).size(), 2u);
    EXPECT_EQ(sim.records(K::Close).size(), 2u);

    sim.device().stop();
    text = L"kept";
    EXPECT_FALSE(info.ReadScanDocument(text, false, L""));
    EXPECT_EQ(text, L"kept");
}

TEST(UsbVendorReads, StatusBytesFromTheObjectsOwnDevice)
{
    auto d = usbtest::description();
    d.usb.vendor[0x02u << 16] = fromHex("04 11 22 33 44 55 66 77 88 99");
    d.usb.vendor[0x1Cu << 16] = fromHex("01 02 03 04 05 06 07 08");
    usbtest::SimulatedUsb sim(d);
    // Another device is selected in the application: the reads still go to this object's device.
    DeviceData selected;
    selected.isusb = 1;
    selected.vendorid = 0x0BAD;
    selected.productid = 0x0BAD;
    selected.uniqueid = 7;
    UIManager::Instance()->SetSelectedDevice(selected);
    QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
    DeviceStatusBytes status{};
    ASSERT_TRUE(info.ReadDeviceStatus(status));
    EXPECT_EQ(status, (DeviceStatusBytes{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    std::uint8_t scan[8] = {};
    ASSERT_TRUE(info.ReadScanStatus(scan));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(scan), 8), fromHex("01 02 03 04 05 06 07 08"));
    UIManager::Instance()->ClearSelectedDevice();

    QVRUSBDevInfo absent(VeltorFramework::Common::DM::SDMDeviceInfo(kVendor, 0x0BAD, L"", 0, L"x", 0));
    EXPECT_FALSE(absent.ReadDeviceStatus(status));
    EXPECT_FALSE(absent.ReadScanStatus(scan));
}

} // namespace
