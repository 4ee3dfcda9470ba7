// The USB device transport and its framed exchanges against the simulated device.
#include "usb_fixture.h"

#include "deviceio/QVRDevice.h"

#include "UIManager.h"
#include "common/FileUtil.h"

#include "plat/text.h"
#include "qvrtest/fakeclock.h"

#include <fstream>

namespace {

using devsim::fromHex;
using K = devsim::UsbRecord::Kind;
using QVR::DeviceIO::QVRDevice;
using QVR::DeviceIO::QVRUSBDevInfo;
using usbtest::kProduct;
using usbtest::kVendor;

// A description of the device without touching it.
QVRUSBDevInfo infoFor(std::uint16_t product = kProduct)
{
    return QVRUSBDevInfo(
        VeltorFramework::Common::DM::SDMDeviceInfo(kVendor, product, L"", 0, L"QVR T100", 0));
}

// The whole content of a file, or "" when it is missing.
std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The copy of the configuration document.
std::filesystem::path cacheFile()
{
    return std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "QVR" / "QVR.xml";
}

// Everything written to the device, frame by frame.
std::vector<std::string> writes(usbtest::SimulatedUsb& sim)
{
    std::vector<std::string> out;
    for (auto& r : sim.records(K::Write))
        out.push_back(r.data);
    return out;
}

// Selects a device record whose state is `status`, for the exchanges that ask the UI manager.
struct SelectedDevice {
    explicit SelectedDevice(std::uint32_t status)
    {
        DeviceData d;
        d.isusb = 1;
        d.vendorid = kVendor;
        d.productid = kProduct;
        d.uniqueid = 1;
        d.status = status;
        UIManager::Instance()->SetSelectedDevice(d);
    }
    ~SelectedDevice() { UIManager::Instance()->ClearSelectedDevice(); }
};

struct UsbDevice : ::testing::Test {
    devsim::Description d = usbtest::description();
    std::unique_ptr<usbtest::SimulatedUsb> sim;
    QVRDevice dev;

