// The device-settings log-in dialog: the device's location over SNMP off the GUI thread, the
// stored log-in, the field limits and the right-to-left layout.
#include "FakeDialogHost.h"
#include "TestApp.h"

#include "controls/CDevSettingLoginDlg.h"
#include "credentials/CredentialRecord.h"

#include "devsim/device.h"
#include "devsim/snmp_agent.h"
#include "plat/text.h"
#include "qvrtest/loopback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace {

const char kEmptyStore[] = "<QVRConfig><preferences><deviceauth/><advanced><userid/><password/></advanced>"
                           "</preferences></QVRConfig>";

// The credential document as the page set ships it.
void WriteEmptyStore()
{
    auto p = CredentialRecord::DocumentPath();
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << kEmptyStore;
}

std::string ReadStore()
{
    std::ifstream in(CredentialRecord::DocumentPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A device that answers SNMP only, with a UTF-8 location, on an address of its own.
struct SnmpDevice {
    explicit SnmpDevice(const std::string& community, bool responder = false,
                        const std::string& location = "B\u00e2timent 2, \u4e8c\u697c")
    {
        devsim::Options o = devsim::Options::at(addr.ip());
        o.httpPort = 0;
        o.rawPort = 0;
        o.snmpResponder = responder;
        device = std::make_unique<devsim::Device>(
            devsim::parseDescription("<device model=\"QVR T100\"><snmp community=\"" + community +
                                         "\"><location>" + location + "</location></snmp></device>",
                                     "."),
            o);
        device->start();
    }
    std::wstring ip() const { return plat::fromUtf8(addr.ip()); }
    qvrtest::LoopbackAddress addr;
    std::unique_ptr<devsim::Device> device;
};

class DevSettingLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        WriteEmptyStore();
    }
    void TearDown() override { CDevSettingLoginDlg::SetTestHook(nullptr); }
    // Selects a network device at the address with the status.
    void Select(const std::wstring& ip, int status = 2) { host.device = {true, false, ip, status}; }
    FakeDialogHost host;
};

TEST_F(DevSettingLoginTest, MarkupInTheLocationIsShownAsText)
{
    SnmpDevice dev("public", false, "&lt;img src=x&gt;&lt;b&gt;Lab");
    Select(dev.ip());
    QString location;
    Qt::TextFormat format = Qt::AutoText;
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        ASSERT_TRUE(d.WaitForLocation(10000));
        location = d.LocationField()->text();
        format = d.LocationField()->textFormat();
        d.CancelButton()->click();
    });
    CDevSettingLoginDlg dlg;
    dlg.DoModal();
    EXPECT_TRUE(location.startsWith(QStringLiteral("<img"))) << location.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(dlg.IpField()->textFormat(), Qt::PlainText);
}

TEST_F(DevSettingLoginTest, LocationFromSnmpdWithTheConfiguredCommunity)
{
    SnmpDevice dev("cmty");
    Select(dev.ip());
    host.community = L"cmty";
    host.oem[L"oem.strings.pylologin"] = L"Type the administrator's ID and password";
    std::wstring ip, location, message;
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        ASSERT_TRUE(d.WaitForLocation(10000));
        ip = d.IpField()->text().toStdWString();
        location = d.LocationField()->text().toStdWString();
        message = d.findChild<QLabel*>("1111")->text().toStdWString();
        EXPECT_TRUE(SaveScreenshot(d, "CDevSettingLoginDlg"));
        d.CancelButton()->click();
    });
    CDevSettingLoginDlg dlg;
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_EQ(ip, dev.ip());
    std::wstring full = L"B\u00e2timent 2, \u4e8c\u697c";
    EXPECT_EQ(location, CDevSettingLoginDlg::FitLocation(full, QFontMetrics(dlg.font()).maxWidth()));
    EXPECT_EQ(location.substr(0, 3), full.substr(0, 3));
    EXPECT_EQ(message, L"Type the administrator's ID and password");
}

TEST_F(DevSettingLoginTest, CommunityDefaultsToPublic)
{
    SnmpDevice dev("public");
    EXPECT_EQ(CDevSettingLoginDlg::QueryLocation(dev.ip(), L"public"), L"B\u00e2timent 2, \u4e8c\u697c");
    EXPECT_EQ(CDevSettingLoginDlg::QueryLocation(dev.ip(), L"other"), L""); // another community: no answer
    Select(dev.ip());
    host.community.clear();
    std::wstring location;
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        d.WaitForLocation(10000);
        location = d.LocationField()->text().toStdWString();
    });
    CDevSettingLoginDlg dlg;
    dlg.DoModal();
    EXPECT_FALSE(location.empty());
}

TEST_F(DevSettingLoginTest, SilentDeviceIsAskedFourTimesWhileTheDialogStaysLive)
{
    SnmpDevice dev("public", true);
    dev.device->snmpResponder()->dropNext(100);
    Select(dev.ip());
    bool liveWhileAsking = false;
    std::wstring location = L"unset";
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        // The GUI thread runs the hook while the worker still waits for the device.
        liveWhileAsking = !d.WaitForLocation(200);
        EXPECT_TRUE(d.WaitForLocation(15000));
        location = d.LocationField()->text().toStdWString();
        d.IdField()->setText("admin");
        d.LoginButton()->click();
    });
    CDevSettingLoginDlg dlg;
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(liveWhileAsking);
    EXPECT_EQ(location, L"");
    // Four gets. The SNMP layer sends each once on every socket it has, one per address of this
    // computer, whose number changes while other tests add and remove theirs: the loopback
    // address's socket is always among them.
    EXPECT_EQ(dev.device->snmpResponder()->requestsFrom("127.0.0.1"), 4);
    EXPECT_GE(dev.device->snmpResponder()->requestCount(), 4);
}

