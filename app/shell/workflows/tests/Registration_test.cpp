// Scan-to-PC and fax-to-PC registration: the request texts, the identifiers and the device's
// answers over HTTP, against the simulated device with its log-in round.
#include "RegistrationReply.h"
#include "ScanFaxRegistration.h"
#include "WorkflowFixture.h"

#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "devsim/device.h"
#include "plat/path.h"
#include "plat/text.h"
#include "qvrtest/devicelogin.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using wftest::attr;
using wftest::WorkflowTest;

namespace {

const std::wstring kHead = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n\r<root>\n\r";
const std::wstring kTail = L"\n\r</root>";

} // namespace

TEST(ScanFaxRequests, TextsAreByteExact)
{
    using R = ScanFaxRegistration;
    struct Case {
        std::wstring built, expected;
    } cases[] = {
        {R::ScanToPcRequest(L"scan1", L"", L"a0ff101234", L"ADD"),
         L"<S2PC_Regi UserID=\"scan1\" UniqueID=\"a0ff101234\" RegiType=\"ADD\" />"},
        {R::ScanToPcRequest(L"scan1", L"81dc", L"u1", L"DELETE"),
         L"<S2PC_Regi UserID=\"scan1\" UserPIN=\"81dc\" UniqueID=\"u1\" RegiType=\"DELETE\" />"},
        {R::ScanToPcRequest(L"a&b<c\"d", L"p\"1", L"u&", L"OVERWRITE"),
         L"<S2PC_Regi UserID=\"a&amp;b&lt;c&quot;d\" UserPIN=\"p&quot;1\" UniqueID=\"u&amp;\" "
         L"RegiType=\"OVERWRITE\" />"},
        {R::CurrentUserRequest(), L"<S2PC_Regi RegiType=\"CHECK_CURRENT_USER\" />"},
        {R::UsbScanToPcRequest(L"ADD"),
         L"<S2PC_Regi UserID=\"LOCAL_USB\" UniqueID=\"OBT1764418593349\" RegiType=\"ADD\" />"},
        {R::FaxToPcRequest(L"PC1", L"1234567890123456", true),
         L"<F2PC_Regi UserID=\"PC1\" UniqueID=\"1234567890123456\" RegiType=\"ADD\"/>"},
        {R::FaxToPcRequest(L"PC1", L"x", false),
         L"<F2PC_Regi UserID=\"PC1\" UniqueID=\"x\" RegiType=\"DELETE\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, kHead + c.expected + kTail);

    struct Option {
        const wchar_t* option;
        bool enabled;
        const wchar_t* element;
    } options[] = {
        {L"0", false, L"<F2PC_Opt EnableFax2PC=\"FALSE\" PrintFax=\"FALSE\" />"},
        {L"1", true, L"<F2PC_Opt EnableFax2PC=\"TRUE\" PrintFax=\"FALSE\" />"},
        {L"2", true, L"<F2PC_Opt EnableFax2PC=\"TRUE\" PrintFax=\"TRUE\" />"},
        {L"3", true, L"<F2PC_Opt EnableFax2PC=\"TRUE\" PrintFax=\"FALSE\" />"},
    };
    ScanFaxRegistration reg(nullptr);
    for (const Option& o : options) {
        bool enabled = !o.enabled;
        EXPECT_EQ(reg.BuildFaxToPcOptionXml(o.option, &enabled), kHead + o.element + kTail) << o.option;
        EXPECT_EQ(enabled, o.enabled) << o.option;
    }
}

TEST(ScanFaxRequests, Identifiers)
{
    EXPECT_EQ(ScanFaxRegistration::PanelPin(L"1234"), L"81dc9bdb52d04dc20036dbd8313ed055");
    EXPECT_EQ(ScanFaxRegistration::PanelPin(L""), L"");
    // Only 31 bytes of a long password fit the buffer with its terminator.
    EXPECT_EQ(ScanFaxRegistration::PanelPin(std::wstring(40, L'x')),
              ScanFaxRegistration::PanelPin(std::wstring(31, L'x')));
    const std::uint8_t bytes[8] = {0x0A, 0x00, 0xFF, 0x10, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(ScanFaxRegistration::UniqueIdFromBytes(bytes), L"a0ff101234");
    std::wstring fresh = ScanFaxRegistration::NewUniqueId();
    EXPECT_GE(fresh.size(), 8u);
    EXPECT_LE(fresh.size(), 16u);
    EXPECT_NE(fresh, ScanFaxRegistration::NewUniqueId());
    EXPECT_EQ(ScanFaxRegistration::PadFaxUniqueId(L"192.168.1.5"), L"192.168.1.500000");
    EXPECT_EQ(ScanFaxRegistration::PadFaxUniqueId(L"192.168.100.200"), L"192.168.100.2000");
    EXPECT_EQ(ScanFaxRegistration::PadFaxUniqueId(L"12345678901234567"), L"12345678901234567");
}

TEST(ScanFaxRequests, LedDeviceFile)
{
    ScanFaxRegistration reg(nullptr);
    std::wstring port = L"p", user = L"u";
    EXPECT_TRUE(reg.ReadLedDeviceUser(&port, &user));
    EXPECT_EQ(port, L"p");
    EXPECT_EQ(user, L"u");
    std::filesystem::path file = plat::toPath(FileUtil::GetAllUsersFolder()) / "ScanConfig";
    std::filesystem::create_directories(file);
    std::ofstream(file / "pcscan_leddevice_data.xml")
        << "<root><CurrentUser><entry userid=\"bob\" Port=\"USB001\"/><entry "
           "userid=\"x\"/></CurrentUser></root>";
    EXPECT_TRUE(reg.ReadLedDeviceUser(&port, &user));
    EXPECT_EQ(port, L"USB001");
    EXPECT_EQ(user, L"bob");
}

// A simulated device on an address of this test that wants the stored log-in and answers
// "/QVR/ScanFaxToPC.cgi" with the scripted bodies, one per request.
class RegistrationTest : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        DeviceData d;
        d.uniqueid = 1;
        d.ipaddress = host();
        d.fullmodelname = L"QVR T100 Full";
        ui->SetSelectedDevice(d);
        StartUIManager();
        qvrtest::StoreDeviceLogin(*ui, L"admin", L"s3cret");
        scan = &logic(L"pcscansettings");
        fax = &logic(L"pcfaxsettings");
    }
    void TearDown() override
    {
        if (device)
            device->stop();
        StopUIManager();
        WorkflowTest::TearDown();
    }
    // Starts the device answering the bodies in turn; each client's first request is anonymous and
    // gets the 401 of the log-in round, so every body answers two requests.
    void serve(const std::vector<std::string>& bodies)
    {
        if (device)
            device->stop();
        std::string xml = "<device model=\"QVR T100\"><user id=\"admin\" password=\"s3cret\"/><http>"
                          "<path name=\"/QVR/ScanFaxToPC.cgi\" auth=\"basic\" method=\"POST\">";
        for (const std::string& b : bodies)
            for (int twice = 0; twice < 2; ++twice)
                xml += "<answer status=\"200\" body=\"" + attr(b) + "\" type=\"text/xml\"/>";
        xml += "</path></http></device>";
        device = std::make_unique<devsim::Device>(devsim::parseDescription(xml, "."),
                                                  devsim::Options::at(address.ip()));
        device->start();
    }
    // The request documents the device accepted with the log-in, in order.
    std::vector<std::string> accepted() { return wftest::acceptedPosts(*device); }
    std::wstring host() const { return plat::fromUtf8(address.ip()); }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
    wftest::RecordingLogic* scan = nullptr;
    wftest::RecordingLogic* fax = nullptr;
};

TEST_F(RegistrationTest, ScanToPcResultWords)
{
    const std::wstring duplicate =
        L"It is not possible to enable scan from device panel due to duplicate Scan ID, "
        L"please try with different Scan ID.";
    const std::wstring full = L"It is not possible to enable scan from device panel because number of users "
                              L"supported has exceeded.";
    struct Case {
        std::string reply;
        bool silent;
        bool ok;
        std::wstring message; // empty: none
    } cases[] = {
        {"<root><S2PC_Regi Result=\"REGI_OK_DONE\" InstanceID=\"77\"/></root>", false, true, L""},
        {"<root><S2PC_Regi Result=\"NOT_EXIST\"/></root>", false, true, L""},
        {"<root><S2PC_Regi Result=\"DUPLICATE_USER\"/></root>", false, false, duplicate},
        {"<root><S2PC_Regi Result=\"DUPLICATE_USER\"/></root>", true, false, L""},
        {"<root><S2PC_Regi Result=\"LIST_FULL\"/></root>", false, false, full},
        {"<root><S2PC_Regi Result=\"REGI_BY\"/></root>", false, false, L""},
        {"<root><S2PC_Regi Result=\"ok\"/></root>", false, false, ScanFaxRegistration::kNotResponding},
        {"not xml", false, false, L""},
        {"<root><Other Result=\"OK\"/></root>", false, false, L""},
    };
    scan->answers[L"pcscansettings.actcred/setinstanceid"] = {1, L""};
    for (const Case& c : cases) {
        serve({c.reply});
        boxes.clear();
        scan->events.clear();
        ScanFaxRegistration reg(ui);
        std::wstring word;
        EXPECT_EQ(reg.RegisterScanToPc(host(), L"scan&1", L"", L"u1", L"ADD", c.silent, &word), c.ok)
            << c.reply;
        ASSERT_EQ(boxes.size(), c.message.empty() ? 0u : 1u) << c.reply;
        if (!c.message.empty()) {
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].type, 0x40u);
        }
        ASSERT_EQ(accepted().size(), 1u) << c.reply;
        EXPECT_EQ(accepted()[0], plat::toUtf8(kHead) +
                                     "<S2PC_Regi UserID=\"scan&amp;1\" UniqueID=\"u1\" RegiType=\"ADD\" />" +
                                     plat::toUtf8(kTail));
        auto ids = scan->of(L"pcscansettings.actcred", L"setinstanceid");
        auto unique = scan->of(L"pcscansettings.actcred", L"setuniqueid");
        EXPECT_EQ(ids.size(), c.ok ? 1u : 0u) << c.reply;
        EXPECT_EQ(unique.size(), c.ok ? 1u : 0u) << c.reply;
        if (c.ok) {
            std::wstring name, id;
            XmlText::GetTagValue(ids[0].data, L"devicename", name);
            XmlText::GetTagValue(unique[0].data, L"uniqueid", id);
            EXPECT_EQ(name, host());
            EXPECT_EQ(id, L"u1");
        }
    }
    // The settings must confirm the instance id.
    scan->answers[L"pcscansettings.actcred/setinstanceid"] = {0, L""};
    serve({"<root><S2PC_Regi Result=\"OK\" InstanceID=\"9\"/></root>"});
    std::wstring word;
    EXPECT_FALSE(ScanFaxRegistration(ui).RegisterScanToPc(host(), L"s", L"", L"u", L"ADD", false, &word));
}