    // Starts the device as described so far and initializes the transport for it.
    void start()
    {
        sim = std::make_unique<usbtest::SimulatedUsb>(d);
        ASSERT_TRUE(dev.Initialize(infoFor()));
    }
};

TEST_F(UsbDevice, OpenCloseAndUsability)
{
    start();
    QVRUSBDevInfo refused(kVendor, 0x0BAD, L"QVR T100"); // did not open when it was described
    QVRDevice unusable;
    EXPECT_FALSE(unusable.Initialize(refused));
    std::uint32_t n = 0;
    char buf[4];
    EXPECT_FALSE(unusable.Open());
    EXPECT_FALSE(unusable.Write("ab", 2, n));
    EXPECT_FALSE(unusable.Read(buf, 4, n));
    EXPECT_FALSE(unusable.Close());

    sim->clear();
    EXPECT_FALSE(dev.Write("ab", 2, n)); // not open yet
    EXPECT_TRUE(dev.Open());
    EXPECT_TRUE(dev.Open());
    EXPECT_EQ(sim->records(K::Open).size(), 1u);
    EXPECT_TRUE(dev.Write("ab", 2, n));
    EXPECT_EQ(dev.Reserved(9), 0);
    {
        QVRDevice second;
        ASSERT_TRUE(second.Initialize(infoFor()));
        EXPECT_TRUE(second.Open());
    } // destroyed while open: closed
    EXPECT_EQ(sim->records(K::Close).size(), 1u);
    EXPECT_TRUE(dev.Close());
    EXPECT_EQ(sim->records(K::Close).size(), 2u);
    EXPECT_FALSE(dev.IsOpen());

    QVRDevice absent;
    ASSERT_TRUE(absent.Initialize(infoFor(0x0BAD)));
    EXPECT_FALSE(absent.Open());
}

TEST_F(UsbDevice, EachExchangeSetsItsTimeoutProfile)
{
    d.usb.documents[0xF5].bytes = "<root/>";
    d.usb.documents[0xF4].bytes = "<DeviceCapability/>";
    d.usb.settings = "<PrinterSettingsInfo/>";
    d.usb.picture = fileText(std::filesystem::path(USB_TEST_FIXTURES) / "printer.png");
    d.usb.registrationReply = "<Result>OK</Result>";
    start();
    struct Case {
        const char* name;
        std::function<bool()> exchange;
        std::uint32_t whole, write, read, between;
        std::int32_t retries;
    };
    std::wstring text;
    int flag = 0;
    auto picture = qvrtest::currentHome().tmp() / "printer.png";
    const Case cases[] = {
        {"settings", [&] { return dev.GetDeviceSettings(text, flag); }, 2200, 1000, 1000, 200, -1},
        {"picture", [&] { return dev.GetPrintImage(plat::fromUtf8(picture.string())); }, 11000, 5000, 5000,
         1000, 0},
        {"document", [&] { return dev.GetQVRXML(text, flag); }, 20000, 7000, 10000, 2000, 1},
        {"capability", [&] { return dev.GetCapablity(text, flag); }, 12000, 5000, 5000, 2000, 0},
        {"registration", [&] { return dev.RegisterUserForScan2PC(L"<r/>", text); }, 12000, 5000, 5000, 2000,
         0},
    };
    for (const auto& c : cases) {
        sim->clear();
        EXPECT_TRUE(c.exchange()) << c.name;
        auto recs = sim->records();
        auto write = std::find_if(recs.begin(), recs.end(), [](auto& r) { return r.kind == K::Write; });
        auto profile = std::find_if(std::make_reverse_iterator(write), recs.rend(),
                                    [](auto& r) { return r.kind == K::Timeouts; });
        ASSERT_NE(profile, recs.rend()) << c.name;
        EXPECT_EQ(profile->whole, c.whole) << c.name;
        EXPECT_EQ(profile->write, c.write) << c.name;
        EXPECT_EQ(profile->read, c.read) << c.name;
        EXPECT_EQ(profile->between, c.between) << c.name;
        if (c.retries >= 0) {
            EXPECT_EQ(profile->retries, c.retries) << c.name;
        }
        EXPECT_EQ(write->timeoutMs, c.write) << c.name;
    }
}

TEST_F(UsbDevice, DocumentWriteFramesAndReplies)
{
    d.usb.documents[0xF6].acceptByte = 0;
    start();
    qvrtest::ScopedFakeClock clock;
    EXPECT_TRUE(dev.SetQVRXML(std::wstring(70000, L'a'), 0, 3000));
    auto w = writes(*sim);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].substr(0, 10), fromHex("1B 24 F5 02 00 00 00 01 11 70"));
    EXPECT_EQ(w[0].size(), 70010u);
    EXPECT_EQ(clock->sleeps(), std::vector<std::uint64_t>{3000});

    // The length counts UTF-8 bytes.
    sim->clear();
    EXPECT_TRUE(dev.SetQVRXML(L"<a>\u00e9\u20ac</a>", 999, 0));
    w = writes(*sim);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], fromHex("1B 24 F5 02 00 00 00 00 00 0C") + "<a>\xC3\xA9\xE2\x82\xAC</a>");
    EXPECT_FALSE(dev.IsOpen());

    // The solution document is refused: byte 9 of the reply is 0.
    EXPECT_FALSE(dev.SetSolutionQVRXML(L"<s/>", 0, 0));
    EXPECT_FALSE(dev.IsOpen());

    // A disconnected device is sent nothing.
    sim->clear();
    {
        SelectedDevice gone(5);
        EXPECT_FALSE(dev.SetQVRXML(L"<root/>", 0, 0));
        std::wstring doc;
        EXPECT_FALSE(dev.ReadStatusDocument(doc, false, L""));
    }
    EXPECT_TRUE(sim->records().empty());
}

TEST_F(UsbDevice, WriteRepliesAreJudgedByTheirLeadingBytesAndTheirFlag)
{
    struct Case {
        const char* reply;
        bool accepted;
    };
    const Case documents[] = {
        {"1B 24 00 00 00 00 00 00 00 01", true},  {"1B 24 F5 02 00 00 00 00 00 FF", true},
        {"1B 24 F5 02 00 00 00 00 00 00", false}, {"1B 25 F5 02 00 00 00 00 00 01", false},
        {"1A 24 F5 02 00 00 00 00 00 01", false},
    };
    const Case settings[] = {
        {"1B 23 00 00 00 00 00 00", true},
        {"1B 23 00 00 00 00 00 01", false},
        {"1B 24 00 00 00 00 00 00", false},
        {"00 23 00 00 00 00 00 00", false},
    };
    for (const auto& c : documents) {
        d.usb.documentWriteReplies[0xF5] = fromHex(c.reply);
        sim.reset();
        start();
        EXPECT_EQ(dev.SetQVRXML(L"<root/>", 0, 0), c.accepted) << c.reply;
        EXPECT_FALSE(dev.IsOpen());
    }
    for (const auto& c : settings) {
        d.usb.settingsWriteReply = fromHex(c.reply);
        sim.reset();
        start();
        EXPECT_EQ(dev.SetDeviceSettings(L"<s/>", 0, 0), c.accepted) << c.reply;
        EXPECT_FALSE(dev.IsOpen());
    }
}

