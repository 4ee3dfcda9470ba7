// The scan ID and PIN dialog: the byte budget while typing, the checks of OK, the PIN rules, the
// stored values, the remembered text per device and the input-method probe.
#include "FakeDialogHost.h"
#include "TestApp.h"

#include "controls/CNoPasteEdit.h"
#include "controls/CScanIDDlg.h"

#include "common/XmlText.h"
#include "plat/textinput.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::wstring kCjk = L"\u4e2d"; // three bytes
const std::wstring kCjk2 = L"\u6587";

// Types the text into the widget key by key, as the keyboard does.
void Type(QWidget* w, const std::wstring& text)
{
    for (wchar_t c : text) {
        QString s = QString::fromStdWString(std::wstring(1, c));
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, s);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, s);
        QApplication::sendEvent(w, &release);
    }
}

std::wstring TextOf(QLineEdit* e)
{
    return e->text().toStdWString();
}

class ScanIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.replies[L"pcscansettings.actcred|getallowedcredentiallen"] =
            L"<maxuseridlen>20</maxuseridlen><maxuserpinlen>4</maxuserpinlen>";
        host.replies[L"pcscansettings.actcred|set"] = L"";
        // Without a stored account the scan ID starts as the computer's name: an unnamed one here.
        host.computer.clear();
    }
    void TearDown() override
    {
        CScanIDDlg::SetTestHook(nullptr);
        plat::setImeProbe(nullptr);
    }
    // Runs a dialog for the device with the hook; its answer.
    int Run(const std::wstring& device, bool pinOffered, CScanIDDlg::TestHook hook)
    {
        CScanIDDlg::SetTestHook(std::move(hook));
        CScanIDDlg dlg(device, pinOffered);
        return dlg.DoModal();
    }
    // The data of the last "set" the plug-in got; empty when none.
    std::wstring LastSet() const
    {
        for (auto it = host.events.rbegin(); it != host.events.rend(); ++it)
            if (it->find(L"|set|") != std::wstring::npos)
                return it->substr(it->rfind(L'|') + 1);
        return {};
    }
    std::wstring SetValue(const wchar_t* name) const
    {
        std::wstring v = L"<none>";
        XmlText::GetTagValue(LastSet(), name, v);
        return v;
    }
    std::vector<std::wstring> BoxTexts() const
    {
        std::vector<std::wstring> t;
        for (const auto& b : host.boxes)
            t.push_back(b.text);
        return t;
    }
    ScopedTestApp app;
    FakeDialogHost host;
};

TEST_F(ScanIdTest, ScanIdStartsAsTheComputersNameCutToTheBudget)
{
    host.computer = L"WORKSTATION-OF-THE-LAB";
    Run(L"dev-default", false, [&](CScanIDDlg& d) {
        EXPECT_EQ(TextOf(d.ScanIdField()), L"WORKSTATION-OF-THE-L");
        d.CancelButton()->click();
    });
}

TEST_F(ScanIdTest, BudgetWhileTyping)
{
    // Seven ASCII letters fit 20 bytes and are stored.
    EXPECT_EQ(Run(L"dev-a", false,
                  [&](CScanIDDlg& d) {
                      EXPECT_EQ(d.ByteBudget(), 20);
                      Type(d.ScanIdField(), L"Scanner");
                      EXPECT_EQ(d.CharacterLimit(), 20);
                      EXPECT_TRUE(SaveScreenshot(d, "CScanIDDlg"));
                      d.OkButton()->click();
                  }),
              1);
    EXPECT_EQ(SetValue(L"userid"), L"Scanner");
    EXPECT_EQ(SetValue(L"devicename"), L"dev-a");
    EXPECT_TRUE(host.boxes.empty());

    // Three-byte characters: the limit is 6 from the first one; a seventh is refused with 6.
    Run(L"dev-b", false, [&](CScanIDDlg& d) {
        Type(d.ScanIdField(), kCjk);
        EXPECT_EQ(d.CharacterLimit(), 6);
        Type(d.ScanIdField(), std::wstring(5, kCjk2[0]));
        EXPECT_TRUE(host.boxes.empty());
        Type(d.ScanIdField(), kCjk);
        EXPECT_EQ(TextOf(d.ScanIdField()), kCjk + std::wstring(5, kCjk2[0]));
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, L"Scan ID can't be more than 6 characters.");
        EXPECT_EQ(host.boxes[0].type, 0x30u);
        EXPECT_EQ(host.boxes[0].owner, &d);
    });

    // Ten letters and four such characters make 22 bytes: the warning with 20, and the last text
    // that fitted (the letters and three characters) comes back.
    host.boxes.clear();
    Run(L"dev-c", false, [&](CScanIDDlg& d) {
        Type(d.ScanIdField(), L"abcdefghij" + kCjk + kCjk + kCjk);
        EXPECT_TRUE(host.boxes.empty());
        Type(d.ScanIdField(), kCjk2);
        EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Scan ID can't be more than 20 characters."});
        EXPECT_EQ(TextOf(d.ScanIdField()), L"abcdefghij" + kCjk + kCjk + kCjk);
    });
}

