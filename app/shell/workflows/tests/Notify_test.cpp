// The UI manager's notifications: the table of names, and the fax-to-PC and scan-to-PC steps
// against the simulated device's USB and network sides.
#include "ScanFaxRegistration.h"
#include "SourcesFixture.h"
#include "WorkflowFixture.h"

#include "common/XmlText.h"
#include "controls/CQVRAuthenticateDlg.h"
#include "controls/DialogHook.h"

#include "devicelist/DeviceList.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "qvrtest/devicelogin.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using wftest::attr;
using wftest::WorkflowTest;

namespace {

// The registration path of a device that wants the log-in, answering the bodies in turn; each
// client's first request is anonymous and gets the 401 of the log-in round, so every body answers
// two requests.
std::string registrationPath(const std::vector<std::string>& bodies)
{
    std::string xml = "<http><path name=\"/QVR/ScanFaxToPC.cgi\" auth=\"basic\" method=\"POST\">";
    for (const std::string& b : bodies)
        for (int twice = 0; twice < 2; ++twice)
            xml += "<answer status=\"200\" body=\"" + attr(b) + "\"/>";
    return xml + "</path></http>";
}

// The tag's value.
std::wstring tag(const std::wstring& text, const wchar_t* name)
{
    std::wstring v;
    XmlText::GetTagValue(text, name, v);
    return v;
}

} // namespace

TEST_F(WorkflowTest, NotificationTable)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* data;
        int current;
        int result;
        std::vector<int> messages;
        std::vector<std::pair<int, int>> tabs;
    } cases[] = {
        {L"refresh_device_list", L"", 4, 1, {UIManager::kReloadDeviceListEvent}, {{1, 1}}},
        {L"REFRESH_DEVICE_LIST", L"OLDTAB", 4, 1, {UIManager::kReloadDeviceListEvent}, {{4, 1}}},
        {L"REFRESH_DEVICE_LIST", L"oldtab", 0, 1, {UIManager::kReloadDeviceListEvent}, {{1, 1}}},
        {L"REFRESH_DEVICE_LIST", L"3", 4, 1, {UIManager::kReloadDeviceListEvent}, {{3, 1}}},
        {L"REFRESH_DEVICE_LIST", L"tab", 4, 1, {UIManager::kReloadDeviceListEvent}, {{0, 1}}},
        {L"Refresh_Device_List_Home", L"", 4, 1, {UIManager::kReloadDeviceListEvent}, {}},
        {L"REFRESH_FUNCTION_LIST", L"oldtab", 4, 1, {UIManager::kRefreshFunctionListEvent}, {}},
        {L"REFRESH_FUNCTION_LIST_HOME", L"", 4, 1, {UIManager::kRefreshFunctionListEvent}, {}},
        {L"UPDATE_DEVICE_STATUS_HOME", L"", 4, 1, {UIManager::kStatusEvent}, {}},
        {L"UPDATE_DEVICE_STATUS_ADVANCED", L"", 4, 1, {UIManager::kSelectHomeDeviceEvent}, {}},
        {L"ALERT_SETTING_CHANGE", L"x", 4, 0, {}, {}},
        {L"GET_DEVICE_STATUS", L"", 4, 1, {}, {}},
        {L"NO_SUCH_NOTIFICATION", L"1", 4, 0, {}, {}},
        {L"", L"", 4, 0, {}, {}},
    };
    for (const Case& c : cases) {
        window->messages.clear();
        selected.clear();
        currentTab = c.current;
        EXPECT_EQ(ui->NotifyManager(c.name, c.data), c.result) << plat::toUtf8(c.name);
        std::vector<int> got;
        for (auto& m : window->messages)
            got.push_back(m.type);
        EXPECT_EQ(got, c.messages) << plat::toUtf8(c.name);
        EXPECT_EQ(selected, c.tabs) << plat::toUtf8(c.name) << " " << plat::toUtf8(c.data);
    }
    wchar_t reply[100] = L"kept";
    EXPECT_EQ(ui->NotifyManagerWithReply(L"GET_NOTHING", L"", reply), 0);
    EXPECT_STREQ(reply, L"kept");
    EXPECT_EQ(ui->NotifyManagerWithReply(L"get_fax_status", L"", reply), 1);
    EXPECT_STREQ(reply, L"Not Available");
}

