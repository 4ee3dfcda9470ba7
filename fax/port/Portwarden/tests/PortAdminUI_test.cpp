// The monitor UI and the port dialog exports through faxportd in this process, answered by a test
// acting as the user in the port setup dialog.
#include "PortTestSupport.h"

#include "CConfigPortDlg.h"

#include "controls/QVRMessageBox.h"
#include "controls/UserHook.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"

#include <plat/folders.h>
#include <plat/resolve.h>

#include <netdb.h>

#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace porttest;

class PortAdminUI : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        ASSERT_TRUE(lab_.started());
        ui_ = portwarden::InitializePrintMonitorUI();
        ASSERT_EQ(ui_->dwMonitorUISize, 32u);
        // The names of the tests' devices.
        plat::setResolveTestHook([](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
            if (name == "printer7")
                out.push_back(plat::ResolvedAddress::fromNumeric("10.0.0.7"));
            else if (name == "v6only")
                out.push_back(plat::ResolvedAddress::fromNumeric("2001:db8::7"));
            else
                return EAI_NONAME;
            return 0;
        });
    }
    void TearDown() override
    {
        plat::setResolveTestHook({});
        UserHook<CConfigPortDlg>::Set({});
        DialogHook<QVRMessageBox>::Set({});
    }
    SpoolerLab lab_;
    faxspool::MONITORUI* ui_ = nullptr;
};

