// The alert e-mail content dialog: OK after a change, the hidden IP-address flag, line ends, the
// limits, the exact content text and Preview.
#include "controls/CQVREmailAlertContentDlg.h"
#include "controls/DialogHook.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "TagDialogHost.h"
#include "screenshot.h"

TEST(CQVREmailAlertContentDlg, OkAfterAChangeGivesTheContentText)
{
    testapp::app();
    TagDialogHost host;
    CQVREmailAlertContentDlg d(
        L"<content><title>Toner &lt;low&gt;</title><introduction>Dear user,\nthe device"
        L"</introduction><conclusion>Regards</conclusion><hostname>1</hostname>"
        L"<ipaddr>1</ipaddr><username>yes</username></content>",
        nullptr);
    EXPECT_FALSE(d.OkButton()->isEnabled());
    EXPECT_EQ(d.TitleField()->text(), "Toner <low>");
    EXPECT_EQ(d.IntroductionField()->toPlainText(), "Dear user,\nthe device");
    EXPECT_TRUE(d.HostNameBox()->isChecked());
    EXPECT_TRUE(d.IpAddressBox()->isChecked());
    EXPECT_TRUE(d.IpAddressBox()->isHidden());
    EXPECT_FALSE(d.UserNameBox()->isChecked()); // only "1" includes it
    d.UserNameBox()->click();
    EXPECT_TRUE(d.OkButton()->isEnabled());
    DialogHook<CQVREmailAlertContentDlg>::Set([](CQVREmailAlertContentDlg& x) {
        x.OkButton()->click();
        return x.result() == QDialog::Accepted ? 1 : 2;
    });
    ASSERT_EQ(d.DoModal(), 1);
    DialogHook<CQVREmailAlertContentDlg>::Set({});
    EXPECT_EQ(d.GetResultText(),
              L"<title>Toner &lt;low&gt;</title><introduction>Dear user,\r\nthe device"
              L"</introduction><hostname>1</hostname><ipaddr>1</ipaddr><username>1</username>"
              L"<conclusion>Regards</conclusion>");

    // Cancel gives nothing; a text change turns OK on as well.
    CQVREmailAlertContentDlg other(L"<not xml", nullptr);
    EXPECT_EQ(other.TitleField()->text(), "");
    other.ConclusionField()->setPlainText("Bye");
    EXPECT_TRUE(other.OkButton()->isEnabled());
    DialogHook<CQVREmailAlertContentDlg>::Set([](CQVREmailAlertContentDlg&) { return 2; });
    EXPECT_EQ(other.DoModal(), 2);
    EXPECT_EQ(other.GetResultText(), L"");
    DialogHook<CQVREmailAlertContentDlg>::Set({});
}

TEST(CQVREmailAlertContentDlg, LimitsStopTypingButKeepTheCallersText)
{
    testapp::app();
    TagDialogHost host;
    const std::wstring longTitle(250, L't');
    CQVREmailAlertContentDlg d(L"<content><title>" + longTitle + L"</title></content>", nullptr);
    EXPECT_EQ(d.TitleField()->text().size(), 250);
    d.TitleField()->end(false);
    d.TitleField()->insert("x");
    EXPECT_EQ(d.TitleField()->text().size(), 250);
    d.TitleField()->setText(QString(10, 'a'));
    d.TitleField()->insert("b");
    EXPECT_EQ(d.TitleField()->text(), QString(10, 'a') + "b");

    d.IntroductionField()->setPlainText(QString(2000, 'i'));
    d.IntroductionField()->moveCursor(QTextCursor::End);
    d.IntroductionField()->insertPlainText("more");
    EXPECT_EQ(d.IntroductionField()->toPlainText().size(), 2000);
}

TEST(CQVREmailAlertContentDlg, PreviewHandsTheContentOverAndShowsThePopup)
{
    testapp::app();
    TagDialogHost host;
    host.rightToLeft = true;
    CQVREmailAlertContentDlg d(L"<content><introduction>a\nb</introduction></content>", nullptr);
    EXPECT_EQ(d.layoutDirection(), Qt::RightToLeft);
    d.PreviewButton()->click();
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0], L"alertsettings.editemailcontent|setcontent|<title></title><introduction>a\r\nb"
                              L"</introduction><hostname>0</hostname><ipaddr>0</ipaddr><username>0</username>"
                              L"<conclusion></conclusion>");
    EXPECT_EQ(host.dialogs, std::vector<std::wstring>{
                                L"DHTML_DLG|<dlgdata><screenid>AlertEmailPreview</screenid></dlgdata>"});
    EXPECT_EQ(d.IntroductionField()->toPlainText(), "a\nb");
    EXPECT_FALSE(d.OkButton()->isEnabled());
    testapp::Screenshot(d, "CQVREmailAlertContentDlg");
}
