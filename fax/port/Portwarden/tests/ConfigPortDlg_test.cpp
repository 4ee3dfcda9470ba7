// The port setup dialog as a user answers it: the device name's check through the address
// look-ups, Local, the network device browser's buttons and what its dialogs hand back.
#include "CConfigPortDlg.h"

#include "CDevFinder.h"
#include "CDevFinderDlg.h"
#include "CSettingsDlg.h"

#include "controls/QVRMessageBox.h"
#include "controls/UserHook.h"
#include "qvrtest/qtapp.h"

#include <plat/resolve.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <netdb.h>

namespace {

class ConfigPortDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
            if (name == "v6only")
                out.push_back(plat::ResolvedAddress::fromNumeric("2001:db8::7"));
            else if (name == "fax.example")
                out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.7"));
            else
                return EAI_NONAME;
            return 0;
        });
        DialogHook<QVRMessageBox>::Set([this](QVRMessageBox& box) {
            boxes.push_back(box.windowTitle().toStdWString() + L"|" + box.text().toStdWString());
            return 1;
        });
    }
    void TearDown() override
    {
        plat::setResolveTestHook({});
        DialogHook<QVRMessageBox>::Set({});
        UserHook<CConfigPortDlg>::Set({});
        UserHook<CDevFinderDlg>::Set({});
        UserHook<CSettingsDlg>::Set({});
    }
    static bool Enabled(CConfigPortDlg& d, const char* id) { return d.findChild<QWidget*>(id)->isEnabled(); }
    static void Click(CConfigPortDlg& d, const char* id) { d.findChild<QPushButton*>(id)->click(); }

    std::vector<std::wstring> boxes;
};

} // namespace

TEST_F(ConfigPortDlgTest, NetworkNamesAreCheckedAndKeptAsTyped)
{
    CConfigPortDlg d(false, true, L"", true, L"public", L"FAX1");
    d.show();
    for (const wchar_t* device : {L"10.1.2.3", L"v6only", L"fax.example"}) {
        d.SetDeviceText(device);
        Click(d, "1");
        EXPECT_EQ(d.result(), QDialog::Accepted) << device;
        EXPECT_EQ(d.GetDeviceName(), device);
        d.setResult(0);
        d.show();
    }
    EXPECT_TRUE(boxes.empty());
    // An unknown name: message 104 under caption 102, the dialog stays and takes nothing.
    d.SetDeviceText(L"nowhere.invalid");
    Click(d, "1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Error|Cannot connect to device. Please, check the name of the device or its IP address "
                        L"is properly specified.");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.GetDeviceName(), L"fax.example");
    d.grab().save(QString::fromStdString(std::string(QVR_SCREENSHOTS) + "/portwarden-setup-port-network.png"));
    // Local: no check, the device and the community read back empty.
    d.findChild<QRadioButton*>("202")->click();
    Click(d, "1");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.GetDeviceName(), L"");
    EXPECT_EQ(d.GetCommunity(), L"");
}

TEST_F(ConfigPortDlgTest, WithoutTheBrowserBrowseAndSettingStayOff)
{
    CConfigPortDlg d(true, true, L"10.0.0.5", true, L"public", L"FAX1");
    EXPECT_FALSE(d.SnmpUsable());
    EXPECT_FALSE(Enabled(d, "204"));
    EXPECT_FALSE(Enabled(d, "205"));
    EXPECT_TRUE(Enabled(d, "206"));
    EXPECT_TRUE(Enabled(d, "210"));
    EXPECT_EQ(d.findChild<QLineEdit*>("206")->text(), "10.0.0.5");
}

TEST_F(ConfigPortDlgTest, BrowserPicksTheDeviceAndEditsTheCommunity)
{
    plat::com::ClassRegistrar<CDevFinder> browser(CLSID_DevFinder);
    {
        // Without a community to hand back, Setting stays off; Local turns both off.
        CConfigPortDlg d(false, true, L"10.0.0.5", false, L"", L"FAX1");
        EXPECT_TRUE(Enabled(d, "204"));
        EXPECT_FALSE(Enabled(d, "205"));
        d.SelectNetwork(false);
        EXPECT_FALSE(Enabled(d, "204"));
        EXPECT_FALSE(Enabled(d, "206"));
    }
    CConfigPortDlg d(false, true, L"10.0.0.5", true, L"public", L"FAX1");
    EXPECT_TRUE(Enabled(d, "204"));
    EXPECT_TRUE(Enabled(d, "205"));
    // An emptied community in the settings gives the default one.
    UserHook<CSettingsDlg>::Set([](CSettingsDlg& f) {
        f.CommunityEdit()->clear();
        f.accept();
    });
    Click(d, "205");
    EXPECT_EQ(d.GetCommunity(), L"public");
    UserHook<CSettingsDlg>::Set([](CSettingsDlg& f) {
        f.CommunityEdit()->setText("office");
        f.accept();
    });
    Click(d, "205");
    EXPECT_EQ(d.GetCommunity(), L"office");
    // Browse: the typed device goes in, the chosen one comes back; an empty community clears it.
    d.SetDeviceText(L"10.0.0.9");
    UserHook<CDevFinderDlg>::Set([](CDevFinderDlg& f) {
        EXPECT_EQ(f.AddressEdit()->text(), "10.0.0.9");
        EXPECT_EQ(f.CommunityEdit()->text(), "office");
        f.AddressRadio()->click();
        f.AddressEdit()->setText("fax.example");
        f.CommunityEdit()->clear();
        f.accept();
    });
    Click(d, "204");
    EXPECT_EQ(d.findChild<QLineEdit*>("206")->text(), "fax.example");
    EXPECT_EQ(d.GetCommunity(), L"");
    // Cancelled: nothing changes.
    UserHook<CDevFinderDlg>::Set([](CDevFinderDlg& f) { f.AddressEdit()->setText("other"); });
    Click(d, "204");
    EXPECT_EQ(d.findChild<QLineEdit*>("206")->text(), "fax.example");
}

TEST_F(ConfigPortDlgTest, HelpShowsTheSetupTopic)
{
    std::vector<std::wstring> pages;
    faxui::SetHelpHook([&](const std::wstring& page) {
        pages.push_back(page);
        return true;
    });
    CConfigPortDlg d(true, false, L"", true, L"", L"FAX1");
    Click(d, "9");
    faxui::SetHelpHook({});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(std::filesystem::path(pages[0]).filename(), "setup_port.htm");
    EXPECT_TRUE(std::filesystem::exists(pages[0]));
}