TEST_F(PortAdminUI, AddConfigureAndDeletePorts)
{
    // The default name is the first free number; a network device with its community is stored.
    std::wstring proposed;
    UserHook<CConfigPortDlg>::Set([&](CConfigPortDlg& d) {
        proposed = d.findChild<QLineEdit*>("210")->text().toStdWString();
        EXPECT_TRUE(d.PortNameEditable());
        EXPECT_FALSE(d.findChild<QLineEdit*>("206")->isEnabled()) << "Local first";
        d.SelectNetwork(true);
        d.SetDeviceText(L"127.0.0.9");
        d.SetCommunity(L"private");
        d.grab().save(QString::fromStdString(
            (std::filesystem::path(QVR_SCREENSHOTS) / "portwarden-setup-port.png").string()));
        d.accept();
    });
    ASSERT_TRUE(ui_->pfnAddPortUI(nullptr, nullptr, L"CALDER PC Fax Port", nullptr));
    EXPECT_EQ(proposed, L"CALDER PC Fax Port#1");
    FaxPort* added = lab_.port(L"CALDER PC Fax Port#1");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Settings(), (PortSettings{"CALDER PC Fax Port#1", "127.0.0.9", "private", true}));
    EXPECT_TRUE(added->PipeRunning());

    // With #1 there, #2 is proposed; a name already taken is refused with message 103.
    std::wstring message;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        message = box.windowTitle().toStdWString() + L": " + box.text().toStdWString();
        return 1;
    });
    UserHook<CConfigPortDlg>::Set([&](CConfigPortDlg& d) {
        proposed = d.findChild<QLineEdit*>("210")->text().toStdWString();
        d.SetPortName(L"CALDER PC Fax Port#1");
        d.accept();
    });
    EXPECT_FALSE(ui_->pfnAddPortUI(nullptr, nullptr, L"CALDER PC Fax Port", nullptr));
    EXPECT_EQ(faxspool::GetLastError(), ERROR_CANCELLED);
    EXPECT_EQ(proposed, L"CALDER PC Fax Port#2");
    EXPECT_EQ(message, L"Error: Port name is not valid or not unique");
    message.clear();
    UserHook<CConfigPortDlg>::Set([&](CConfigPortDlg& d) {
        d.SetPortName(L"");
        d.accept();
    });
    EXPECT_FALSE(ui_->pfnAddPortUI(nullptr, nullptr, L"CALDER PC Fax Port", nullptr));
    EXPECT_EQ(message, L"Error: Port name is not valid or not unique");

    // Configure: the stored settings shown, the port name fixed; a cancel with the community
    // unchanged stores nothing and still answers TRUE.
    UserHook<CConfigPortDlg>::Set([&](CConfigPortDlg& d) {
        EXPECT_FALSE(d.PortNameEditable());
        EXPECT_TRUE(d.findChild<QRadioButton*>("203")->isChecked());
        EXPECT_EQ(d.findChild<QLineEdit*>("206")->text(), "127.0.0.9");
        EXPECT_EQ(d.GetCommunity(), L"private");
    });
    EXPECT_TRUE(ui_->pfnConfigurePortUI(nullptr, nullptr, L"CALDER PC Fax Port#1"));
    UserHook<CConfigPortDlg>::Set([&](CConfigPortDlg& d) {
        d.SelectNetwork(false);
        d.accept();
    });
    EXPECT_TRUE(ui_->pfnConfigurePortUI(nullptr, nullptr, L"CALDER PC Fax Port#1"));
    EXPECT_EQ(added->Settings(), (PortSettings{"CALDER PC Fax Port#1", "", "", false}));

    // Delete at once, without a question.
    EXPECT_TRUE(ui_->pfnDeletePortUI(nullptr, nullptr, L"CALDER PC Fax Port#1"));
    EXPECT_EQ(lab_.port(L"CALDER PC Fax Port#1"), nullptr);
    // Another computer's ports are not administered from here.
    EXPECT_FALSE(ui_->pfnDeletePortUI(L"\\\\server7", nullptr, L"CALDER PC Fax Port"));
    EXPECT_EQ(faxspool::GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(PortAdminUI, DialogExportsAndTheInstallersAddress)
{
    // No address: the dialog starts on Local, and a cancel writes nothing back.
    bool local = false;
    UserHook<CConfigPortDlg>::Set([&](CConfigPortDlg& d) {
        local = d.findChild<QRadioButton*>("202")->isChecked();
        EXPECT_FALSE(d.CommunityAllowed());
    });
    BOOL ok = TRUE;
    std::wstring description, location, deviceId;
    EXPECT_EQ(portwarden::ShowConfigurePortDlgEx3(nullptr, kPort, nullptr, nullptr, &ok, &description,
                                                  &location, &deviceId),
              S_OK);
    EXPECT_TRUE(local);
    EXPECT_FALSE(ok);
    EXPECT_EQ(portwarden::ShowConfigurePortDlgEx3(nullptr, nullptr, nullptr, nullptr, &ok, &description,
                                                  &location, &deviceId),
              E_INVALIDARG);

    // An address and a community: Network first; OK writes both back.
    wchar_t address[260] = L"10.0.0.5";
    wchar_t community[260] = L"public";
    UserHook<CConfigPortDlg>::Set([&](CConfigPortDlg& d) {
        EXPECT_TRUE(d.findChild<QRadioButton*>("203")->isChecked());
        EXPECT_TRUE(d.CommunityAllowed());
        d.SetDeviceText(L"printer7");
        d.SetCommunity(L"secret");
        d.accept();
        EXPECT_TRUE(qvrtest::PumpUntil([&] { return !d.Checking(); }, 10)) << "the name's check answered";
    });
    EXPECT_EQ(portwarden::ShowConfigurePortDlgEx3(nullptr, kPort, address, community, &ok, &description,
                                                  &location, &deviceId),
              S_OK);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(address, L"printer7");
    EXPECT_STREQ(community, L"secret");

    // The installer's address: a device makes the port a network one; none makes it local and
    // clears the community.
    EXPECT_EQ(portwarden::SetIpAddress(kPort, L"10.1.1.1"), S_OK);
    EXPECT_EQ(lab_.port()->Settings(), (PortSettings{"CALDER PC Fax Port", "10.1.1.1", "", true}));
    EXPECT_EQ(portwarden::SetIpAddress(kPort, nullptr), S_OK);
    EXPECT_EQ(lab_.port()->Settings(), (PortSettings{"CALDER PC Fax Port", "", "", false}));
    EXPECT_EQ(portwarden::SetIpAddress(nullptr, L"x"), E_INVALIDARG);
}

// The installer's address that cannot be stored is no success, and the port keeps its device.
TEST_F(PortAdminUI, AnAddressThatCannotBeStoredIsAFailure)
{
    ASSERT_EQ(portwarden::SetIpAddress(kPort, L"10.1.1.1"), S_OK);
    const std::filesystem::path folder = plat::userConfigDir() / "qvr" / "registry";
    std::filesystem::rename(folder, folder.string() + ".aside");
    std::ofstream(folder) << "not a folder";
    EXPECT_NE(portwarden::SetIpAddress(kPort, L"10.2.2.2"), S_OK);
    EXPECT_EQ(lab_.port()->Settings(), (PortSettings{"CALDER PC Fax Port", "10.1.1.1", "", true}));
}

} // namespace