TEST_F(RegistrationTest, FaxToPcAnswers)
{
    const std::wstring conflict = std::wstring(ScanFaxRegistration::kFaxConflict);
    struct Case {
        std::string reply;
        bool ok;
        std::wstring message;
    } cases[] = {
        {"<root><F2PC_Regi Result=\"OK\" InstanceID=\"i5\"/></root>", true, L""},
        {"<root><F2PC_Regi Result=\"NOT_EXIST\"/></root>", true, L""},
        {"<root><F2PC_Regi Result=\"FAX2PC_DISABLE\"/></root>", false,
         conflict + ScanFaxRegistration::kFaxOptionOff},
        {"<root><F2PC_Regi Result=\"REGI_BY\" RegiBy=\"OTHERPC\"/></root>", false,
         conflict + L" The device is already associated with OTHERPC"},
        {"<root><F2PC_Regi Result=\"BUSY\"/></root>", false, ScanFaxRegistration::kNotResponding},
        {"<root/>", false, ScanFaxRegistration::kNotResponding},
        {"garbage", false, L"Cannot enable Fax to PC from the Device. Please check the connection"},
    };
    for (const Case& c : cases) {
        serve({c.reply});
        boxes.clear();
        fax->events.clear();
        std::wstring instance;
        EXPECT_EQ(ScanFaxRegistration(ui).RegisterFaxToPc(host(), L"PC1", L"10.1.2.3", &instance, true), c.ok)
            << c.reply;
        ASSERT_EQ(boxes.size(), c.message.empty() ? 0u : 1u) << c.reply;
        if (!c.message.empty()) {
            EXPECT_EQ(boxes[0].text, c.message) << c.reply;
        }
        ASSERT_EQ(accepted().size(), 1u);
        EXPECT_NE(accepted()[0].find("UniqueID=\"10.1.2.300000000\""), std::string::npos);
        EXPECT_EQ(fax->of(L"pcfaxsettings.actcred", L"setuniqueid").size(),
                  c.reply.find("\"OK\"") != std::string::npos ? 1u : 0u);
    }
    // A device that cannot be reached.
    device->stop();
    boxes.clear();
    std::wstring instance;
    EXPECT_FALSE(ScanFaxRegistration(ui).RegisterFaxToPc(host(), L"PC1", L"1", &instance, false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ScanFaxRegistration::kNotResponding);
}

TEST_F(RegistrationTest, FaxToPcOptionNeedsSuccess)
{
    struct Case {
        std::string reply;
        bool ok;
    } cases[] = {
        {"<root><F2PC_Opt Result=\"SUCCESS\"/></root>", true},
        {"<root><F2PC_Opt Result=\"Success\"/></root>", false},
        {"not xml", false},
        {"<root/>", false},
    };
    ScanFaxRegistration reg(ui);
    std::wstring request = reg.BuildFaxToPcOptionXml(L"1", nullptr);
    for (const Case& c : cases) {
        serve({c.reply});
        EXPECT_EQ(reg.SendFaxToPcOption(host(), request), c.ok) << c.reply;
    }
}

TEST_F(RegistrationTest, CurrentUserAndNoPanelTakeOver)
{
    serve({"<root><S2PC_Regi Result=\"REGI_BY\"/></root>", "<root><S2PC_Regi Current_User=\"alice\"/></root>",
           "<root><S2PC_Regi Result=\"OK\" InstanceID=\"3\"/></root>"});
    // The account the dialog takes (whether the settings keep it or not): no PIN.
    scan->answers[L"pcscansettings.actcred/get"] = {1, L"<userid>bob</userid>"};
    scan->answers[L"pcscansettings.actcred/setinstanceid"] = {1, L""};
    scan->answers[L"pcscansettings.actcred/getallowedcredentiallen"] = {
        1, L"<maxuseridlen>20</maxuseridlen><maxuserpinlen>4</maxuserpinlen>"};
    std::vector<std::wstring> asked;
    ConfirmSingleUser(asked);
    TypeScanId("bob");
    EXPECT_TRUE(ui->ActivateScanToPcNoPanelDevice(host(), true, false));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(L"alice"), std::wstring::npos);
    auto sent = accepted();
    ASSERT_EQ(sent.size(), 3u);
    // One new unique id throughout.
    EXPECT_NE(sent[0].find("UserID=\"bob\" UniqueID="), std::string::npos);
    EXPECT_NE(sent[0].find("RegiType=\"ADD\""), std::string::npos);
    EXPECT_NE(sent[1].find("CHECK_CURRENT_USER"), std::string::npos);
    EXPECT_NE(sent[2].find("RegiType=\"OVERWRITE\""), std::string::npos);
    auto id = [](const std::string& s) { return s.substr(s.find("UniqueID=")); };
    EXPECT_EQ(id(sent[0]).substr(0, 28), id(sent[2]).substr(0, 28));

    // With automatic authentication the stored password itself is the PIN of such a device.
    serve({"<root><S2PC_Regi Result=\"OK\" InstanceID=\"4\"/></root>"});
    scan->answers[L"pcscansettings.actcred/get"] = {1, L"<userid>bob</userid><password>pw</password>"};
    EXPECT_TRUE(ui->ActivateScanToPcNoPanelDevice(host(), true, true));
    ASSERT_EQ(accepted().size(), 1u);
    EXPECT_NE(accepted()[0].find("UserID=\"bob\" UserPIN=\"pw\""), std::string::npos);
}