TEST_F(WorkflowTest, DeviceStatusAsksTheSelectedDevice)
{
    DeviceList* list = DeviceList::CreateInstance();
    sources::NetDevice sim;
    PrinterInfo net = sim.entry();
    net.uniqueid = 3;
    list->AssignSelectedPrinter(net);
    EXPECT_EQ(ui->NotifyManager(L"GET_DEVICE_STATUS", L""), 1);
    const int asked = sim.snmp().requestCount();
    EXPECT_GT(asked, 0);
    // Another unit answering at the address is not the saved one answering.
    PrinterInfo other = net;
    other.serialnumber = L"SN0009";
    list->AssignSelectedPrinter(other);
    EXPECT_EQ(ui->NotifyManager(L"GET_DEVICE_STATUS", L""), 0);
    list->AssignSelectedPrinter(net);
    // A device that stops answering is "not responding".
    sim.snmp().dropNext(1000);
    EXPECT_EQ(ui->NotifyManager(L"GET_DEVICE_STATUS", L""), 0);
    // A USB entry whose printer is not attached.
    PrinterInfo usb;
    usb.uniqueid = 4;
    usb.isusb = 1;
    usb.portname = L"USB077";
    usb.modelname = L"QVR T100";
    usb.status = 2;
    list->AssignSelectedPrinter(usb);
    EXPECT_EQ(ui->NotifyManager(L"GET_DEVICE_STATUS", L""), 0);
    DeviceList::DeleteInstance();
}

TEST_F(WorkflowTest, CredentialTypesAskTheirOwners)
{
    auto& prefs = logic(L"userpreferences");
    auto& alerts = logic(L"alertsettings");
    alerts.answers[L"alertsettings.smtp/get"] = {1, L"<userid>m</userid><password>p</password>"};
    struct Case {
        const wchar_t* type;
        wftest::RecordingLogic* owner;
        const wchar_t* control;
        bool found;
    } cases[] = {
        {L"smtp", &alerts, L"alertsettings.smtp", true},
        {L"Accounting", &prefs, L"userpreferences.accountingcredential", false},
        {L"SCANTOPC4PIN", &prefs, L"userpreferences.advancedcredential", false},
        {L"ADVANCED", &prefs, L"userpreferences.advancedcredential", false},
    };
    for (const Case& c : cases) {
        c.owner->events.clear();
        wchar_t result[1024] = L"";
        EXPECT_EQ(ui->GetAuthCredential(c.type, result, 1), c.found) << plat::toUtf8(c.type);
        ASSERT_EQ(c.owner->events.size(), 1u);
        EXPECT_EQ(c.owner->events[0].control, c.control);
        EXPECT_EQ(c.owner->events[0].event, L"get");
        if (c.found) {
            EXPECT_STREQ(result, L"<userid>m</userid><password>p</password>");
        }
    }
    // Not stored: the authentication dialog asks; Cancel gives nothing.
    DialogHook<CQVRAuthenticateDlg>::Set([](CQVRAuthenticateDlg& d) {
        d.UserField()->setText("mailer");
        d.PasswordField()->setText("pw&1");
        return d.TakeFields() ? 1 : 2;
    });
    wchar_t result[1024] = L"";
    EXPECT_TRUE(ui->GetAuthCredential(L"SMTP", result, 0));
    EXPECT_STREQ(result, L"<userid>mailer</userid><password>pw&amp;1</password>");
    DialogHook<CQVRAuthenticateDlg>::Set([](CQVRAuthenticateDlg&) { return 2; });
    EXPECT_FALSE(ui->GetAuthCredential(L"SMTP", result, 0));
    DialogHook<CQVRAuthenticateDlg>::Set(nullptr);
}

