// The USB printer channel and its requests against devsim's USB side: opening by port and printer,
// vendor commands, the ID and its prefix, the extended identity, the firmware version, the status
// bytes, the status-monitor document in chunks, the job table and the picture.
#include "DeviceIO/USBAlDeviceIO.h"

#include "UsbDevice_fixture.h"

#include "plat/text.h"
#include "qvrtest/fakeclock.h"

#include <filesystem>
#include <fstream>

using namespace Alert::DevIO;

namespace {

namespace fs = std::filesystem;

using devio_test::UsbDevice;

class USBAlDeviceIOTest : public UsbDevice {};

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A document of n bytes that tells its bytes apart.
std::string documentOf(std::size_t n)
{
    std::string d;
    for (std::size_t i = 0; i < n; ++i)
        d.push_back(static_cast<char>('a' + i % 26));
    return d;
}

// The chunk requests (0D and a chunk number above 0) among the requests.
std::size_t chunkRequests(const std::vector<std::string>& requests)
{
    std::size_t n = 0;
    for (const std::string& r : requests)
        n += r.size() == 3 && r[0] == '\x0D' && (r[1] != 0 || r[2] != 0);
    return n;
}

} // namespace

TEST_F(USBAlDeviceIOTest, OpeningIdentityAndCommands)
{
    devsim::Description d = description();
    d.usb.deviceId = "MFG:Calder;MDL:QVR T100;CMD:PCL;";
    d.usb.vendor[0x56u << 16] = std::string("ABC_V1.23 2012");
    start(d);

    USBAlDeviceIO none;
    std::wstring text = L"kept";
    EXPECT_EQ(none.GetDeviceID(text), kDevIOInvalidHandle);
    EXPECT_EQ(none.CloseDevice(), kDevIOInvalidHandle);
    EXPECT_EQ(none.GetDeviceFWVersion(text), kDevIOFailed);
    BYTE b[4] = {};
    EXPECT_EQ(none.Write(b, 4), kDevIOInvalidHandle);
    DEV_INFO elsewhere = record();
    elsewhere.portName = L"USB002";
    EXPECT_EQ(none.OpenDevice(elsewhere), kDevIOFailed);

    USBAlDeviceIO io;
    DEV_INFO info = record();
    ASSERT_EQ(io.OpenDevice(info), 0);
    // The ID keeps its 2-byte prefix: a zero high byte reads "*", then the low byte.
    ASSERT_EQ(io.GetDeviceID(text), 0);
    const std::string id = "MFG:Calder;MDL:QVR T100;CMD:PCL;";
    EXPECT_EQ(text, L"*" + std::wstring(1, static_cast<wchar_t>(id.size() + 2)) + plat::fromUtf8(id));
    // No "EXT" in the ID: the extended identity is not asked.
    std::wstring ext = L"untouched";
    EXPECT_EQ(io.GetDeviceExtID(ext), 0);
    EXPECT_EQ(ext, L"untouched");
    for (const std::string& r : vendorRequests())
        EXPECT_NE(r[0], '\xE0');

    std::wstring version = L"old";
    ASSERT_EQ(io.GetDeviceFWVersion(version), 0);
    EXPECT_EQ(version, L"V1.23");
    const BYTE request[3] = {0x56, 0, 0};
    BYTE reply[64] = {};
    DWORD returned = 0;
    ASSERT_EQ(io.GetCommand(request, 3, reply, sizeof reply, returned), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), returned), "ABC_V1.23 2012");
    const BYTE unknown[3] = {0x77, 0, 0};
    EXPECT_EQ(io.GetCommand(unknown, 3, reply, sizeof reply, returned), kDevIOWriteFault);

    EXPECT_EQ(io.CloseDevice(), 0);
    EXPECT_EQ(io.CloseDevice(), kDevIOInvalidHandle);
    EXPECT_EQ(io.GetDeviceID(text), kDevIOInvalidHandle);
}

