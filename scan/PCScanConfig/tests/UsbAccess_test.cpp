// The server's USB device access against the simulated device's USB side, reached through the
// device-manager library and the loopback USB backend: the device ID, the registration frames and
// their bounds, the USB registration and fax-to-PC options, and the current-user document.
#include "QVRUsbDevice.h"
#include "RegistrationRequests.h"
#include "ScanToPCMonitor.h"

#include "common/FileUtil.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "qvrtest/child.h"
#include "qvrtest/home.h"

#include <plat/text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using QVR::DeviceIO::QVRDevice;
using QVR::DeviceIO::QVRUSBDevInfo;
using K = devsim::UsbRecord::Kind;

namespace {

constexpr std::uint16_t kVendor = 0x1A2B;
constexpr std::uint16_t kProduct = 0x3C4D;

// The device's USB side on a socket of the test's own, the process's USB backend pointed at it.
class Usb {
public:
    explicit Usb(devsim::Description d)
    {
        d.model = "QVR T100";
        d.usb.vendorId = kVendor;
        d.usb.productId = kProduct;
        if (!d.usb.deviceId)
            d.usb.deviceId = "MFG:QVR;MDL:QVR T100;";
        devsim::Options o;
        o.httpPort = 0;
        o.rawPort = 0;
        o.usbSocket = qvrtest::currentHome().tmp() / "devsim.usb";
        dev_ = std::make_unique<devsim::Device>(std::move(d), o);
        dev_->start();
        ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
    }
    ~Usb()
    {
        ::unsetenv("QVR_USB_BACKEND");
        dev_->stop();
    }
    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const auto& r : dev_->records().usb())
            if (r.kind == K::Write)
                out.push_back(r.data);
        return out;
    }
    void clear() { dev_->records().clear(); }

private:
    std::unique_ptr<devsim::Device> dev_;
};

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// A document of exactly n UTF-8 bytes (one two-byte character in it).
std::wstring documentOf(std::size_t n)
{
    return L"\u00e9" + std::wstring(n - 2, L'a');
}

} // namespace

TEST(ServerUsb, DeviceIdAndRegistrationFrames)
{
    devsim::Description d;
    d.usb.deviceId = bytes({0x00, 0x2A}) + "MFG:QVR;MDL:QVR T100;";
    d.usb.registrationReply = "<r>\xc3\xa9</r>";
    Usb usb(d);

    QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
    EXPECT_FALSE(info.IsBusy());
    EXPECT_EQ(info.DeviceId(), L"**MFG:QVR;MDL:QVR T100;");
    QVRDevice device;
    ASSERT_TRUE(device.Initialize(info));

    struct Case {
        std::size_t length;
        std::string header;
    } cases[] = {{300, bytes({0x1B, 0x9A, 0x03, 0x01, 0x00, 0x00, 0x01, 0x2C})},
                 {65535, bytes({0x1B, 0x9A, 0x03, 0x01, 0x00, 0x00, 0xFF, 0xFF})}};
    for (const Case& c : cases) {
        usb.clear();
        std::wstring reply = L"kept";
        ASSERT_TRUE(device.RegisterUserForScan2PC(documentOf(c.length), reply)) << c.length;
        EXPECT_EQ(reply, L"<r>\u00e9</r>");
        std::string sent;
        for (const std::string& w : usb.writes())
            sent += w;
        EXPECT_EQ(sent, c.header + plat::toUtf8(documentOf(c.length))) << c.length;
    }
    // One byte more than the length field carries: refused, nothing sent.
    usb.clear();
    std::wstring reply = L"kept";
    EXPECT_FALSE(device.RegisterUserForScan2PC(documentOf(65536), reply));
    EXPECT_EQ(reply, L"kept");
    EXPECT_TRUE(usb.writes().empty());
}

