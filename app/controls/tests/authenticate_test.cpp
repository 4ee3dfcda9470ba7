// The authentication dialog: each kind's caption, save box and storing control, the PIN rules, the
// result text and its hand-on.
#include "FakeDialogHost.h"
#include "TestApp.h"

#include "controls/CQVRAuthenticateDlg.h"
#include "controls/CQVREdit.h"
#include "controls/DialogHook.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class AuthenticateTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override { DialogHook<CQVRAuthenticateDlg>::Set({}); }
    // The "set" events handed on, as "control|data".
    std::vector<std::wstring> HandedOn() const
    {
        std::vector<std::wstring> out;
        for (const auto& e : host.events)
            if (std::size_t at = e.find(L"|set|"); at != std::wstring::npos)
                out.push_back(e.substr(0, at) + L"|" + e.substr(at + 5));
        return out;
    }
    // Runs a dialog of the type with the fields typed and OK pressed; its result text.
    std::wstring Submit(const std::wstring& type, const wchar_t* id, const wchar_t* password, bool save)
    {
        DialogHook<CQVRAuthenticateDlg>::Set([&](CQVRAuthenticateDlg& d) {
            d.UserField()->setText(QString::fromWCharArray(id));
            d.PasswordField()->setText(QString::fromWCharArray(password));
            d.SaveBox()->setChecked(save);
            return d.TakeFields() ? 1 : 2;
        });
        CQVRAuthenticateDlg dlg(type);
        dlg.DoModal();
        return dlg.GetResultText();
    }
    FakeDialogHost host;
};

TEST_F(AuthenticateTest, EachKindsCaptionSaveBoxAndStore)
{
    const struct {
        const wchar_t* type;
        const wchar_t* caption;
        bool saveBox;
        const wchar_t* handedTo; // with the box ticked; null: never
        bool evenUnticked;
    } cases[] = {
        {L"ACCOUNTING", L"Accounting Log -in", true, L"userpreferences.accountingcredential", false},
        {L"SMTP", L"Smtp Log -in", true, L"alertsettings.smtp", false},
        {L"smtp", L"Smtp Log -in", true, L"alertsettings.smtp", false},
        {L"Advanced", L"Advanced Log -in", true, L"userpreferences.advancedcredential", false},
        {L"SCANTOPC4PIN", L"Log - in", false, L"pcscansettings.actcred", true},
        {L"faxtopc4pin", L"Log - in", false, L"pcfaxsettings.actcred", true},
        {L"OTHER", L"Log - in", false, nullptr, false},
    };
    for (const auto& c : cases) {
        for (bool ticked : {false, true}) {
            host.events.clear();
            bool shownBox = false;
            QString caption;
            DialogHook<CQVRAuthenticateDlg>::Set([&](CQVRAuthenticateDlg& d) {
                d.show();
                caption = d.windowTitle();
                shownBox = d.SaveBox()->isVisible();
                d.UserField()->setText("u<1>");
                d.PasswordField()->setText("1-_9");
                d.SaveBox()->setChecked(ticked);
                return d.TakeFields() ? 1 : 2;
            });
            CQVRAuthenticateDlg dlg(c.type);
            EXPECT_EQ(dlg.DoModal(), 1);
            EXPECT_EQ(caption.toStdWString(), c.caption);
            EXPECT_EQ(shownBox, c.saveBox) << c.type;
            const std::wstring text = L"<userid>u&lt;1&gt;</userid><password>1-_9</password>";
            EXPECT_EQ(dlg.GetResultText(), text);
            std::vector<std::wstring> expected;
            if (c.handedTo != nullptr && (ticked || c.evenUnticked))
                expected.push_back(std::wstring(c.handedTo) + L"|" + text);
            EXPECT_EQ(HandedOn(), expected) << c.type << " ticked " << ticked;
        }
    }
    EXPECT_EQ(host.screens.back(), L"userpreferences");
}

TEST_F(AuthenticateTest, PinRules)
{
    const std::wstring length = L"Password length should be 4        ";
    const std::wstring chars = L"Please enter valid password. e.g. '0-9', -, _        ";
    const struct {
        const wchar_t* pin;
        const std::wstring* refusal; // null: accepted
    } cases[] = {
        {L"0-_9", nullptr},      {L"9999", nullptr}, {L"123", &length},     {L"", &length},
        {L"12a4", &chars},       {L"12 4", &chars},  {L"\u00e912", &chars}, // four bytes in UTF-8
        {L"\u00e9123", &length},
    };
    for (const auto& c : cases) {
        host.boxes.clear();
        host.events.clear();
        std::wstring result = Submit(L"SCANTOPC4PIN", L"id", c.pin, false);
        if (c.refusal == nullptr) {
            EXPECT_EQ(result, L"<userid>id</userid><password>" + std::wstring(c.pin) + L"</password>");
            EXPECT_TRUE(host.boxes.empty());
        } else {
            EXPECT_EQ(result, L"") << c.pin;
            ASSERT_EQ(host.boxes.size(), 1u) << c.pin;
            EXPECT_EQ(host.boxes[0].text, *c.refusal);
            EXPECT_EQ(host.boxes[0].type, 0x30u);
            EXPECT_TRUE(HandedOn().empty());
        }
    }
    // The PIN field takes four characters, the others 29.
    CQVRAuthenticateDlg pin(L"FAXTOPC4PIN");
    EXPECT_EQ(pin.PasswordField()->maxLength(), 4);
    CQVRAuthenticateDlg smtp(L"SMTP");
    EXPECT_EQ(smtp.PasswordField()->maxLength(), 29);
    EXPECT_EQ(smtp.UserField()->maxLength(), 29);
}

TEST_F(AuthenticateTest, CancelGivesNothingAndTheLayoutIsFixed)
{
    DialogHook<CQVRAuthenticateDlg>::Set([](CQVRAuthenticateDlg& d) {
        d.UserField()->setText("typed");
        d.PasswordField()->setText("secret");
        d.SaveBox()->setChecked(true);
        return 2;
    });
    CQVRAuthenticateDlg dlg(L"SMTP");
    EXPECT_EQ(dlg.DoModal(), 2);
    EXPECT_EQ(dlg.GetResultText(), L"");
    EXPECT_TRUE(HandedOn().empty());

    EXPECT_EQ(dlg.size(), QSize(500, 272));
    for (const auto& [id, rect] : CQVRAuthenticateDlg::Layout())
        EXPECT_EQ(dlg.findChild<QWidget*>(QString::number(id))->geometry(), rect) << id;
    EXPECT_EQ(dlg.UserField()->BackgroundColor(), QColor(222, 222, 222));
    EXPECT_TRUE(dlg.OkButton()->font().bold());
    EXPECT_EQ(dlg.findChild<QLabel*>("1065")->text(), "ID :");
    EXPECT_EQ(dlg.findChild<QLabel*>("1064")->text(), "Password :");
    EXPECT_TRUE(SaveScreenshot(dlg, "CQVRAuthenticateDlg.smtp"));
}

} // namespace