TEST_F(RegistrationTest, PanelDeviceSendsDigestAndKeepsTheUniqueId)
{
    serve({"<root><S2PC_Regi Result=\"OK\" InstanceID=\"3\"/></root>"});
    scan->answers[L"pcscansettings.actcred/get"] = {
        1, L"<userid>bob</userid><password>1234</password><uniqueid>abc123</uniqueid>"};
    scan->answers[L"pcscansettings.actcred/setinstanceid"] = {1, L""};
    EXPECT_TRUE(ui->ActivateScanToPcPanelDevice(host(), true, true));
    auto sent = accepted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("UserID=\"bob\" UserPIN=\"81dc9bdb52d04dc20036dbd8313ed055\" UniqueID=\"abc123\" "
                           "RegiType=\"ADD\""),
              std::string::npos);
    // Automatic authentication saves the stored account for the device.
    EXPECT_EQ(scan->of(L"pcscansettings.actcred", L"set").size(), 1u);
}

TEST_F(RegistrationTest, ReplyReaderTakesTheFirstElement)
{
    RegistrationReply r;
    EXPECT_TRUE(r.Read(L"<a><b><S2PC_Regi Result=\"1\"/></b><S2PC_Regi Result=\"2\"/></a>", L"S2PC_Regi"));
    EXPECT_EQ(r.Attribute(L"Result"), L"1");
    EXPECT_FALSE(r.Has(L"InstanceID"));
    EXPECT_FALSE(r.Read(L"", L"S2PC_Regi"));
    EXPECT_FALSE(r.Read(L"<a", L"S2PC_Regi"));
}