TEST(ServerUsb, RegistrationAnswersThatFail)
{
    struct Case {
        const char* name;
        std::string header;
    } cases[] = {
        {"not 1B 9A", bytes({0x1B, 0x9B, 0x03, 0x01, 0x00, 0x00, 0x00, 0x02})},
        {"longer than sent", bytes({0x1B, 0x9A, 0x03, 0x01, 0x00, 0x00, 0x00, 0x09})},
        {"length that wraps", bytes({0x1B, 0x9A, 0x03, 0x01, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"beyond the bound", bytes({0x1B, 0x9A, 0x03, 0x01, 0x00, 0x10, 0x00, 0x01})},
    };
    for (const Case& c : cases) {
        devsim::Description d;
        d.usb.registrationReply = "ok";
        d.usb.registrationHeader = c.header;
        Usb usb(d);
        QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
        QVRDevice device;
        ASSERT_TRUE(device.Initialize(info));
        std::wstring reply = L"kept";
        EXPECT_FALSE(device.RegisterUserForScan2PC(L"<r/>", reply)) << c.name;
        EXPECT_EQ(reply, L"kept") << c.name;
    }

    // A device that is not there is busy, and the registration fails at once.
    devsim::Description d;
    Usb usb(d);
    QVRUSBDevInfo absent(0x0BAD, 0x0BAD, L"Other");
    EXPECT_TRUE(absent.IsBusy());
    QVRDevice device;
    EXPECT_FALSE(device.Initialize(absent));
    std::wstring reply = L"kept";
    EXPECT_FALSE(device.RegisterUserForScan2PC(L"<r/>", reply));
    EXPECT_TRUE(usb.writes().empty());
}

TEST(ServerUsb, LocalUserRegistrationAndFaxOptions)
{
    devsim::Description d;
    d.usb.registrationReply = "<root><S2PC_Regi UserID=\"LOCAL_USB\" Result=\"REGI_BY\" RegiBy=\"dave\" "
                              "Current_User=\"erin\"/></root>";
    d.usb.faxToPcReplies = {"<root><F2PC_Opt Result=\"SUCCESS\"/></root>",
                            "<root><F2PC_Opt Result=\"SUCCESS \"/></root>"};
    Usb usb(d);

    struct Case {
        const wchar_t* type;
        bool ok;
        const wchar_t* result;
        const wchar_t* regiBy;
    } cases[] = {{L"ADD", false, L"REGI_BY", L"dave"}, {L"CHECK_CURRENT_USER", false, L"REGI_BY", L"erin"}};
    for (const Case& c : cases) {
        usb.clear();
        std::wstring result, regiBy;
        EXPECT_EQ(
            ScanToPCMonitor::RegisterLocalUSBUser(kVendor, kProduct, L"QVR T100", c.type, result, regiBy),
            c.ok);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(regiBy, c.regiBy);
        const std::string request = plat::toUtf8(PCScanConfig::BuildUsbScanToPcRegistrationXml(c.type));
        std::string sent;
        for (const std::string& w : usb.writes())
            sent += w;
        EXPECT_EQ(sent.substr(8), request);
    }
    EXPECT_EQ(PCScanConfig::BuildUsbScanToPcRegistrationXml(L"ADD"),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n\r<root>\n\r<S2PC_Regi UserID=\"LOCAL_USB\" "
              L"UniqueID=\"OBT1764418593349\" RegiType=\"ADD\" />\n\r</root>");

    // The options' frame, the fetch, and the answer's word.
    usb.clear();
    EXPECT_TRUE(ScanToPCMonitor::SetFax2PCOptionsOverUSB(kVendor, kProduct, L"QVR T100"));
    const std::string body = plat::toUtf8(PCScanConfig::BuildFaxToPcOptionXml());
    const auto n = static_cast<int>(body.size());
    std::vector<std::string> expected{bytes({0x1B, 0xF3, 0xFF, 0x00, 0, 0, n >> 8, n & 0xFF}) + body,
                                      bytes({0x1B, 0xF3, 0xFE, 0x00, 0, 0, 0, 0})};
    EXPECT_EQ(usb.writes(), expected);
    EXPECT_FALSE(ScanToPCMonitor::SetFax2PCOptionsOverUSB(kVendor, kProduct, L"QVR T100"));
    EXPECT_FALSE(ScanToPCMonitor::SetFax2PCOptionsOverUSB(0x0BAD, 0x0BAD, L"Other"));
}

TEST(ServerUsb, CurrentUserDocument)
{
    namespace fs = std::filesystem;
    const fs::path file =
        fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "ScanConfig" / "pcscan_leddevice_data.xml";
    auto read = [&] {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    ASSERT_TRUE(SaveLEDDeviceData(L"USB001", L"alice", true));
    EXPECT_EQ(read(),
              "<CurrentUser>\r\n<device userid=\"alice\" Port=\"USB001\" IsUSB=\"1\">alice</device>\r\n"
              "</CurrentUser>");
    // Each write replaces the one before; values are escaped.
    ASSERT_TRUE(SaveLEDDeviceData(L"10.0.0.5", L"b\"o<b>&\u00e9", false));
    EXPECT_EQ(read(), "<CurrentUser>\r\n<device userid=\"b&quot;o&lt;b&gt;&amp;\xc3\xa9\" Port=\"10.0.0.5\" "
                      "IsUSB=\"0\">b\"o&lt;b&gt;&amp;\xc3\xa9</device>\r\n</CurrentUser>");
}

// The child side: run from a folder without the device-manager library beside it.
TEST(ServerUsbChild, NoDeviceManager)
{
    QVRTEST_CHILD_ONLY("nolib");
    QVRUSBDevInfo info(kVendor, kProduct, L"QVR T100");
    EXPECT_TRUE(info.IsBusy());
    QVRDevice device;
    EXPECT_FALSE(device.Initialize(info));
    std::wstring reply = L"kept", result, regiBy;
    EXPECT_FALSE(device.RegisterUserForScan2PC(L"<r/>", reply));
    EXPECT_FALSE(
        ScanToPCMonitor::RegisterLocalUSBUser(kVendor, kProduct, L"QVR T100", L"ADD", result, regiBy));
    EXPECT_FALSE(ScanToPCMonitor::SetFax2PCOptionsOverUSB(kVendor, kProduct, L"QVR T100"));
}

TEST(ServerUsb, WithoutTheDeviceManagerTheDeviceIsBusy)
{
    devsim::Description d;
    d.usb.registrationReply = "<root><S2PC_Regi Result=\"ADD_OK\"/></root>";
    d.usb.faxToPcReplies = {"<root><F2PC_Opt Result=\"SUCCESS\"/></root>"};
    Usb usb(d);
    // The library is looked for beside the program only: the loader's search path, which holds it
    // here, is never asked.
    const std::filesystem::path folder = qvrtest::currentHome().tmp() / "nolib";
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "pcscanconfig_tests";
    std::filesystem::create_hard_link(std::filesystem::read_symlink("/proc/self/exe"), program);
    const char* backend = std::getenv("QVR_USB_BACKEND");
    auto r = qvrtest::runChild(program, {"--gtest_filter=ServerUsbChild.NoDeviceManager"},
                               {{qvrtest::kChildRoleVar, "nolib"},
                                {"QVR_USB_BACKEND", backend ? backend : ""},
                                {"LD_LIBRARY_PATH", std::filesystem::read_symlink("/proc/self/exe")
                                                        .parent_path()
                                                        .parent_path()
                                                        .append("lib")
                                                        .string()}},
                               60000);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
    EXPECT_TRUE(usb.writes().empty());
}
