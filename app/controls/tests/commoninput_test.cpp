// The common input dialog: the byte budget while typing, the name checks on OK, the input
// language, the right-to-left layout and the exact result text.
#include "controls/DialogHook.h"
#include "controls/QVRCommonInputDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "TagDialogHost.h"
#include "screenshot.h"

namespace {

using Texts = std::vector<std::wstring>;

// A dialog over the dialog data's children.
std::wstring data(const std::wstring& children)
{
    return L"<dlgdata>" + children + L"</dlgdata>";
}

// Presses OK; whether the dialog took the fields.
bool pressOk(QVRCommonInputDlg& d)
{
    d.setResult(0);
    d.OkButton()->setEnabled(true);
    d.OkButton()->click();
    return d.result() == QDialog::Accepted;
}

} // namespace

TEST(QVRCommonInputDlg, ByteBudgetWhileTyping)
{
    testapp::app();
    TagDialogHost host;
    QVRCommonInputDlg d(data(L"<maxlength1>30</maxlength1>"), nullptr);
    EXPECT_EQ(d.Field1()->maxLength(), 30);
    EXPECT_FALSE(d.OkButton()->isEnabled());
    const QString ten(10, QChar(0x540D)); // three bytes each
    testapp::Type(d.Field1(), ten);
    EXPECT_TRUE(host.Shown().empty());
    EXPECT_EQ(d.CharacterLimit(), 10);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    testapp::Type(d.Field1(), QString(QChar(0x540D)));
    EXPECT_EQ(host.Shown(), Texts{L"Profile name can't be more than 10 characters."});
    EXPECT_EQ(d.Field1()->text(), ten);

    // Mixed text: the limit follows the integer average of bytes per character.
    d.Field1()->setText(QStringLiteral("ab") + QChar(0x540D));
    EXPECT_EQ(d.CharacterLimit(), 30);
    d.Field1()->setText(QString(2, QChar(0x540D)) + "a");
    EXPECT_EQ(d.CharacterLimit(), 15);
    // Emptying the field turns OK off.
    d.Field1()->clear();
    EXPECT_FALSE(d.OkButton()->isEnabled());

    // Only the first 30 characters of an accepted text come back.
    QVRCommonInputDlg longer(data(L"<maxlength1>41</maxlength1><value1>start</value1>"), nullptr);
    longer.Field1()->setText(QString(40, 'a'));
    testapp::Type(longer.Field1(), QString(QChar(0xE9)));
    EXPECT_EQ(host.Shown(), Texts{L"Profile name can't be more than 41 characters."});
    EXPECT_EQ(longer.Field1()->text(), QString(30, 'a'));

    // A later dialog does not get an earlier dialog's text: its own value comes back.
    QVRCommonInputDlg later(data(L"<maxlength1>4</maxlength1><value1>ab</value1>"), nullptr);
    later.Field1()->setText(QString(4, QChar(0xE9)));
    EXPECT_EQ(host.Shown(), Texts{L"Profile name can't be more than 2 characters."});
    EXPECT_EQ(later.Field1()->text(), "ab");

    // A budget that is no number is 0: every text is undone.
    QVRCommonInputDlg none(data(L"<maxlength1>ten</maxlength1>"), nullptr);
    EXPECT_EQ(none.ByteBudget(), 0);
    testapp::Type(none.Field1(), "a");
    EXPECT_EQ(host.Shown(), Texts{L"Profile name can't be more than 0 characters."});
    EXPECT_EQ(none.Field1()->text(), "");
}