TEST_F(WorkflowTest, ScanLoginStoredDialogAndCancel)
{
    auto& scan = logic(L"pcscansettings");
    scan.answers[L"pcscansettings.actcred/get"] = {1, L"<userid>sc</userid><password>9876</password>"};
    DeviceData d;
    d.uniqueid = 3;
    d.ipaddress = L"10.9.8.7";
    ui->SetSelectedDevice(d);
    std::wstring text = L"before";
    EXPECT_EQ(ui->GetScanLogin(L"", &text, 1, 1), 0);
    EXPECT_EQ(text, L"<userid>sc</userid><password>9876</password>");

    scan.answers[L"pcscansettings.actcred/getallowedcredentiallen"] = {
        1, L"<maxuseridlen>20</maxuseridlen><maxuserpinlen>4</maxuserpinlen>"};
    int shown = 0;
    TypeScanId("", &shown);
    text = L"before";
    EXPECT_EQ(ui->GetScanLogin(L"", &text, 0, 1), ILoginMgr::kNoLoginStored);
    EXPECT_EQ(text, L"before");
    TypeScanId("sc", &shown);
    EXPECT_EQ(ui->GetScanLogin(L"", &text, 0, 1), 0);
    EXPECT_EQ(tag(text, L"userid"), L"sc");
    EXPECT_EQ(shown, 2);

    // The save flag keeps the stored account for the device named.
    scan.events.clear();
    EXPECT_EQ(ui->GetScanLoginForDevice(L"", L"10.1.1.1", &text, 0, 1, 1), 0);
    auto saved = scan.of(L"pcscansettings.actcred", L"set");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(tag(saved[0].data, L"devicename"), L"10.1.1.1");
    EXPECT_EQ(tag(saved[0].data, L"password"), L"9876");
    EXPECT_EQ(shown, 2);
}

// A device with a USB side on a socket of this test and an HTTP side on an address of its own.
class DeviceNotifyTest : public WorkflowTest {
protected:
    void SetUp() override
    {
        WorkflowTest::SetUp();
        fax = &logic(L"pcfaxsettings");
        scan = &logic(L"pcscansettings");
        StartUIManager();
    }
    void TearDown() override
    {
        if (device)
            device->stop();
        ::unsetenv("QVR_USB_BACKEND");
        StopUIManager();
        WorkflowTest::TearDown();
    }
    // Starts the device with the description's inner elements; with `serial` it answers SNMP with
    // that serial number, and the saved entry selected has `savedSerial`.
    void start(const std::string& inner, bool usb, const std::string& serial = "",
               const std::string& savedSerial = "")
    {
        devsim::Options o = devsim::Options::at(address.ip());
        o.snmpResponder = !serial.empty();
        if (usb) {
            o.usbSocket = qvrtest::currentHome().tmp() / "devsim.usb";
            ::setenv("QVR_USB_BACKEND", ("loopback:" + o.usbSocket.string()).c_str(), 1);
        }
        device =
            std::make_unique<devsim::Device>(devsim::parseDescription(description(inner, serial), "."), o);
        device->start();
        DeviceData d;
        d.uniqueid = 1;
        d.isusb = usb ? 1 : 0;
        d.ipaddress = usb ? L"" : plat::fromUtf8(address.ip());
        d.hostname = L"devicehost";
        d.portname = L"USB001";
        d.vendorid = 0x1A2B;
        d.productid = 0x3C4D;
        d.modelname = L"QVR T100";
        d.fullmodelname = L"QVR T100 Full";
        d.serialnumber = plat::fromUtf8(savedSerial);
        ui->SetSelectedDevice(d);
        if (!usb)
            qvrtest::StoreDeviceLogin(*ui, L"admin", L"s3cret");
    }
    // A unit of the test's model with the description's inner elements; with `serial` it answers
    // SNMP with that serial number.
    static std::string description(const std::string& inner, const std::string& serial)
    {
        std::string snmp;
        if (!serial.empty())
            snmp = std::string("<snmp><value oid=\"") + sources::k1284Oid +
                   "\" type=\"string\" value=\"MFG:QVR;MDL:QVR T100;\"/><value oid=\"" + sources::kSerialOid +
                   "\" type=\"string\" value=\"" + serial + "\"/></snmp>";
        return "<device model=\"QVR T100\"><user id=\"admin\" password=\"s3cret\"/>" + inner + snmp +
               "</device>";
    }
    // Selects a saved network device of its own at the address.
    void select(const qvrtest::LoopbackAddress& at, int id, const wchar_t* serial)
    {
        DeviceData d;
        d.uniqueid = id;
        d.ipaddress = plat::fromUtf8(at.ip());
        d.serialnumber = serial;
        ui->SetSelectedDevice(d);
    }
    // The bulk writes of the USB side.
    std::vector<std::string> usbWrites()
    {
        std::vector<std::string> out;
        for (auto& r : device->records().usb())
            if (r.kind == devsim::UsbRecord::Kind::Write)
                out.push_back(r.data);
        return out;
    }
    // The documents the HTTP side accepted.
    std::vector<std::string> posted() { return wftest::acceptedPosts(*device); }
    std::string usbSide(const std::string& reply, const std::string& vendor)
    {
        return "<usb vendor=\"0x1A2B\" product=\"0x3C4D\" deviceid=\"MFG:QVR;MDL:QVR T100;\"><fax2pc "
               "reply=\"" +
               attr(reply) + "\"/>" + vendor + "</usb>";
    }