TEST_F(UsbDevice, DocumentReadsAndTheCopyOnDisk)
{
    const std::string doc = "<root><QVRInfo>\xC3\xA9</QVRInfo></root>";
    d.usb.documents[0xF5].bytes = doc;
    d.usb.documents[0xF6].bytes = "";
    d.usb.documents[0xF4].bytes = "<DeviceCapability>\xE9</DeviceCapability>";
    start();
    std::wstring text;
    int flag = 0;
    ASSERT_TRUE(dev.GetQVRXML(text, flag));
    EXPECT_EQ(text, L"<root><QVRInfo>\u00e9</QVRInfo></root>");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(fileText(cacheFile()), doc);
    EXPECT_EQ(writes(*sim), (std::vector<std::string>{fromHex("1B 24 F5 00 00 00 00 00 00 00"),
                                                      fromHex("1B 24 F5 01 00 00 00 00 00 00")}));

    // An empty document: the data request is still sent.
    sim->clear();
    ASSERT_TRUE(dev.GetSolutionQVRXML(text, flag));
    EXPECT_EQ(text, L"");
    EXPECT_EQ(writes(*sim).size(), 2u);
    EXPECT_EQ(fileText(cacheFile()), "");

    // The capability document is 8-bit text; a flag already set fails the read.
    plat::setSystemCodePage("ISO-8859-1");
    EXPECT_TRUE(dev.GetCapablity(text, flag));
    EXPECT_EQ(text, L"<DeviceCapability>\u00e9</DeviceCapability>");
    plat::setSystemCodePage("UTF-8");
    flag = 1;
    EXPECT_FALSE(dev.GetCapablity(text, flag));

    QVRDevice absent;
    ASSERT_TRUE(absent.Initialize(infoFor(0x0BAD)));
    flag = 0;
    EXPECT_FALSE(absent.GetQVRXML(text, flag));
    EXPECT_EQ(flag, 1);
    flag = 0;
    EXPECT_FALSE(absent.GetDeviceSettings(text, flag));
    EXPECT_EQ(flag, 1);
}

TEST_F(UsbDevice, AnnouncedLengthsBeyondTheReplyFailCleanly)
{
    d.usb.documents[0xF5] = {"<root/>", 1, 0xFFFFFFFFu}; // far beyond any document
    d.usb.documents[0xF6] = {"<root/>", 1, 20u};         // longer than what comes
    d.usb.settings = "<s/>";
    d.usb.settingsLength = 0xFFFFFFF0u;
    d.usb.registrationReply = "ok";
    d.usb.registrationHeader = fromHex("1B 9A 03 01 FF FF FF FF");
    start();
    std::wstring text = L"kept";
    int flag = 0;
    EXPECT_FALSE(dev.GetQVRXML(text, flag));
    EXPECT_EQ(writes(*sim).size(), 1u); // no data request for an impossible length
    EXPECT_FALSE(dev.GetSolutionQVRXML(text, flag));
    EXPECT_FALSE(dev.GetDeviceSettings(text, flag));
    EXPECT_FALSE(dev.RegisterUserForScan2PC(L"<r/>", text));
    EXPECT_EQ(text, L"kept");
    EXPECT_FALSE(std::filesystem::exists(cacheFile()));
    EXPECT_FALSE(dev.IsOpen());
}