TEST(QVRCommonInputDlg, NameChecksOnOk)
{
    testapp::app();
    TagDialogHost host;
    const struct {
        const char* what;
        std::wstring dlg;
        QString typed;
        Texts boxes;
        std::wstring result;
    } cases[] = {
        {"spaces only", L"", "   ", {L"Please enter a valid name!"}, L""},
        {"outer spaces kept", L"", " Scan 1 ", {}, L"<result><value1> Scan 1 </value1></result>"},
        {"full-width punctuation", L"", QString::fromUtf8("名前！"), {L"Please enter a valid name!"}, L""},
        {"letters of any script",
         L"",
         QString::fromUtf8("Ünï名前"),
         {},
         L"<result><value1>Ünï名前</value1></result>"},
        {"a slash in a profile name",
         L"<dlgId>ScanProfile</dlgId>",
         "in/out",
         {L"A profile name can not contain following characters & * : \\ \" | ' , / < > ?"},
         L""},
        {"a slash elsewhere", L"", "in/out", {}, L"<result><value1>in/out</value1></result>"},
        {"markup stays data", L"", "a<b&c", {}, L"<result><value1>a&lt;b&amp;c</value1></result>"},
        {"two fields",
         L"<mode>2</mode>",
         "x",
         {},
         L"<result><value1>x</value1><value2>y&gt;</value2></result>"},
    };
    for (const auto& c : cases) {
        QVRCommonInputDlg d(data(c.dlg), nullptr);
        d.Field1()->setText(c.typed);
        d.Field2()->setText("y>");
        EXPECT_EQ(pressOk(d), c.result.size() > 0) << c.what;
        EXPECT_EQ(host.Shown(), c.boxes) << c.what;
        EXPECT_EQ(d.GetResultText(), c.result) << c.what;
        if (c.boxes == Texts{L"Please enter a valid name!"}) {
            EXPECT_EQ(d.Field1()->text(), "") << c.what;
            EXPECT_FALSE(d.OkButton()->isEnabled()) << c.what;
        }
    }
}

TEST(QVRCommonInputDlg, InputLanguageTheDeviceRefuses)
{
    testapp::app();
    TagDialogHost host;
    host.replies[L"pcscansettings.inputlang|supportedlanguage"] =
        L"<language>EN</language><result>0</result>";
    QVRCommonInputDlg d(data(L""), nullptr);
    d.Field1()->setText(QString::fromUtf8("名前"));
    EXPECT_FALSE(pressOk(d));
    EXPECT_EQ(host.Shown(),
              Texts{L"Current input language cannot be accepted for device. Please change input language"});
    EXPECT_EQ(d.Field1()->text(), "");
    // ASCII passes whatever the language.
    d.Field1()->setText("Scan");
    EXPECT_TRUE(pressOk(d));
    EXPECT_EQ(host.events.front(), L"pcscansettings.inputlang|supportedlanguage|");
}

TEST(QVRCommonInputDlg, LayoutDefaultsAndRightToLeft)
{
    testapp::app();
    TagDialogHost host;
    host.rightToLeft = true;
    QVRCommonInputDlg d(
        data(L"<mode>2</mode><title>Profile</title><static1>Name:</static1><value1>Scans</value1>"
             L"<maxlength2>5</maxlength2>"),
        nullptr);
    EXPECT_EQ(d.windowTitle(), "Profile");
    EXPECT_EQ(d.Label1()->text(), "Name:");
    EXPECT_EQ(d.Label2()->text(), "Input 2:");
    EXPECT_EQ(d.Field1()->text(), "Scans");
    EXPECT_EQ(d.Field2()->maxLength(), 5);
    EXPECT_EQ(d.Field1()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(d.Field2()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(d.Label2()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(d.OkButton()->layoutDirection(), Qt::RightToLeft);
    testapp::Screenshot(d, "QVRCommonInputDlg");

    host.rightToLeft = false;
    QVRCommonInputDlg plain(L"<not xml", nullptr);
    EXPECT_EQ(plain.Label1()->text(), "Input 1:");
    EXPECT_EQ(plain.Field1()->maxLength(), 99);
    EXPECT_TRUE(plain.Field2()->isHidden());

    DialogHook<QVRCommonInputDlg>::Set([](QVRCommonInputDlg& x) {
        x.Field1()->setText("ok");
        return 1;
    });
    EXPECT_EQ(plain.DoModal(), 1);
    EXPECT_EQ(plain.GetResultText(), L"<result><value1>ok</value1></result>");
    DialogHook<QVRCommonInputDlg>::Set([](QVRCommonInputDlg&) { return 2; });
    EXPECT_EQ(plain.DoModal(), 2);
    EXPECT_EQ(plain.GetResultText(), L"");
    DialogHook<QVRCommonInputDlg>::Set({});
}