TEST_F(DevSettingLoginTest, DeviceThatDoesNotAnswerShowsNothingAndStillSaves)
{
    SnmpDevice dev("public", true);
    Select(dev.ip(), 5);
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        EXPECT_TRUE(d.WaitForLocation(1000));
        EXPECT_EQ(d.IpField()->text(), "");
        EXPECT_EQ(d.LocationField()->text(), "");
        d.IdField()->setText("admin");
        d.PasswordField()->setText("pw");
        d.LoginButton()->click();
    });
    CDevSettingLoginDlg dlg;
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.UserId(), L"admin");
    EXPECT_EQ(dev.device->snmpResponder()->requestCount(), 0);
}

TEST_F(DevSettingLoginTest, LocationCutAt168Pixels)
{
    const struct {
        std::wstring location;
        int width;
        std::wstring shown;
    } cases[] = {
        {std::wstring(30, L'x'), 8, std::wstring(21, L'x') + L"..."},
        {std::wstring(21, L'x'), 8, std::wstring(21, L'x')}, // exactly 168
        {std::wstring(22, L'x'), 8, std::wstring(21, L'x') + L"..."},
        {L"abc", 200, L"..."},
        {L"abc", 0, L"abc"},
        {L"", 8, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDevSettingLoginDlg::FitLocation(c.location, c.width), c.shown) << c.width;
}

// Login hands what was typed to the opener and stores nothing: a log-in is kept only once the
// device took it (the UI manager's KeepDeviceLogin).
TEST_F(DevSettingLoginTest, LoginKeepsWhatWasTypedAndStoresNothing)
{
    Select(L"127.0.0.9", 5);
    const std::string before = ReadStore();
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        d.IdField()->setText(QString(101, 'a'));
        d.PasswordField()->setText(QString(150, 'p'));
        EXPECT_EQ(d.IdField()->text().size(), 100);
        EXPECT_EQ(d.PasswordField()->text().size(), 100);
        d.IdField()->setText("root<&>");
        d.PasswordField()->setText("s3cr\"t");
        d.LoginButton()->click();
    });
    CDevSettingLoginDlg dlg(nullptr, L"127.0.0.77");
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.UserId(), L"root<&>");
    EXPECT_EQ(dlg.Password(), L"s3cr\"t");
    EXPECT_EQ(ReadStore(), before);
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(DevSettingLoginTest, CancelLeavesTheStoreAlone)
{
    const std::string before = ReadStore();
    CDevSettingLoginDlg::SetTestHook([](CDevSettingLoginDlg& d) {
        d.IdField()->setText("admin");
        d.CancelButton()->click();
    });
    CDevSettingLoginDlg dlg(nullptr, L"127.0.0.78");
    EXPECT_EQ(dlg.DoModal(), 2);
    CDevSettingLoginDlg::SetTestHook([](CDevSettingLoginDlg& d) { d.close(); }); // the close box
    CDevSettingLoginDlg closed(nullptr, L"127.0.0.78");
    EXPECT_EQ(closed.DoModal(), 2);
    EXPECT_EQ(ReadStore(), before);
}

TEST_F(DevSettingLoginTest, RightToLeftPutsLabelsRightOfTheirFields)
{
    host.rightToLeft = true;
    host.translations[L"Login"] = L"\u062f\u062e\u0648\u0644";
    CDevSettingLoginDlg::SetTestHook([](CDevSettingLoginDlg& d) {
        QWidget* idLabel = d.findChild<QLabel*>("1121");
        EXPECT_GT(idLabel->x(), d.IdField()->x());
        EXPECT_GT(d.LoginButton()->x(), d.CancelButton()->x());
        EXPECT_EQ(d.LoginButton()->text().toStdWString(), L"\u062f\u062e\u0648\u0644");
        EXPECT_TRUE(SaveScreenshot(d, "CDevSettingLoginDlg.rtl"));
    });
    CDevSettingLoginDlg dlg(nullptr, L"127.0.0.79");
    dlg.DoModal();
}

} // namespace

// The worker's answer reaches the GUI thread many times over while the thread checker watches:
// the hand-over is one it sees, whether the GUI thread waits in its loop or is busy.
TEST_F(DevSettingLoginTest, LocationsHandedToTheGuiThreadOneAfterAnother)
{
    SnmpDevice dev("public", true, "Lab");
    Select(dev.ip());
    int shown = 0;
    CDevSettingLoginDlg::SetTestHook([&](CDevSettingLoginDlg& d) {
        // Busy with its events, never waiting in its loop, until the answer is shown.
        QElapsedTimer timer;
        timer.start();
        while (d.LocationField()->text().isEmpty() && timer.elapsed() < 10000)
            QCoreApplication::processEvents();
        if (d.LocationField()->text() == QStringLiteral("Lab"))
            ++shown;
        d.CancelButton()->click();
    });
    for (int i = 0; i < 40; ++i) {
        CDevSettingLoginDlg dlg;
        dlg.DoModal();
    }
    EXPECT_EQ(shown, 40);
}