TEST_F(USBAlDeviceIOTest, FirmwareReplies)
{
    start(description());
    struct Case {
        const char* reply;
        const wchar_t* version;
    };
    for (const Case& c : {Case{"ABC_V1.23 2012", L"V1.23"}, Case{"ABC_V1.23", L"V1.23"}, Case{"ABC_", L"old"},
                          Case{"ABC", L"old"}}) {
        device->setUsbVendorReply(0x56, 0, std::string(c.reply));
        USBAlDeviceIO io;
        DEV_INFO info = record();
        ASSERT_EQ(io.OpenDevice(info), 0);
        std::wstring version = L"old";
        EXPECT_EQ(io.GetDeviceFWVersion(version), 0) << c.reply;
        EXPECT_EQ(version, c.version) << c.reply;
    }
    device->refuseUsbVendorRequest(0x56, 0);
    USBAlDeviceIO io;
    DEV_INFO info = record();
    ASSERT_EQ(io.OpenDevice(info), 0);
    std::wstring version;
    EXPECT_EQ(io.GetDeviceFWVersion(version), kDevIOFailed);
}

TEST_F(USBAlDeviceIOTest, ExtendedIdentity)
{
    devsim::Description d = description();
    d.usb.deviceId = "MFG:Calder;MDL:QVR T100;EXT:1;";
    d.usb.vendor[0xE0u << 16 | 0x0100] = std::string("QVR CMP T100\0garbage", 20);
    start(d);
    USBAlDeviceIO io;
    ASSERT_EQ(io.OpenDevice(L"t100"), kDevIOFailed); // no spooler printer of that name
    DEV_INFO info = record();
    ASSERT_EQ(io.OpenDevice(info), 0);
    std::wstring ext;
    ASSERT_EQ(io.GetDeviceExtID(ext), 0);
    EXPECT_EQ(ext, L"QVR CMP T100");
}

TEST_F(USBAlDeviceIOTest, ReadTimeOutWaitsThenPauses)
{
    start(description());
    USBAlDeviceIO io;
    DEV_INFO info = record();
    ASSERT_EQ(io.OpenDevice(info), 0);
    qvrtest::ScopedFakeClock clock;
    BYTE buffer[16] = {};
    DWORD length = sizeof buffer;
    EXPECT_EQ(io.Read(buffer, length), E_FAIL);
    ASSERT_FALSE(reads().empty());
    EXPECT_EQ(reads().back().timeoutMs, 500u);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{2000});
}

TEST_F(USBAlDeviceIOTest, StatusAndJobTable)
{
    devsim::Description d = description();
    std::string table(255, '\0');
    table[4] = 3; // entry 0: state 3 only
    table[0] = 0x2A;
    table[1] = 0x01;
    d.usb.vendor[0x05u << 16] = table;
    start(d);
    device->setUsbStatus(std::string("\x04\x00\x1B\xA0\x32\x00\x00\xFF", 8));
    USBAlDeviceIO2 io;
    DEV_INFO info = record();
    ASSERT_EQ(io.OpenDevice(info), 0);
    BYTE status[8] = {};
    ASSERT_EQ(io.GetDevStatus(status, 8), 0);
    EXPECT_EQ(std::vector<BYTE>(status, status + 8), (std::vector<BYTE>{4, 0, 0x1B, 0xA0, 0x32, 0, 0, 0xFF}));

    std::vector<_tabJOB> jobs = {{}};
    DWORD count = 0;
    ASSERT_EQ(io.GetJobTable(jobs, count), 0);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(jobs[1].jobId, 0x12Au);
    EXPECT_EQ(jobs[1].status, 3);
    EXPECT_EQ(io.isPrinterJobTableEmpty(), TRUE);
    struct States {
        std::vector<BYTE> states;
        int empty;
    };
    for (const States& c :
         {States{{5}, FALSE}, States{{1}, FALSE}, States{{8}, FALSE}, States{{2, 3}, TRUE}}) {
        std::string t(255, '\0');
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            t[i * 5] = static_cast<char>(i + 1);
            t[i * 5 + 4] = static_cast<char>(c.states[i]);
        }
        device->setUsbVendorReply(0x05, 0, t);
        EXPECT_EQ(io.isPrinterJobTableEmpty(), c.empty) << int(c.states[0]);
    }
    device->refuseUsbVendorRequest(0x05, 0);
    EXPECT_EQ(io.isPrinterJobTableEmpty(), FALSE);
    EXPECT_EQ(io.GetJobTable(jobs, count), kDevIOFailed);
}