TEST_F(ScanIdTest, OkRefusesBadScanIds)
{
    const std::wstring invalid = L"Please enter valid Scan ID (1 to 20  characters).";
    const struct {
        std::wstring typed;
        std::wstring message;
        unsigned type;
    } cases[] = {
        {L" 1abc", L"Scan Id cannot start with number", 0x30},
        {L"a&b", invalid + L"Scan Id cannot contain </>&\" characters", 0x10},
        {L"a/b", invalid + L"Scan Id cannot contain </>&\" characters", 0x10},
        {L"   ", invalid + L"Scan Id cannot contain </>&\" characters", 0x10},
        {L"a\uff01", invalid, 0x30}, // full-width punctuation
    };
    for (const auto& c : cases) {
        host.boxes.clear();
        EXPECT_EQ(Run(L"dev-ok", false,
                      [&](CScanIDDlg& d) {
                          d.ScanIdField()->setText(QString::fromStdWString(c.typed));
                          d.OkButton()->click();
                          EXPECT_TRUE(d.isVisible()) << "stays open";
                          d.CancelButton()->click();
                      }),
                  2);
        ASSERT_EQ(host.boxes.size(), 1u) << c.typed;
        EXPECT_EQ(host.boxes[0].text, c.message);
        EXPECT_EQ(host.boxes[0].type, c.type);
    }
    EXPECT_EQ(LastSet(), L""); // Cancel stores nothing
}

TEST_F(ScanIdTest, PinRules)
{
    const std::wstring length = L"Password length should be 4";
    const std::wstring mismatch =
        L"Password and Confirm Password entered do not match, please re-enter the password";
    const struct {
        const wchar_t* pin;
        const wchar_t* confirm;
        std::wstring message; // empty: stored
    } cases[] = {
        {L"123", L"123", length},     {L"12345", L"12345", length}, {L"", L"1234", length},
        {L"1234", L"1235", mismatch}, {L"9234", L"9234", L""},
    };
    for (const auto& c : cases) {
        host.boxes.clear();
        int r = Run(L"dev-pin", true, [&](CScanIDDlg& d) {
            EXPECT_FALSE(d.PinField()->isVisible());
            d.PinBox()->click();
            EXPECT_TRUE(d.PinField()->isVisible());
            d.ScanIdField()->setText("user");
            d.PinField()->setText(QString::fromWCharArray(c.pin));
            d.ConfirmField()->setText(QString::fromWCharArray(c.confirm));
            d.OkButton()->click();
        });
        if (c.message.empty()) {
            EXPECT_EQ(r, 1);
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_EQ(SetValue(L"password"), L"9234");
        } else {
            EXPECT_EQ(r, 2) << c.pin;
            EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{c.message}) << c.pin;
        }
    }

    // Typed PINs take digits only, up to the PIN length.
    Run(L"dev-pin", true, [&](CScanIDDlg& d) {
        d.PinBox()->click();
        Type(d.PinField(), L"12a345");
        EXPECT_EQ(TextOf(d.PinField()), L"1234");
        // With the box cleared a PIN typed earlier is dropped.
        d.PinBox()->click();
        d.ScanIdField()->setText("user");
        d.OkButton()->click();
    });
    EXPECT_EQ(SetValue(L"password"), L"");
    EXPECT_EQ(SetValue(L"userid"), L"user");
}

TEST_F(ScanIdTest, StoredPinShowsTheBoxEvenWhenNotOffered)
{
    host.replies[L"pcscansettings.actcred|get"] = L"<userid>kept</userid><password>5678</password>";
    Run(L"dev-stored", false, [&](CScanIDDlg& d) {
        EXPECT_EQ(TextOf(d.ScanIdField()), L"kept");
        EXPECT_TRUE(d.PinBox()->isChecked());
        EXPECT_TRUE(d.PinField()->isVisible());
        EXPECT_TRUE(d.ConfirmField()->isVisible());
        EXPECT_EQ(TextOf(d.PinField()), L"5678");
        EXPECT_FALSE(d.PinBox()->isEnabled());
        EXPECT_FALSE(d.findChild<QLabel*>("1113")->isEnabled());
        EXPECT_TRUE(d.PinField()->isEnabled());
        EXPECT_TRUE(SaveScreenshot(d, "CScanIDDlg.pin"));
    });
    EXPECT_NE(std::find(host.events.begin(), host.events.end(),
                        L"pcscansettings.actcred|get|<devicename>dev-stored</devicename>"),
              host.events.end());
}

