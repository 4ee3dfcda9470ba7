// The scan-to-PC single-user confirmation.
#include "FakeDialogHost.h"
#include "TestApp.h"

#include "controls/S2PCSingleUserConfirmDlg.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SingleUserTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override { S2PCSingleUserConfirmDlg::SetTestHook(nullptr); }
    FakeDialogHost host;
};

TEST_F(SingleUserTest, NamesTheHolderInQuotesAndAnswersByButton)
{
    std::wstring shown;
    S2PCSingleUserConfirmDlg::SetTestHook([&](S2PCSingleUserConfirmDlg& d) {
        shown = d.Message()->text().toStdWString();
        EXPECT_TRUE(SaveScreenshot(d, "S2PCSingleUserConfirmDlg"));
        d.UseButton()->click();
    });
    S2PCSingleUserConfirmDlg use(L"<b>K\u00f6nig</b>");
    EXPECT_EQ(use.DoModal(), 1);
    EXPECT_EQ(shown,
              L"This device accepts only one person for Scan to PC. Currently \"<b>K\u00f6nig</b>\" is using "
              L"this device for Scan to PC function. Do you want to use this device for Scan to PC function "
              L"instead of the user?");
    EXPECT_EQ(use.Message()->textFormat(), Qt::PlainText); // a name is never markup

    const struct {
        std::function<void(S2PCSingleUserConfirmDlg&)> act;
    } ends[] = {{[](S2PCSingleUserConfirmDlg& d) { d.NoButton()->click(); }},
                {[](S2PCSingleUserConfirmDlg& d) { d.close(); }}, // the close box
                {[](S2PCSingleUserConfirmDlg&) {}}};
    for (const auto& e : ends) {
        S2PCSingleUserConfirmDlg::SetTestHook(e.act);
        S2PCSingleUserConfirmDlg no(L"other");
        EXPECT_EQ(no.DoModal(), 2);
    }
}

TEST_F(SingleUserTest, WithoutATranslationTheRawTagStays)
{
    host.translateAll = false;
    host.translations[L"No"] = L"Nein";
    S2PCSingleUserConfirmDlg::SetTestHook([](S2PCSingleUserConfirmDlg& d) {
        EXPECT_NE(d.Message()->text().indexOf("Currently ^[USER]^ is using"), -1);
        EXPECT_EQ(d.NoButton()->text(), "Nein");
        EXPECT_EQ(d.UseButton()->text(), "Use this device");
        EXPECT_EQ(d.windowTitle(), "Confirmation");
    });
    S2PCSingleUserConfirmDlg dlg(L"holder");
    dlg.DoModal();
}

TEST_F(SingleUserTest, RightToLeftSwapsTheButtons)
{
    host.rightToLeft = true;
    S2PCSingleUserConfirmDlg::SetTestHook([](S2PCSingleUserConfirmDlg& d) {
        EXPECT_GT(d.UseButton()->x(), d.NoButton()->x());
        EXPECT_EQ(d.Message()->layoutDirection(), Qt::RightToLeft);
    });
    S2PCSingleUserConfirmDlg dlg(L"holder");
    dlg.DoModal();
}

} // namespace