TEST_F(UsbDevice, SettingsAndRegistration)
{
    d.usb.settings = "<PrinterSettingsInfo>\xC3\xA9</PrinterSettingsInfo>";
    d.usb.registrationReply = "<Result>OK</Result>";
    start();
    std::wstring text;
    int flag = 0;
    ASSERT_TRUE(dev.GetDeviceSettings(text, flag));
    EXPECT_EQ(text, L"<PrinterSettingsInfo>\u00e9</PrinterSettingsInfo>");
    EXPECT_EQ(writes(*sim), (std::vector<std::string>{fromHex("1B 23 00 00 00 04 41 4C 4C 3F"),
                                                      fromHex("1B 23 00 00 00 04 44 41 54 41")}));
    sim->clear();
    EXPECT_TRUE(dev.SetDeviceSettings(L"<new\u00e9/>", 0, 0));
    EXPECT_EQ(writes(*sim), std::vector<std::string>{fromHex("1B 23 00 00 00 08") + "<new\xC3\xA9/>"});

    sim->clear();
    ASSERT_TRUE(dev.RegisterUserForScan2PC(L"<Register/>", text));
    EXPECT_EQ(text, L"<Result>OK</Result>");
    EXPECT_EQ(writes(*sim), std::vector<std::string>{fromHex("1B 9A 03 01 00 00 00 0B") + "<Register/>"});
}

TEST_F(UsbDevice, RefusedSettingsAndBadRegistrationHeader)
{
    d.usb.settingsRefuseByte = 1;
    d.usb.registrationHeader = fromHex("1B 00 03 01 00 00 00 00");
    start();
    EXPECT_FALSE(dev.SetDeviceSettings(L"<s/>", 0, 0));
    std::wstring reply = L"kept";
    EXPECT_FALSE(dev.RegisterUserForScan2PC(L"<r/>", reply));
    EXPECT_EQ(reply, L"kept");
    EXPECT_FALSE(dev.IsOpen());
}

TEST_F(UsbDevice, PictureIsStoredAndChecked)
{
    d.usb.picture = fileText(std::filesystem::path(USB_TEST_FIXTURES) / "printer.png");
    start();
    auto file = qvrtest::currentHome().tmp() / "printer.png";
    ASSERT_TRUE(dev.GetPrintImage(plat::fromUtf8(file.string())));
    EXPECT_EQ(fileText(file), d.usb.picture);
    EXPECT_EQ(writes(*sim),
              std::vector<std::string>{fromHex("1B 91 00 00 00 00 00 03 00 00 00 01 00 00 00 00")});
}

TEST_F(UsbDevice, PictureTooLongOrNotAPicture)
{
    d.usb.picture = std::string(100001, 'p');
    start();
    auto file = qvrtest::currentHome().tmp() / "printer.png";
    EXPECT_FALSE(dev.GetPrintImage(plat::fromUtf8(file.string())));
    EXPECT_FALSE(std::filesystem::exists(file));
    for (const auto& r : sim->records(K::Read))
        EXPECT_LE(r.length, 16u); // no body read
}

TEST_F(UsbDevice, JobAccountingResults)
{
    d.jobAccounting.quota[0] = 100;
    d.jobAccounting.used[0] = 7;
    d.jobAccounting.used[7] = 0x01020304;
    d.jobAccounting.group1[0] = 1;
    d.jobAccounting.group2[5] = 9;
    d.jobAccounting.answers = {{0xF6, false, {}, {}},
                               {0xF7, false, {}, {}},
                               {0xF1, false, fromHex("FF F1 00 00"), {}},
                               {0xF1, false, fromHex("00 F7") + std::string(78, '\0'), {}},
                               {0xF1, false, {}, 10000u}};
    start();
    char user[32] = "alice", password[32] = "secret";
    std::uint32_t status = 0xF1;
    EXPECT_EQ(dev.GetJobAccountingInfo(user, password, L"", L"", status), S_OK);
    EXPECT_EQ(status, 0xF1u);
    EXPECT_EQ(dev.JobAccountingTable().at(0), std::make_pair(100u, 7u));
    EXPECT_EQ(dev.JobAccountingTable().at(7), std::make_pair(0xFFFFFFFFu, 0x01020304u));
    EXPECT_EQ(dev.JobAccountingGroup1()[0], 1u);
    EXPECT_EQ(dev.JobAccountingGroup2()[5], 9u);
    auto w = writes(*sim);
    ASSERT_EQ(w.size(), 1u);
    std::string expected =
        fromHex("1B 91 00 00 00 00 00 04 00 00 00 01 00 00 00 B1") + std::string(177, '\0');
    expected.replace(16, 5, "alice");
    expected.replace(48, 6, "secret");
    EXPECT_EQ(w[0], expected);

    status = 0xF1;
    EXPECT_EQ(dev.GetJobAccountingInfo(user, password, L"", L"", status), E_FAIL); // FF F7: refused
    EXPECT_EQ(status, 0xF7u);
    status = 0xF1;
    EXPECT_EQ(dev.GetJobAccountingInfo(user, password, L"", L"", status), E_FAIL); // a 4-byte body
    EXPECT_EQ(dev.GetJobAccountingInfo(user, password, L"", L"", status), E_FAIL); // not FF: no answer
    EXPECT_EQ(status, 0xF1u);
    EXPECT_EQ(dev.GetJobAccountingInfo(user, password, L"", L"", status), E_FAIL); // 10000 announced
    EXPECT_FALSE(dev.IsOpen());
}

