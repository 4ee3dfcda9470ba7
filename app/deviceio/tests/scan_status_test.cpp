// The scan status monitor against the simulated device: the document cached per model, fetched over
// USB and HTTP, the scan-status bytes over USB and SNMP, and the matching per half.
#include "usb_fixture.h"

#include "deviceio/ScanStatusMonitor.h"

#include "devsim/description.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using QVR::DeviceIO::MatchScanStatusBytes;
using QVR::DeviceIO::ScanStatusMonitor;

namespace {

const char* const kModel = "QVR T100";

std::string fixtureText(const char* name)
{
    std::ifstream in(fs::path(QVR_TRAY_FIXTURES) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path cacheFile(const std::string& model = kModel)
{
    return fs::path(plat::toUtf8(ScanStatusMonitor::CachePath(plat::fromUtf8(model))));
}

// Puts the scan status document in the cache for the model.
void installCached(const std::string& model = kModel)
{
    fs::create_directories(cacheFile(model).parent_path());
    fs::copy_file(fs::path(QVR_TRAY_FIXTURES) / "scan-status.xml", cacheFile(model),
                  fs::copy_options::overwrite_existing);
}

DeviceData usbRecord(const std::string& model = std::string("  ") + kModel + " ")
{
    DeviceData d;
    d.isusb = 1;
    d.portname = L"USB001";
    d.vendorid = usbtest::kVendor;
    d.productid = usbtest::kProduct;
    d.modelname = plat::fromUtf8(model);
    return d;
}

struct Status {
    std::wstring first, second;
    bool operator==(const Status&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Status& s)
{
    return o << plat::toUtf8(s.first) << " / " << plat::toUtf8(s.second);
}

// One request of the page event: load, then ask.
Status askMonitor(const DeviceData& record)
{
    ScanStatusMonitor m;
    m.LoadScanStatusXml(record);
    Status s{L"unset", L"unset"};
    EXPECT_TRUE(m.GetScanStatus(s.first, s.second));
    return s;
}

TEST(ScanStatus, MatchPerPosition)
{
    const std::uint8_t status[4] = {0x01, 0x00, 0xFF, 0x10};
    const std::uint8_t same[4] = {0x01, 0x00, 0xFF, 0x10};
    const std::uint8_t other[4] = {0x02, 0x00, 0xFF, 0x10};
    const std::uint8_t firstOnly[4] = {0xFF, 0x00, 0x00, 0x00};
    const std::uint8_t none[4] = {0x00, 0x00, 0x00, 0x00};
    const std::uint8_t low[4] = {0x0F, 0x0F, 0x0F, 0x0F};
    const std::uint8_t wild[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(MatchScanStatusBytes(4, status, same, nullptr));
    EXPECT_FALSE(MatchScanStatusBytes(4, status, other, nullptr)); // the first position counts
    EXPECT_FALSE(MatchScanStatusBytes(4, status, wild, nullptr));  // 0xFF is an ordinary value
    EXPECT_FALSE(MatchScanStatusBytes(4, status, other, low));
    EXPECT_TRUE(MatchScanStatusBytes(4, status, same, firstOnly));
    EXPECT_TRUE(MatchScanStatusBytes(4, other, other, firstOnly));
    EXPECT_FALSE(MatchScanStatusBytes(4, status, same, none)); // nothing compared
    EXPECT_FALSE(MatchScanStatusBytes(0, status, same, nullptr));
}

TEST(ScanStatus, HalvesFromTheCachedDocument)
{
    installCached();
    struct Case {
        std::string bytes;
        Status expected;
    } cases[] = {
        {"01 00 00 00 00 00 00 00", {L"One", L"One"}},
        {"01 00 00 00 07 00 00 00", {L"One", L"Second"}},
        {"02 AB CD EF 00 00 00 00", {L"Masked", L"One"}}, // the halves from different entries
        {"00 00 00 00 00 00 00 00", {L"Second", L"One"}}, // the first match wins
        {"05 00 00 00 09 00 00 00", {L"Not Available", L"Not Available"}}, // match without STRING
        {"FF FF FF FF 00 00 00 00", {L"All FF", L"One"}},
        {"01 00 00 01 03 00 00 00", {L"Not Available", L"Not Available"}}, // a zero mask never matches
    };
    for (const Case& c : cases) {
        auto d = usbtest::description();
        d.usb.vendor[0x1Cu << 16] = devsim::fromHex(c.bytes);
        usbtest::SimulatedUsb sim(d);
        EXPECT_EQ(askMonitor(usbRecord()), c.expected) << c.bytes;
        for (const auto& r : sim.vendorRequests())
            EXPECT_NE(r[0], 0x1D) << "the cached document is not fetched again";
    }
}

TEST(ScanStatus, UsbFetchKeepsOnlyAScanDocument)
{
    auto d = usbtest::description();
    d.usb.vendor[0x1Cu << 16] = devsim::fromHex("01 00 00 00 07 00 00 00");
    d.usb.chunked[0x1D].bytes = fixtureText("scan-status.xml");
    {
        usbtest::SimulatedUsb sim(d);
        EXPECT_EQ(askMonitor(usbRecord()), (Status{L"One", L"Second"}));
        EXPECT_EQ(askMonitor(usbRecord()), (Status{L"One", L"Second"}));
        int fetches = 0;
        for (const auto& r : sim.vendorRequests())
            fetches += r == devsim::fromHex("1D 00 00");
        EXPECT_EQ(fetches, 1);
    }
    fs::remove(cacheFile());
    d.usb.chunked[0x1D].bytes = "<html><body>not here</body></html>";
    usbtest::SimulatedUsb sim(d);
    ScanStatusMonitor m;
    m.LoadScanStatusXml(usbRecord());
    EXPECT_TRUE(m.DocumentPath().empty());
    EXPECT_EQ(fs::file_size(cacheFile()), 0u);
    EXPECT_EQ(askMonitor(usbRecord()), (Status{L"Not Available", L"Not Available"}));
}

TEST(ScanStatus, ModelNameStaysInsideTheCacheFolder)
{
    const fs::path folder = cacheFile().parent_path();
    for (const char* model : {"../../outside", "a/b\\c", "line\nbreak\x01", ".."}) {
        fs::path p = cacheFile(model);
        EXPECT_EQ(p.parent_path(), folder) << model;
        EXPECT_EQ(p.filename().string().find('/'), std::string::npos) << model;
        EXPECT_EQ(p.extension(), ".xml") << model;
    }
    EXPECT_EQ(cacheFile("QVR T100").filename(), "QVR T100.xml");

    installCached("../../outside");
    auto d = usbtest::description();
    d.usb.vendor[0x1Cu << 16] = devsim::fromHex("01 00 00 00 00 00 00 00");
    usbtest::SimulatedUsb sim(d);
    EXPECT_EQ(askMonitor(usbRecord("../../outside")), (Status{L"One", L"One"}));
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "outside.xml"));
}

// A network device on a loopback address of this test: the document over HTTP, the bytes over SNMP.
struct NetworkDevice {
    NetworkDevice(const std::string& scanAnswer, const std::string& snmp)
    {
        std::string xml =
            "<device model=\"QVR T100\"><http><path name=\"/scan/scan.xml\" type=\"text/xml\">" + scanAnswer +
            "</path></http><snmp>" + snmp + "</snmp></device>";
        dev = std::make_unique<devsim::Device>(devsim::parseDescription(xml, QVR_TRAY_FIXTURES),
                                               devsim::Options::at(addr.ip()));
        dev->start();
    }
    DeviceData record() const
    {
        DeviceData d;
        d.ipaddress = plat::fromUtf8(addr.ip());
        d.modelname = L"QVR N200";
        return d;
    }
    std::size_t fetches() { return dev->records().httpTo("/scan/scan.xml").size(); }

    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> dev;
};

TEST(ScanStatus, NetworkDevice)
{
    {
        // A 404 and then a page that is not a scan document are not kept.
        NetworkDevice net("<answer status=\"404\"/><answer status=\"200\" body=\"&lt;html/&gt;\"/>"
                          "<answer status=\"200\" file=\"scan-status.xml\"/>",
                          "<scan>01 00 00 00</scan>");
        EXPECT_EQ(askMonitor(net.record()), (Status{L"Not Available", L"Not Available"}));
        EXPECT_EQ(askMonitor(net.record()), (Status{L"Not Available", L"Not Available"}));
        EXPECT_EQ(fs::file_size(cacheFile("QVR N200")), 0u);
        // 4 bytes: bytes 4 to 7 count as 0.
        EXPECT_EQ(askMonitor(net.record()), (Status{L"One", L"One"}));
        EXPECT_EQ(askMonitor(net.record()), (Status{L"One", L"One"}));
        EXPECT_EQ(net.fetches(), 3u);
    }
    // A device without the scan-status object.
    NetworkDevice quiet("<answer status=\"200\" file=\"scan-status.xml\"/>", "<uptime>100</uptime>");
    EXPECT_EQ(askMonitor(quiet.record()), (Status{L"Not Available", L"Not Available"}));
    EXPECT_EQ(quiet.fetches(), 0u); // the model's document is cached already
}

} // namespace