TEST_F(USBAlDeviceIOTest, StatusDocumentInChunks)
{
    devsim::Description d = description();
    d.usb.chunked[0x0D].bytes = "";
    start(d);
    const fs::path tmp = qvrtest::currentHome().tmp();
    // 0, 300 and 510 bytes cost 1, 2 and 3 chunk requests, into the buffer and the file alike.
    for (const auto& c : {std::pair<std::size_t, std::size_t>{0, 1}, {300, 2}, {510, 3}}) {
        const std::string doc = documentOf(c.first);
        devsim::Description changed = description();
        changed.usb.chunked[0x0D].bytes = doc;
        device.reset();
        start(changed);
        USBAlDeviceIO2 io;
        DEV_INFO info = record();
        ASSERT_EQ(io.OpenDevice(info), 0);
        BYTE* buffer = nullptr;
        DWORD length = 7;
        const fs::path file = tmp / ("sm" + std::to_string(c.first) + ".xml");
        ASSERT_EQ(io.GetSMXML(buffer, length, 1, plat::fromUtf8(file.string())), 0) << c.first;
        EXPECT_EQ(length, c.first);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), doc);
        EXPECT_EQ(buffer[c.first], 0);
        delete[] buffer;
        EXPECT_EQ(readFile(file), doc);
        EXPECT_EQ(chunkRequests(vendorRequests()), c.second) << c.first;
    }

    // A refused chunk (a device gone mid-read): what came before it in the buffer; the document
    // kept before stays whole, and nothing of the transfer is left beside it.
    device->refuseUsbVendorRequest(0x0D, 2);
    USBAlDeviceIO2 io;
    DEV_INFO info = record();
    ASSERT_EQ(io.OpenDevice(info), 0);
    BYTE* buffer = nullptr;
    DWORD length = 0;
    const fs::path part = tmp / "part.xml";
    std::ofstream(part) << documentOf(300);
    EXPECT_EQ(io.GetSMXML(buffer, length, 1, plat::fromUtf8(part.string())), kDevIOWriteFault);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), documentOf(255));
    delete[] buffer;
    EXPECT_EQ(readFile(part), documentOf(300));
    for (const auto& e : fs::directory_iterator(tmp))
        EXPECT_EQ(e.path().string().find("part.xml."), std::string::npos) << e.path();
    // A file that cannot be made: the buffer still comes.
    buffer = nullptr;
    EXPECT_EQ(io.GetSMXML(buffer, length, 1, plat::fromUtf8((tmp / "no" / "such" / "sm.xml").string())),
              kDevIOOpenFiles);
    ASSERT_NE(buffer, nullptr);
    delete[] buffer;
    // Without saving nothing is written.
    device->refuseUsbVendorRequest(0x0D, 2, false);
    buffer = nullptr;
    EXPECT_EQ(io.GetSMXML(buffer, length, 0, L""), 0);
    delete[] buffer;
    // A length beyond 16-bit chunk numbers is refused before any buffer.
    device->setUsbVendorReply(0x0D, 0, std::string("\0\0\x00\xFF\x01\x01\0\0", 8));
    buffer = nullptr;
    EXPECT_EQ(io.GetSMXML(buffer, length, 0, L""), kDevIOFailed);
    EXPECT_EQ(buffer, nullptr);
    USBAlDeviceIO2 closed;
    EXPECT_EQ(closed.GetSMXML(buffer, length, 0, L""), kDevIOFailed);
}

TEST_F(USBAlDeviceIOTest, Picture)
{
    const fs::path tmp = qvrtest::currentHome().tmp();
    struct Case {
        std::size_t size;
        std::optional<std::uint32_t> announced;
        long rc;
        std::size_t reads; // after the header
    };
    for (const Case& c :
         {Case{1024, {}, 0, 3}, Case{100000, {}, 0, 196}, Case{100001, {}, 1, 0}, Case{700, 900u, 1, 2}}) {
        devsim::Description d = description();
        d.usb.picture = documentOf(c.size);
        d.usb.pictureLength = c.announced;
        device.reset();
        start(d);
        USBAlDeviceIO2 io;
        DEV_INFO info = record();
        ASSERT_EQ(io.OpenDevice(info), 0);
        std::wstring path = plat::fromUtf8((tmp / ("p" + std::to_string(c.size) + ".gif")).string());
        EXPECT_EQ(io.GetPrinterImage2(path), c.rc) << c.size;
        EXPECT_EQ(fs::exists(plat::toUtf8(path)), c.rc == 0) << c.size;
        if (c.rc == 0) {
            EXPECT_EQ(readFile(plat::toUtf8(path)), d.usb.picture);
        }
        const auto r = reads();
        ASSERT_GE(r.size(), 1u);
        EXPECT_EQ(r.size() - 1, c.reads) << c.size;
        if (c.size == 1024) {
            EXPECT_EQ(r.back().length, 0u);
        }
    }
}