TEST_F(UsbDevice, JobAccountingWriteFailureIsAFailure)
{
    d.usb.failWrites = true;
    start();
    char user[32] = "alice", password[32] = "secret";
    std::uint32_t status = 0xF1;
    EXPECT_EQ(dev.GetJobAccountingInfo(user, password, L"", L"", status), E_FAIL);
    EXPECT_EQ(status, 5u);
    EXPECT_FALSE(dev.SetQVRXML(L"<root/>", 0, 0));
    EXPECT_FALSE(dev.IsOpen());
}

// What the job-accounting screen makes of a login's result and code: the quotas, its "not responding"
// message, its "invalid user" message, or a page without data and no message.
std::string screenSees(HRESULT result, std::uint32_t code)
{
    const bool noError = code == 0xF1 || code == 0xF6;
    if (noError)
        return result >= 0 ? "quotas" : "not responding";
    return code == 0xF5 || code == 0xF7 || code == 0xF8 ? "invalid user" : "no data";
}

TEST_F(UsbDevice, JobAccountingScreenTellsEachFailureApart)
{
    d.jobAccounting.answers = {{0xF1, true, {}, {}},
                               {0xF1, false, fromHex("00 F1") + std::string(78, '\0'), {}},
                               {0xF1, false, fromHex("FF F1 00 00"), {}},
                               {0xF5, false, {}, {}},
                               {0xF2, false, {}, {}},
                               {0xF6, false, {}, {}}};
    start();
    struct Case {
        const char* reply;
        HRESULT result;
        std::uint32_t code;
        const char* seen;
    } cases[] = {
        {"no reply", E_FAIL, 0xF1, "not responding"},
        {"a body that does not answer the login", E_FAIL, 0xF1, "not responding"},
        {"an accepted login without its table", E_FAIL, 0xF1, "not responding"},
        {"login failed", E_FAIL, 0xF5, "invalid user"},
        {"no hard disk", E_FAIL, 0xF2, "no data"},
        {"logged in", S_OK, 0xF1, "quotas"},
    };
    char user[32] = "alice", password[32] = "secret";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        std::uint32_t code = 0xF1; // as the screen presets it
        const HRESULT result = dev.GetJobAccountingInfo(user, password, L"", L"", code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(screenSees(result, code), c.seen);
    }

    // A device that takes no write: code 5, a failure, so the screen never reads a table it did not get.
    d.usb.failWrites = true;
    sim.reset();
    start();
    std::uint32_t code = 0xF1;
    HRESULT result = dev.GetJobAccountingInfo(user, password, L"", L"", code);
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(screenSees(result, code), "no data");

    // A device that is gone: nothing sent, the code untouched.
    sim.reset();
    code = 0xF1;
    result = dev.GetJobAccountingInfo(user, password, L"", L"", code);
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(screenSees(result, code), "not responding");
}

TEST_F(UsbDevice, VendorReadsForward)
{
    d.usb.vendor[0x02u << 16] = fromHex("04 01 02 03 04 05 06 07");
    d.usb.chunked[0x0D].bytes = "<StatusMonitorInfo/>";
    start();
    DeviceStatusBytes status{};
    EXPECT_TRUE(dev.ReadDeviceStatus(status));
    EXPECT_EQ(status[0], 0x04);
    std::wstring doc;
    EXPECT_TRUE(dev.ReadStatusDocument(doc, false, L""));
    EXPECT_EQ(doc, L"<StatusMonitorInfo/>");
    QVRDevice unusable;
    EXPECT_FALSE(unusable.ReadDeviceStatus(status));
}

} // namespace