    qvrtest::LoopbackAddress address;
    std::unique_ptr<devsim::Device> device;
    wftest::RecordingLogic* fax = nullptr;
    wftest::RecordingLogic* scan = nullptr;
};

TEST_F(DeviceNotifyTest, FaxSettingChangeOverUsbSuccess)
{
    start(usbSide("<root><F2PC_Opt Result=\"SUCCESS\"/></root>", ""), true);
    EXPECT_EQ(ui->NotifyManager(L"FAX_SETTING_CHANGE", L"2"), 1);
    auto writes = usbWrites();
    std::string body = plat::toUtf8(ScanFaxRegistration(nullptr).BuildFaxToPcOptionXml(L"2", nullptr));
    std::string head = {'\x1B', '\xF3', '\xFF', '\x00', 0, 0, 0, static_cast<char>(body.size())};
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], head + body);
    EXPECT_EQ(writes[1], std::string("\x1B\xF3\xFE\x00\x00\x00\x00\x00", 8));
    auto activated = fax->of(L"pcfaxsettings.sm", L"activate");
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0].data, L"<activate>1</activate>");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceNotifyTest, FaxSettingChangeOverUsbRefusedTellsWhy)
{
    const std::wstring conflict =
        std::wstring(ScanFaxRegistration::kFaxConflict) + ScanFaxRegistration::kFaxOptionOff;
    struct Case {
        std::string vendor;
        std::wstring message;
    } cases[] = {
        {"<vendor code=\"0xF3\" value=\"0\" reply=\"00 00 00 01 00 00 00 00\"/>", conflict},
        {"<vendor code=\"0xF3\" value=\"0\" reply=\"00 00 00 02 00 00 00 00\"/>",
         ScanFaxRegistration::kNotResponding},
        {"", ScanFaxRegistration::kNotResponding},
    };
    for (const Case& c : cases) {
        if (device)
            device->stop();
        boxes.clear();
        fax->events.clear();
        start(usbSide("<root><F2PC_Opt Result=\"FAILED\"/></root>", c.vendor), true);
        EXPECT_EQ(ui->NotifyManager(L"FAX_SETTING_CHANGE", L"1"), 0);
        ASSERT_EQ(boxes.size(), 1u) << c.vendor;
        EXPECT_EQ(boxes[0].text, c.message) << c.vendor;
        EXPECT_EQ(boxes[0].type, 0x30u);
        EXPECT_TRUE(fax->of(L"pcfaxsettings.sm", L"activate").empty());
    }
    // A reply that is not a document ends silently.
    device->stop();
    boxes.clear();
    start(usbSide("nonsense", ""), true);
    EXPECT_EQ(ui->NotifyManager(L"FAX_SETTING_CHANGE", L"1"), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DeviceNotifyTest, FaxSettingOffOverTheNetworkStillSendsTheOption)
{
    start(registrationPath({"<root><F2PC_Regi Result=\"NOT_EXIST\" InstanceID=\"17\"/></root>",
                            "<root><F2PC_Opt Result=\"FAILED\"/></root>"}),
          false);
    EXPECT_EQ(ui->NotifyManager(L"FAX_SETTING_CHANGE", L"0"), 1);
    auto sent = posted();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("RegiType=\"DELETE\""), std::string::npos);
    EXPECT_NE(sent[1].find("<F2PC_Opt EnableFax2PC=\"FALSE\""), std::string::npos);
    auto cred = fax->of(L"pcfaxsettings.actcred", L"set");
    ASSERT_EQ(cred.size(), 1u);
    EXPECT_EQ(tag(cred[0].data, L"devicename"), plat::fromUtf8(address.ip()));
    EXPECT_EQ(tag(cred[0].data, L"userid"), ui->ComputerName());
    auto activated = fax->of(L"pcfaxsettings.sm", L"activate");
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0].data, L"<activate>0</activate><instanceid>17</instanceid>");
    EXPECT_TRUE(fax->of(L"pcfaxsettings.actcred", L"setinstanceid").empty());
}

