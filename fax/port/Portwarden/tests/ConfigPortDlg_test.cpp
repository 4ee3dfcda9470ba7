// The port setup dialog as a user answers it: the device name's check through the address
// look-ups (off the dialog's thread, against a name server that never answers too), Local, the
// network device browser's buttons and what its dialogs hand back.
#include "CConfigPortDlg.h"

#include "CDevFinder.h"
#include "CDevFinderDlg.h"
#include "CSettingsDlg.h"

#include "controls/QVRMessageBox.h"
#include "controls/UserHook.h"
#include "plat/path.h"
#include "qvrtest/loopwatch.h"
#include "qvrtest/pumpuntil.h"
#include "qvrtest/qtapp.h"

#include <plat/resolve.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
        ASSERT_TRUE(qvrtest::PumpUntil([&] { return !d.Checking(); }, 10));
        EXPECT_EQ(d.result(), QDialog::Accepted) << device;
        EXPECT_EQ(d.GetDeviceName(), device);
        d.setResult(0);
        d.show();
    }
    EXPECT_TRUE(boxes.empty());
    // An unknown name: message 104 under caption 102, the dialog stays and takes nothing.
    d.SetDeviceText(L"nowhere.invalid");
    Click(d, "1");
    ASSERT_TRUE(qvrtest::PumpUntil([&] { return !d.Checking(); }, 10));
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
    EXPECT_EQ(plat::toPath(pages[0]).filename(), "setup_port.htm");
    EXPECT_TRUE(std::filesystem::exists(plat::toPath(pages[0])));
}

// A name server that takes every question and never answers (each look-up is let go after two
// seconds, so that a dialog asking on its own thread still ends), and whether one came on the
// thread that made it.
class SilentNameServer {
public:
    SilentNameServer() : state_(std::make_shared<State>())
    {
        plat::setResolveTestHook([state = state_, gui = std::this_thread::get_id()](
                                     const std::string&, std::vector<plat::ResolvedAddress>&) {
            std::unique_lock<std::mutex> l(state->lock);
            state->onGuiThread = state->onGuiThread || std::this_thread::get_id() == gui;
            state->open.wait_for(l, std::chrono::seconds(2), [&] { return state->released; });
            return EAI_AGAIN;
        });
    }
    ~SilentNameServer()
    {
        {
            std::lock_guard<std::mutex> l(state_->lock);
            state_->released = true;
        }
        state_->open.notify_all();
        plat::setResolveTestHook({});
    }
    bool AskedOnTheGuiThread() const
    {
        std::lock_guard<std::mutex> l(state_->lock);
        return state_->onGuiThread;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable open;
        bool released = false;
        bool onGuiThread = false;
    };
    std::shared_ptr<State> state_;
};

// "Setup port" in its real modal loop against a silent name server: OK with a host name says that
// it checks and leaves the loop served (no gap of 100 ms), the name not answering within the bound
// gives message 104 and the dialog stays; an address is taken at once; and Cancel during a check
// ends the dialog within a second.
TEST_F(ConfigPortDlgTest, AHostNameIsCheckedOffTheDialogsThread)
{
    SilentNameServer silent;
    CConfigPortDlg::SetCheckBoundMsForTests(300);
    struct Case {
        const char* thenTyped; // after the refusal: OK with this, or Cancel during a check when empty
        int result;
    } cases[] = {{"10.1.2.3", 1}, {"", 2}};
    for (const Case& c : cases) {
        boxes.clear();
        CConfigPortDlg d(false, true, L"", true, L"public", L"FAX1");
        qint64 longestGap = 0;
        std::wstring note;
        std::chrono::steady_clock::time_point closed;
        QTimer::singleShot(0, &d, [&] {
            qvrtest::LoopWatch watch;
            auto* edit = d.findChild<QLineEdit*>("206");
            edit->setFocus();
            QTest::keyClicks(edit, "fax.lab");
            Click(d, "1");
            auto* shown = d.findChild<QLabel*>("checkingNote");
            EXPECT_TRUE(d.Checking());
            EXPECT_TRUE(shown->isVisible());
            note = shown->text().toStdWString();
            EXPECT_FALSE(Enabled(d, "1")) << "no second OK while checking";
            watch.Longest();
            d.grab().save(
                QString::fromStdString(std::string(QVR_SCREENSHOTS) + "/portwarden-setup-port-checking.png"));
            watch.Skip(); // the screenshot is the test's own time
            EXPECT_TRUE(qvrtest::PumpUntil([&] { return !d.Checking(); }, 10));
            EXPECT_EQ(boxes.size(), 1u) << "the name not found";
            EXPECT_TRUE(d.isVisible());
            EXPECT_FALSE(shown->isVisible());
            EXPECT_TRUE(Enabled(d, "1"));
            if (*c.thenTyped) {
                edit->setText(QString::fromLatin1(c.thenTyped));
                Click(d, "1");
                EXPECT_FALSE(d.Checking()) << "an address is read, not looked up";
            } else {
                Click(d, "1");
                EXPECT_TRUE(d.Checking());
                Click(d, "2");
            }
            longestGap = watch.Longest().count();
            closed = std::chrono::steady_clock::now();
        });
        EXPECT_EQ(d.DoModal(), c.result) << c.thenTyped;
        EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
        EXPECT_LT(longestGap, 100) << "the dialog's loop went unserved";
        EXPECT_EQ(note, L"Checking the device name ...");
        if (c.result == 1) {
            EXPECT_EQ(d.GetDeviceName(), L"10.1.2.3");
        }
    }
    CConfigPortDlg::SetCheckBoundMsForTests(0);
    EXPECT_FALSE(silent.AskedOnTheGuiThread());
}
