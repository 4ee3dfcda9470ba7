// The pass-code dialog: limits and labels from the description, the checks in order, both modes.
#include "controls/Cconfirmation.h"
#include "controls/DialogHook.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "TagDialogHost.h"
#include "screenshot.h"

namespace {

using Texts = std::vector<std::wstring>;

const wchar_t* kDescription = L"<Fax><PassCodePopup STRING=\"Fax Pass Code\"/>"
                              L"<PassCode STRING=\"Pass Code\" MAX=\"4\" MIN=\"4\" CURRENT=\"1234\"/>"
                              L"<Confirm_PassCode STRING=\"Again\"/>"
                              L"<AllowedCharacters>0123456789</AllowedCharacters></Fax>";

// Types into both fields (the second only when given) and presses OK; the dialog's result.
int enter(Cconfirmation& d, const QString& code, const QString& again = {})
{
    d.PassCodeField()->setText(code);
    d.ConfirmField()->setText(again);
    d.setResult(0);
    d.OnOK();
    return d.result();
}

} // namespace

TEST(Cconfirmation, SettingModeChecksCharactersLengthAndAgreement)
{
    testapp::app();
    TagDialogHost host;
    Cconfirmation d(L"", kDescription, L"On", nullptr);
    EXPECT_FALSE(d.IsVerifying());
    EXPECT_EQ(d.windowTitle(), "Fax Pass Code");
    EXPECT_EQ(d.PassCodeLabel()->text(), "Pass Code");
    EXPECT_EQ(d.ConfirmLabel()->text(), "Again");
    EXPECT_EQ(d.PassCodeField()->maxLength(), 4);
    EXPECT_EQ(d.ConfirmField()->maxLength(), 4); // the pass code's limit when the confirmation has none
    EXPECT_EQ(d.GetPassCode(), L"1234");

    EXPECT_EQ(enter(d, "123", "123"), 0);
    EXPECT_EQ(host.Shown(), Texts{L"Again should be more than 4 characters"});
    EXPECT_EQ(enter(d, "12a4", "1234"), 0);
    EXPECT_EQ(host.Shown(), Texts{L"Pass Code field only allows 0123456789"});
    EXPECT_EQ(enter(d, "1235", "1236"), 0);
    EXPECT_EQ(host.Shown(), Texts{L"Pass Code and Again do not match, please verify"});
    EXPECT_EQ(d.GetPassCode(), L"1234");
    EXPECT_EQ(enter(d, "4321", "4321"), Cconfirmation::kIdOk);
    EXPECT_TRUE(host.Shown().empty());
    EXPECT_EQ(d.GetPassCode(), L"4321");
    testapp::Screenshot(d, "Cconfirmation");
}

TEST(Cconfirmation, AnEmptyConfirmationIsNoConfirmation)
{
    testapp::app();
    TagDialogHost host;
    // Minimum 0: the empty confirmation passes its own checks but does not match.
    Cconfirmation d(L"",
                    L"<r><PassCode STRING=\"Code\"/><Confirm_PassCode STRING=\"Again\"/>"
                    L"<AllowedCharacters>0123456789</AllowedCharacters></r>",
                    L"off", nullptr);
    EXPECT_FALSE(d.IsVerifying()); // only "Off" verifies
    EXPECT_EQ(enter(d, "77", ""), 0);
    EXPECT_EQ(host.Shown(), Texts{L"Code and Again do not match, please verify"});
}

TEST(Cconfirmation, VerifyingModeWantsTheCurrentPassCode)
{
    testapp::app();
    TagDialogHost host;
    Cconfirmation d(L"", kDescription, L"Off", nullptr);
    EXPECT_TRUE(d.IsVerifying());
    EXPECT_TRUE(d.ConfirmField()->isHidden());
    EXPECT_TRUE(d.ConfirmLabel()->isHidden());
    EXPECT_EQ(enter(d, "9999"), 0);
    EXPECT_EQ(host.Shown(), Texts{L"Please enter valid password."});
    EXPECT_EQ(enter(d, "1234"), Cconfirmation::kIdYes);

    DialogHook<Cconfirmation>::Set([](Cconfirmation& c) {
        c.PassCodeField()->setText("1234");
        c.OnOK();
        return Cconfirmation::kIdCancel;
    });
    Cconfirmation run(L"", kDescription, L"Off", nullptr);
    EXPECT_EQ(run.DoModal(), Cconfirmation::kIdYes);
    DialogHook<Cconfirmation>::Set([](Cconfirmation&) { return Cconfirmation::kIdCancel; });
    Cconfirmation cancelled(L"", kDescription, L"On", nullptr);
    EXPECT_EQ(cancelled.DoModal(), Cconfirmation::kIdCancel);
    DialogHook<Cconfirmation>::Set({});
}

TEST(Cconfirmation, ADescriptionWithoutItsNodesStillTakesDigits)
{
    testapp::app();
    TagDialogHost host;
    for (const wchar_t* description :
         {L"", L"<not xml", L"<r><AllowedCharacters>0123456789</AllowedCharacters></r>"}) {
        Cconfirmation d(L"", description, L"On", nullptr);
        EXPECT_EQ(d.windowTitle(), "Title");
        EXPECT_EQ(d.PassCodeLabel()->text(), "Password(4 digits)");
        EXPECT_EQ(d.PassCodeField()->maxLength(), 4);
        EXPECT_EQ(enter(d, "x1", "x1"), 0);
        EXPECT_EQ(host.Shown(), Texts{L"Confirm Password field only allows 0123456789"});
        EXPECT_EQ(enter(d, "0042", "0042"), Cconfirmation::kIdOk);
        EXPECT_EQ(d.GetPassCode(), L"0042");
    }
}