// A saved device replaced at its address by another unit: no registration, option or scan
// activation goes to the unit that answers, the user is told, and the status reads say so.
TEST_F(DeviceNotifyTest, AnotherDeviceAtTheAddressGetsNothingRegisteredForTheSavedOne)
{
    const std::string answers = registrationPath({"<root><F2PC_Regi Result=\"OK\" InstanceID=\"17\"/></root>",
                                                  "<root><F2PC_Opt Result=\"SUCCESS\"/></root>"});
    start(answers, false, "SN0002", "SN0001");
    EXPECT_EQ(ui->NotifyManager(L"FAX_SETTING_CHANGE", L"1"), 0);
    EXPECT_EQ(ui->NotifyManager(
                  L"SCAN_TO_PC_ACTIVATE",
                  (L"<add>1</add><portorip>" + plat::fromUtf8(address.ip()) + L"</portorip>").c_str()),
              0);
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_CRED_CHANGE", L"<isDeviceLCD>1</isDeviceLCD>"), 0);
    EXPECT_TRUE(posted().empty());
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes)
        EXPECT_EQ(box.text, ScanFaxRegistration::kAnotherDevice);
    EXPECT_TRUE(fax->of(L"pcfaxsettings.sm", L"activate").empty());
    wchar_t reply[100] = {};
    EXPECT_EQ(ui->NotifyManagerWithReply(L"GET_FAX_STATUS", L"", reply), 1);
    EXPECT_STREQ(reply, ScanFaxRegistration::kAnotherDevice);
    // The plug-ins' question, which tells nobody.
    EXPECT_EQ(ui->NotifyManager(L"ANOTHER_DEVICE_ANSWERS", L""), 1);
    EXPECT_EQ(boxes.size(), 3u);

    // The saved unit itself answering gets its registration.
    device->stop();
    boxes.clear();
    start(answers, false, "SN0001", "SN0001");
    EXPECT_EQ(ui->NotifyManager(L"ANOTHER_DEVICE_ANSWERS", L""), 0);
    EXPECT_EQ(ui->NotifyManager(L"FAX_SETTING_CHANGE", L"1"), 1);
    EXPECT_EQ(posted().size(), 2u);
    EXPECT_TRUE(boxes.empty());
}

