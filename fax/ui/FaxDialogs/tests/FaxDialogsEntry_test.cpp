// The entry points: the library's exports, the send options with the account of the job's device
// mode, and the parent a call gives.
#include "CCoverPageStyleDlg.h"
#include "CFaxParsDlg.h"
#include "FaxDialogsEntry.h"
#include "FaxDialogsTestSupport.h"

#include "controls/UserHook.h"

#include <faxcommon/FaxCredentials.h>
#include <faxdriverui/FaxDevMode.h>

#include <plat/library.h>

#include <qvrtest/fakeclock.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// A fax printer's device mode with the account and the flags word.
faxdrv::FaxDevMode DevModeWith(const char* name, const char* password, const char* domain, std::uint32_t flags,
                               bool group = false)
{
    faxdrv::FaxDevMode d;
    faxdrv::InitDevMode(d);
    FaxCredentials record{};
    CFaxCredentials::Set(&record, name, password, domain);
    record.Flags = group ? FAX_CREDENTIALS_GROUP : 0;
    std::memcpy(d.fax.credentials, &record, sizeof record);
    d.fax.dwFlags = flags;
    return d;
}

class FaxDialogsEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        faxtest::UsePrinter(L"FAXPORT");
        ASSERT_EQ(relay.Start(), S_OK);
    }
    void TearDown() override
    {
        UserHook<CFaxParsDlg>::Set({});
        UserHook<CCoverPageStyleDlg>::Set({});
        SetFaxPrinterReader({});
    }

    qvrtest::ScopedFakeClock clock;
    faxtest::ScriptedRelay relay;
};

} // namespace

TEST(FaxDialogsLibrary, ExportsItsEntryPointsOnly)
{
    plat::SharedLibrary library;
    ASSERT_TRUE(library.load(FAXDIALOGS_LIBRARY)) << library.error();
    for (const char* name :
         {"ShowDialog", "ShowDialogEx", "ShowDialogJI2", "ShowJournal", "ShowLocalJournal", "ShowCoverStyle"})
        EXPECT_NE(library.symbol(name), nullptr) << name;
    EXPECT_EQ(library.symbol("_ZN11CFaxParsDlg6OnSendEv"), nullptr);
}

TEST(FaxDialogsCredentials, TheDomainCountsOnlyWhenFlagged)
{
    struct Case {
        std::uint32_t flags;
        const wchar_t* user;
    } cases[] = {{0x4 | 0x8, L"office\\anna"}, {0x4, L"anna"}, {0x0, L""}};
    for (const Case& c : cases) {
        const faxdrv::FaxDevMode d = DevModeWith("anna", "pw", "office", c.flags, true);
        std::wstring user, password;
        bool group = false;
        ASSERT_EQ(faxdlg::CredentialsFromDevMode(&d, user, password, group), S_OK);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.flags ? L"pw" : L"");
    }
    std::wstring user, password;
    bool group = false;
    EXPECT_EQ(faxdlg::CredentialsFromDevMode(nullptr, user, password, group), E_INVALIDARG);
}

TEST_F(FaxDialogsEntryTest, TheJobsAccountGoesToTheSendOptions)
{
    faxdrv::FaxDevMode d = DevModeWith("anna", "pw", "office", 0x4, true);
    faxspool::JOB_INFO_2W job{};
    job.pDevMode = &d;
    bool shown = false;
    UserHook<CFaxParsDlg>::Set([&](CFaxParsDlg& dlg) {
        shown = true;
        EXPECT_EQ(dlg.UserName(), L"anna") << "no domain without its flag";
        EXPECT_EQ(dlg.Password(), L"pw");
        EXPECT_TRUE(dlg.GroupAccount());
        EXPECT_EQ(dlg.FaxId(), 12u);
        EXPECT_EQ(dlg.RecipientList()->rowCount(), 1);
        EXPECT_FALSE(dlg.findChild<QCheckBox*>(QStringLiteral("1036"))->isChecked());
    });
    faxdlg::ShowDialogJI2(nullptr, L"Fax Printer", &job, 12, 0, L"0891234\0");
    EXPECT_TRUE(shown);
    EXPECT_EQ(relay.Requests(faxpipe::FAXWATCH_CMD_DELETE_FAX).size(), 1u);
}

TEST_F(FaxDialogsEntryTest, ShowDialogReadsNoJobAndAHiddenParentIsNone)
{
    QWidget hidden;
    bool shown = false;
    UserHook<CFaxParsDlg>::Set([&](CFaxParsDlg& dlg) {
        shown = true;
        EXPECT_EQ(dlg.parentWidget(), nullptr);
        EXPECT_TRUE(dlg.UserName().empty()) << "no job, and the printer keeps no account here";
        EXPECT_TRUE(dlg.findChild<QCheckBox*>(QStringLiteral("1036"))->isChecked());
    });
    faxdlg::ShowDialog(&hidden, L"Fax Printer", 13, 1, L"0891234\0");
    EXPECT_TRUE(shown);
}

TEST_F(FaxDialogsEntryTest, ShowCoverStyleOpensOnSampleTextsAndOkStoresTheDefaults)
{
    QWidget hidden;
    int runs = 0;
    UserHook<CCoverPageStyleDlg>::Set([&](CCoverPageStyleDlg& d) {
        ++runs;
        EXPECT_EQ(d.parentWidget(), nullptr);
        const CoverPageInfo& info = d.GetCoverPageInfo();
        EXPECT_EQ(info.From, L"From value");
        EXPECT_EQ(info.To, L"To value");
        EXPECT_EQ(info.Subject, L"The subject of the fax message");
        EXPECT_EQ(info.Message, L"The text of the fax message.");
        EXPECT_LE(std::abs(info.Date.secsTo(QDateTime::currentDateTime())), 60);
        if (runs == 1) {
            EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("1082"))->isChecked());
            d.show();
            d.findChild<QTabWidget*>(QStringLiteral("1079"))->setCurrentIndex(0);
            auto* to = d.findChild<QLineEdit*>(QStringLiteral("1027"));
            to->selectAll();
            QTest::keyClicks(to, "Bob");
            d.findChild<QCheckBox*>(QStringLiteral("1082"))->setChecked(true);
        }
        d.accept();
    });
    faxdlg::ShowCoverStyle(&hidden, L"Fax Printer");
    CoverPageInfo stored;
    ASSERT_TRUE(LoadCoverDefaults(stored));
    EXPECT_TRUE(stored.SaveAsDefault);
    EXPECT_EQ(stored.To, L"Bob");
    EXPECT_EQ(stored.From, L"From value");
    // A second call starts on the samples again, not on what was stored.
    faxdlg::ShowCoverStyle(nullptr, L"Fax Printer");
    EXPECT_EQ(runs, 2);
}
