// A device's picture and status-monitor document in the user's data folder: fetched from a network
// device (its quoted picture name, a page that is no picture, an error page), copies of 1024 and
// 1025 bytes, a copy of another kind, another device's longer address, the default picture, IPv6
// names and the community "public" when none is stored.
#include "ordersupply/QVRDeviceFileMgr.h"

#include "ordersupply/NWAlDeviceIO2.h"

#include "SuppliesTestSupport.h"
#include "plat/path.h"

using namespace supplies_test;
using OrderSupply::NWAlDeviceIO2;
using OrderSupply::QVRDeviceFileMgr;

namespace {

// The record of a network device at the address.
DEV_INFO networkRecord(const std::wstring& address)
{
    DEV_INFO d;
    d.modelName = L"  X100 ";
    d.printerName = L"P";
    d.ipAddress = address;
    d.portName = L"IP_" + address;
    d.connectionType = 0;
    return d;
}

// The manager of that record.
QVRDeviceFileMgr managerOf(const DEV_INFO& d)
{
    QVRDeviceFileMgr m;
    m.Initialize(d);
    return m;
}

// The HTTP requests of the path the device took.
std::size_t requestsOf(devsim::Device& device, const std::string& path)
{
    std::size_t n = 0;
    for (const devsim::HttpRecord& r : device.records().http())
        n += r.target == path;
    return n;
}

class DeviceFiles : public SuppliesHome {};

} // namespace

TEST_F(DeviceFiles, NetworkPictureAndDocumentAreFetchedOnceLargeEnough)
{
    auto device = NetworkDevice::standard("X100", "04 00 00 00 0A 0A 0A 0A");
    QVRDeviceFileMgr files = managerOf(networkRecord(device->wip()));
    const fs::path picture = dataFolder() / "IMG_DB" / (device->ip() + ".gif");
    const fs::path document = dataFolder() / "SM" / (device->ip() + ".xml");
    // The quoted name is asked without its quotes; the small picture is asked again next time.
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), picture);
    EXPECT_EQ(readFile(picture), readFile(device->folder() / "printer.png"));
    EXPECT_EQ(requestsOf(device->device(), "/images/printer.png"), 1u);
    EXPECT_EQ(plat::toPath(files.GetDeviceSMFile()), document);
    EXPECT_EQ(readFile(document), readFile(device->folder() / "sm.xml"));
    // The document is larger than 1024 bytes: it is used as it is.
    EXPECT_EQ(plat::toPath(files.GetDeviceSMFile()), document);
    EXPECT_EQ(requestsOf(device->device(), "/Glintpad/sm.xml"), 1u);
    // A picture of exactly 1024 bytes is fetched again, one of 1025 is used.
    for (std::size_t size : {1024u, 1025u}) {
        SCOPED_TRACE(size);
        writeFile(picture, std::string(size, 'p'));
        const std::size_t before = requestsOf(device->device(), "/images/printer.png");
        EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), picture);
        EXPECT_EQ(requestsOf(device->device(), "/images/printer.png"), before + (size == 1024 ? 1 : 0));
        EXPECT_EQ(readFile(picture).size(),
                  size == 1024 ? readFile(device->folder() / "printer.png").size() : size);
    }
    for (const fs::path& folder : {dataFolder() / "IMG_DB", dataFolder() / "SM"})
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().extension() == ".part", false) << e.path();
}

TEST_F(DeviceFiles, FailedFetchesKeepWhatWasThere)
{
    // A device that sends an HTML page as its picture and an error page as its document.
    NetworkDevice device(
        "X100", "<status>04 00 00 00 0A 0A 0A 0A</status><picture index=\"1\">p.png</picture>",
        "<path name=\"/images/p.png\" type=\"text/html\"><answer status=\"200\" "
        "body=\"&lt;html&gt;Not found&lt;/html&gt;\"/></path>"
        "<path name=\"/Glintpad/sm.xml\" type=\"text/html\"><answer status=\"404\" body=\"gone\"/></path>");
    NWAlDeviceIO2 io;
    io.Initialize(networkRecord(device.wip()));
    const fs::path scratch = qvrtest::currentHome().tmp() / "p.gif";
    EXPECT_EQ(io.GetPrinterImage2(plat::fromUtf8(scratch.string())), OrderSupply::kNoPicture);

    QVRDeviceFileMgr files = managerOf(networkRecord(device.wip()));
    const fs::path folder = dataFolder() / "IMG_DB";
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), QVRDeviceFileMgr::DefaultPicture());
    EXPECT_FALSE(fs::exists(folder / (device.ip() + ".gif")));
    EXPECT_EQ(files.GetDeviceSMFile(), L"");
    EXPECT_FALSE(fs::exists(dataFolder() / "SM" / (device.ip() + ".xml")));
    // A small older picture stays when the new one fails; a copy of another kind is answered.
    writeFile(folder / (device.ip() + ".gif"), "old");
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), folder / (device.ip() + ".gif"));
    EXPECT_EQ(readFile(folder / (device.ip() + ".gif")), "old");
    fs::remove(folder / (device.ip() + ".gif"));
    writeFile(folder / (device.ip() + ".jpg"), "jpeg");
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), folder / (device.ip() + ".jpg"));
    // A document kept from an earlier run is answered when the device fails.
    writeFile(dataFolder() / "SM" / (device.ip() + ".xml"), "<StatusMonitorInfo/>");
    EXPECT_EQ(plat::toPath(files.GetDeviceSMFile()), dataFolder() / "SM" / (device.ip() + ".xml"));
}