// A device deleted from the list while another one is selected is told to drop this computer's
// fax-to-PC registration, by the address the deletion names; another unit answering there is
// sent nothing.
TEST_F(DeviceNotifyTest, ADeletedDeviceIsToldToDropTheFaxRegistration)
{
    start(registrationPath({"<root><F2PC_Regi Result=\"OK\" InstanceID=\"21\"/></root>"}), false, "SN0001",
          "SN0001");
    qvrtest::LoopbackAddress other;
    select(other, 2, L"SN0002");
    const std::wstring deleted = L"<usb>0</usb><portorip>" + plat::fromUtf8(address.ip()) +
                                 L"</portorip><deviceid>MFG:QVR;</deviceid><model>QVR T100</model>";
    EXPECT_EQ(ui->NotifyManager(L"FAX_TO_PC_DEREGISTER",
                                (deleted + L"<serialnumber>SN0001</serialnumber>").c_str()),
              1);
    std::vector<std::string> sent = posted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("<F2PC_Regi"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("RegiType=\"DELETE\""), std::string::npos) << sent[0];
    EXPECT_TRUE(boxes.empty());

    // The unit at the address is not the deleted one.
    device->records().clear();
    EXPECT_EQ(ui->NotifyManager(L"FAX_TO_PC_DEREGISTER",
                                (deleted + L"<serialnumber>SN0009</serialnumber>").c_str()),
              0);
    EXPECT_TRUE(posted().empty());
    EXPECT_TRUE(boxes.empty());
}

// A device deleted from the list while another one is selected: its scan-to-PC deactivation goes
// where it answers as itself, and nothing to the other unit of its model now at its saved address.
TEST_F(DeviceNotifyTest, ADeletedDeviceIsDeactivatedOnlyWhereItAnswers)
{
    const std::string answers = registrationPath({"<root><S2PC_Regi Result=\"OK\"/></root>"});
    start(answers, false, "SN0001", "SN0001");
    qvrtest::LoopbackAddress otherAddress;
    devsim::Options o = devsim::Options::at(otherAddress.ip());
    o.snmpResponder = true;
    devsim::Device other(devsim::parseDescription(description(answers, "SN0002"), "."), o);
    other.start();
    // The log-in would serve at the other unit too.
    select(otherAddress, 2, L"SN0002");
    qvrtest::StoreDeviceLogin(*ui, L"admin", L"s3cret");
    qvrtest::LoopbackAddress selectedAddress;
    select(selectedAddress, 3, L"SN0003");
    scan->answers[L"pcscansettings.actcred/get"] = {1, L"<userid>bob</userid>"};
    auto deactivation = [](const std::string& ip) {
        return L"<add>0</add><usb>0</usb><portorip>" + plat::fromUtf8(ip) +
               L"</portorip><isDeviceLCD>0</isDeviceLCD><serialnumber>SN0001</serialnumber>";
    };

    // Saved at the address where the other unit now answers.
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_ACTIVATE", deactivation(otherAddress.ip()).c_str()), 0);
    EXPECT_TRUE(wftest::acceptedPosts(other).empty());
    // At its own address.
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_ACTIVATE", deactivation(address.ip()).c_str()), 1);
    std::vector<std::string> sent = posted();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("RegiType=\"DELETE\""), std::string::npos) << sent[0];
    EXPECT_TRUE(wftest::acceptedPosts(other).empty());
    EXPECT_TRUE(boxes.empty());
    other.stop();
}