TEST_F(ScanIdTest, RememberedTextBelongsToItsDevice)
{
    Run(L"printer-1", false, [&](CScanIDDlg& d) { Type(d.ScanIdField(), L"first"); });
    EXPECT_EQ(CScanIDDlg::RememberedText(L"printer-1"), L"first");
    EXPECT_EQ(CScanIDDlg::RememberedText(L"printer-2"), L"");
    // A later dialog of the same device puts it back when the budget is exceeded; another
    // device's dialog puts back its own (here the empty scan ID).
    Run(L"printer-1", false, [&](CScanIDDlg& d) {
        d.ScanIdField()->setText(QString::fromStdWString(std::wstring(21, L'x')));
        EXPECT_EQ(TextOf(d.ScanIdField()), L"first");
    });
    Run(L"printer-2", false, [&](CScanIDDlg& d) {
        d.ScanIdField()->setText(QString::fromStdWString(std::wstring(21, L'x')));
        EXPECT_EQ(TextOf(d.ScanIdField()), L"");
    });
}

TEST_F(ScanIdTest, InputLanguageFollowsTheImeProbe)
{
    host.replies[L"pcscansettings.inputlang|supportedlanguage"] =
        L"<language>KR</language><result>0</result>";
    const std::wstring name = L"\uac00\ub098"; // six bytes
    for (bool alphanumeric : {true, false}) {
        host.boxes.clear();
        plat::setImeProbe([&](const void*) {
            return plat::ImeState{true, true, alphanumeric ? 0u : plat::kImeNativeMode};
        });
        int r = Run(L"dev-ime", false, [&](CScanIDDlg& d) {
            Type(d.ScanIdField(), name);
            d.OkButton()->click();
            if (!alphanumeric) {
                EXPECT_EQ(TextOf(d.ScanIdField()), L""); // emptied
                d.CancelButton()->click();
            }
        });
        if (alphanumeric) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(SetValue(L"userid"), name);
        } else {
            EXPECT_EQ(r, 2);
            EXPECT_EQ(BoxTexts(),
                      std::vector<std::wstring>{L"Current input language cannot be accepted for device. "
                                                L"Please change input language"});
        }
    }
}

TEST_F(ScanIdTest, WithoutLengthsNothingCanBeStored)
{
    host.replies.erase(L"pcscansettings.actcred|getallowedcredentiallen");
    Run(L"dev-none", false, [&](CScanIDDlg& d) {
        EXPECT_EQ(d.ByteBudget(), 0);
        Type(d.ScanIdField(), L"a");
        EXPECT_EQ(TextOf(d.ScanIdField()), L"");
        EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Scan ID can't be more than 0 characters."});
        d.OkButton()->click();
        EXPECT_TRUE(d.isVisible());
        d.CancelButton()->click();
    });
    EXPECT_EQ(LastSet(), L"");
}

TEST_F(ScanIdTest, FailedSaveIsToldAndWhatWasTypedKept)
{
    host.replies.erase(L"pcscansettings.actcred|set");
    CScanIDDlg::SetTestHook([](CScanIDDlg& d) {
        d.ScanIdField()->setText("typed");
        d.OkButton()->click();
    });
    CScanIDDlg dlg(L"dev-fail", false);
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_FALSE(dlg.Saved());
    EXPECT_EQ(dlg.ScanId(), L"typed");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, L"Credentials save failed");
    EXPECT_EQ(host.boxes[0].type, 0x40u);
    EXPECT_EQ(host.boxes[0].owner, nullptr);
}

} // namespace

namespace {

TEST_F(ScanIdTest, RightToLeftMirrorsTheControls)
{
    host.rightToLeft = true;
    Run(L"dev-rtl", true, [&](CScanIDDlg& d) {
        EXPECT_EQ(d.layoutDirection(), Qt::RightToLeft);
        EXPECT_GT(d.findChild<QLabel*>("1112")->x(), d.ScanIdField()->x());
        EXPECT_GT(d.OkButton()->x(), d.CancelButton()->x());
        EXPECT_TRUE(SaveScreenshot(d, "CScanIDDlg.rtl"));
    });
}

} // namespace