TEST_F(DeviceFiles, OnlyTheDevicesOwnCopiesCount)
{
    qvrtest::LoopbackAddress silent;
    const fs::path folder = dataFolder() / "IMG_DB";
    // Another device whose address begins with this one's, and names that are not a copy.
    writeFile(folder / (silent.ip() + "2.gif"), std::string(2000, 'x'));
    writeFile(folder / (silent.ip() + ".gif.part"), std::string(2000, 'x'));
    writeFile(folder / (silent.ip() + "_old.gif"), std::string(2000, 'x'));
    QVRDeviceFileMgr files = managerOf(networkRecord(plat::fromUtf8(silent.ip())));
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), QVRDeviceFileMgr::DefaultPicture());
    // A device whose copy is there, with a picture of another kind beside it.
    writeFile(folder / (silent.ip() + ".png"), "png");
    writeFile(folder / (silent.ip() + ".bmp"), "bmp");
    EXPECT_EQ(plat::toPath(files.GetDeviceImageFile()), folder / (silent.ip() + ".bmp"));

    struct Case {
        const wchar_t* address;
        int usb;
        const wchar_t* port;
        const wchar_t* safe;
    } cases[] = {
        {L"fe80::1", 0, L"", L"fe80__1"},
        {L"fe80::1%4", 0, L"", L"fe80__1"},
        {L"../../x", 0, L"", L".._.._x"},
        {L"10.0.0.1", 1, L"USB003", L"USB003"},
        {L"", 0, L"", L""},
    };
    for (const Case& c : cases) {
        DEV_INFO d = networkRecord(c.address);
        d.connectionType = c.usb;
        d.portName = c.port;
        EXPECT_EQ(managerOf(d).SafeAddress(), c.safe) << plat::toUtf8(c.address);
    }
    EXPECT_EQ(managerOf(networkRecord(L"")).GetDeviceImageFile(),
              plat::fromUtf8(QVRDeviceFileMgr::DefaultPicture().string()));
    EXPECT_EQ(managerOf(networkRecord(L"")).GetDeviceSMFile(), L"");
}

TEST_F(DeviceFiles, NoStoredCommunityIsPublic)
{
    auto open = NetworkDevice::standard("X100", "04 00 00 00 0A 0A 0A 0A");
    NetworkDevice secret("X100", "<status>04 00 00 00 0B 0A 0A 0A</status>", "", "s3cret");
    BYTE status[8] = {};
    NWAlDeviceIO2 io;
    io.Initialize(networkRecord(open->wip()));
    ASSERT_EQ(io.GetStatus(status), 0);
    EXPECT_EQ(status[4], 0x0A);
    NWAlDeviceIO2 refused;
    refused.Initialize(networkRecord(secret.wip()));
    EXPECT_EQ(refused.GetStatus(status), OrderSupply::kQueryFailed);
}

TEST_F(DeviceFiles, UsbDocumentInChunks)
{
    UsbPrinter usb("x200doc");
    usb.description.usb.chunked[0x0D].bytes = std::string(500, 'a');
    ASSERT_TRUE(usb.start());
    DEV_INFO d;
    d.printerName = L"x200doc";
    d.modelName = L"X200";
    d.portName = usb.port();
    d.connectionType = 1;
    QVRDeviceFileMgr files = managerOf(d);
    const fs::path sm = dataFolder() / "SM" / (plat::toUtf8(usb.port()) + ".xml");
    // 500 bytes in two pieces; a copy of no more than 1024 bytes is read again: 510 bytes in three,
    // the last for none.
    struct Case {
        std::size_t size;
        std::size_t pieces;
    } cases[] = {{500, 2}, {510, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        usb.device().setUsbVendorReply(0x0D, 0, std::nullopt);
        const std::string doc(c.size, 'd');
        std::string head("\0\0\0\0\0\0\0\0", 8);
        head[2] = static_cast<char>(c.size >> 24);
        head[3] = static_cast<char>(c.size >> 16 & 0xFF);
        head[4] = static_cast<char>(c.size >> 8 & 0xFF);
        head[5] = static_cast<char>(c.size & 0xFF);
        usb.device().setUsbVendorReply(0x0D, 0, head);
        for (std::uint16_t n = 1; n <= c.pieces; ++n)
            usb.device().setUsbVendorReply(0x0D, n, doc.substr((n - 1) * 255, 255));
        const std::size_t before = usb.vendorRequests().size();
        EXPECT_EQ(plat::toPath(files.GetDeviceSMFile()), sm);
        EXPECT_EQ(readFile(sm), doc);
        std::size_t pieces = 0;
        const std::vector<std::string> requests = usb.vendorRequests();
        for (std::size_t i = before; i < requests.size(); ++i)
            pieces += requests[i][0] == '\x0D' && (requests[i][1] != 0 || requests[i][2] != 0);
        EXPECT_EQ(pieces, c.pieces);
    }
    // A piece the device refuses leaves the earlier copy as it was.
    usb.device().refuseUsbVendorRequest(0x0D, 2);
    EXPECT_EQ(plat::toPath(files.GetDeviceSMFile()), sm);
    EXPECT_EQ(readFile(sm), std::string(510, 'd'));
}