TEST_F(DeviceNotifyTest, ScanToPcActivateOverUsbTakesOverWhenConfirmed)
{
    start("<usb vendor=\"0x1A2B\" product=\"0x3C4D\" deviceid=\"MFG:QVR;MDL:QVR T100;\">"
          "<registration reply=\"&lt;root&gt;&lt;S2PC_Regi Result=&quot;REGI_BY&quot; "
          "RegiBy=&quot;carol&quot;/&gt;"
          "&lt;/root&gt;\"/></usb>",
          true);
    std::vector<std::wstring> asked;
    ConfirmSingleUser(asked);
    const wchar_t* data = L"<add>1</add><autoauth>0</autoauth><usb>1</usb><isDeviceLCD>0</isDeviceLCD>"
                          L"<vid>0x1A2B</vid><pid>0x3C4D</pid><model>QVR T100</model>";
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_ACTIVATE", data), 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(L"carol"), std::wstring::npos);
    auto writes = usbWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NE(writes[0].find("RegiType=\"ADD\""), std::string::npos);
    EXPECT_NE(writes[1].find("RegiType=\"OVERWRITE\""), std::string::npos);
    // With a panel nothing is sent.
    device->records().clear();
    EXPECT_EQ(
        ui->NotifyManager(L"SCAN_TO_PC_ACTIVATE", L"<add>1</add><usb>1</usb><isDeviceLCD>1</isDeviceLCD>"),
        1);
    EXPECT_TRUE(usbWrites().empty());
}

TEST_F(DeviceNotifyTest, CurrentUserCheck)
{
    start(registrationPath({"<S2PC_Regi Current_User=\"__NO_USER__\"/>",
                            "<S2PC_Regi Current_User=\"MALLORY\"/>", "<S2PC_Regi Current_User=\"me\"/>"}),
          false);
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER", L"<userid>ME</userid>"), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER", L"<userid>ME</userid>"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              L"Currently MALLORY is using Scan to PC so that your Scan to PC activation for QVR "
              L"T100 Full has been disabled.");
    EXPECT_EQ(boxes[0].type, 0x30u);
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER", L"<userid>ME</userid>"), 1);
    EXPECT_EQ(boxes.size(), 1u);

    // Another unit at the saved one's address is not asked for the saved one's user: its answer
    // would end the saved device's activation.
    device->stop();
    boxes.clear();
    start(registrationPath({"<S2PC_Regi Current_User=\"MALLORY\"/>"}), false, "SN0002", "SN0001");
    EXPECT_EQ(ui->NotifyManager(L"SCAN_TO_PC_NONLCD_CHECKCURRENTUSER", L"<userid>ME</userid>"), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(posted().empty());
}

TEST_F(DeviceNotifyTest, FaxActivationKeepsOneDeviceNameForItsRecords)
{
    start(registrationPath({"<root><F2PC_Regi Result=\"OK\" InstanceID=\"21\"/></root>",
                            "<root><F2PC_Opt Result=\"SUCCESS\"/></root>"}),
          false);
    // The device is shown by its host name (here the address text the test device answers on).
    DeviceData d;
    d.uniqueid = 1;
    d.ipaddress = L"10.20.30.40";
    d.hostname = plat::fromUtf8(address.ip());
    d.displayhostname = 1;
    ui->SetSelectedDevice(d);
    ui->SetLoginDialogTestHook([](std::wstring& user, std::wstring& password) {
        user = L"admin";
        password = L"s3cret";
        return true;
    });
    EXPECT_EQ(ui->NotifyManager(L"FAX_SETTING_CHANGE", L"1"), 1);
    ui->SetLoginDialogTestHook({});
    auto cred = fax->of(L"pcfaxsettings.actcred", L"set");
    auto ids = fax->of(L"pcfaxsettings.actcred", L"setinstanceid");
    ASSERT_EQ(cred.size(), 1u);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(tag(cred[0].data, L"devicename"), d.hostname);
    EXPECT_EQ(tag(ids[0].data, L"devicename"), d.hostname);
    EXPECT_EQ(tag(ids[0].data, L"instanceid"), L"21");
    auto activated = fax->of(L"pcfaxsettings.sm", L"activate");
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0].data, L"<activate>1</activate><instanceid>21</instanceid>");
}
