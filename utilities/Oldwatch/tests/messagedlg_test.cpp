// The manager's message box in English and Hebrew, answered through its test hook.
#include "CDataManager.h"
#include "CMessageDlg.h"
#include "ManagerLab.h"

#include "controls/DialogHook.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

using oldwatch::CMessageDlg;
using owtest::Lab;

namespace {

// Makes the manager's language the code given (the registry's language value, its panel file).
void useLanguage(Lab& lab, const std::wstring& code)
{
    lab.writeOpts("[Language]\nLangRegKey=SOFTWARE\\Veltor\nLangKey=AB-100\nLangRegValue=Lang\n");
    lab.write("base/lang/panel_" + plat::toUtf8(code) + ".trs", "\xFF\xFE");
    Lab::setString(L"SOFTWARE\\Veltor\\AB-100", L"Lang", code);
    oldwatch::gDataMgr.SetCustomDirectory(owtest::kProductKey, L"AB-100");
    oldwatch::gDataMgr.Initialize();
}

// Shows the dialog through its hook and keeps its picture; the hook's view of it.
struct Shown {
    Qt::LayoutDirection dialog = Qt::LeftToRight, text = Qt::LeftToRight, button = Qt::LeftToRight;
    bool topmost = false;
    QString caption, message, label;
    QColor background;
};

Shown show(CMessageDlg& dialog, const std::string& screenshot)
{
    Shown s;
    DialogHook<CMessageDlg>::Set([&](CMessageDlg& d) {
        s.dialog = d.layoutDirection();
        s.text = d.Text()->layoutDirection();
        s.button = d.OkButton()->layoutDirection();
        s.topmost = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        s.caption = d.windowTitle();
        s.message = d.Text()->text();
        s.label = d.OkButton()->text();
        d.show();
        QApplication::processEvents();
        const QPixmap picture = d.grab();
        s.background = picture.toImage().pixelColor(2, 2);
        const std::filesystem::path dir = QVR_SCREENSHOT_DIR;
        std::filesystem::create_directories(dir);
        picture.save(QString::fromStdString((dir / (screenshot + ".png")).string()), "PNG");
        d.hide();
        return CMessageDlg::kIdOk;
    });
    EXPECT_EQ(dialog.DoModal(), CMessageDlg::kIdOk);
    DialogHook<CMessageDlg>::Set({});
    return s;
}

} // namespace

TEST(MessageDialog, EnglishLeftToRightOnWhiteAboveEveryWindow)
{
    Lab lab;
    useLanguage(lab, L"EN");
    CMessageDlg dialog(
        L"Check the printer driver",
        L"The printer driver or the port that is supported by the Glintpad is not installed on this "
        L"computer",
        L"OK");
    const Shown s = show(dialog, "oldwatch-message-en");
    EXPECT_EQ(s.dialog, Qt::LeftToRight);
    EXPECT_TRUE(s.topmost);
    EXPECT_EQ(s.caption, QStringLiteral("Check the printer driver"));
    EXPECT_EQ(s.label, QStringLiteral("OK"));
    EXPECT_EQ(s.background, QColor(Qt::white));

    CMessageDlg unlabeled(L"T", L"Text", L"");
    EXPECT_EQ(show(unlabeled, "oldwatch-message-nolabel").label, QString())
        << "an empty label leaves the button bare";
}

TEST(MessageDialog, HebrewRightToLeft)
{
    Lab lab;
    useLanguage(lab, L"HB");
    ASSERT_EQ(oldwatch::gDataMgr.IsRightToLeft(), 1);
    CMessageDlg dialog(
        L"\u05d1\u05d3\u05d9\u05e7\u05ea \u05de\u05e0\u05d4\u05dc \u05d4\u05de\u05d3\u05e4\u05e1\u05ea",
        L"\u05de\u05e0\u05d4\u05dc \u05d4\u05de\u05d3\u05e4\u05e1\u05ea \u05d0\u05d9\u05e0\u05d5 "
        L"\u05de\u05d5\u05ea\u05e7\u05df \u05d1\u05de\u05d7\u05e9\u05d1 \u05d6\u05d4",
        L"\u05d0\u05d9\u05e9\u05d5\u05e8");
    const Shown s = show(dialog, "oldwatch-message-he");
    EXPECT_EQ(s.dialog, Qt::RightToLeft);
    EXPECT_EQ(s.text, Qt::RightToLeft);
    EXPECT_EQ(s.button, Qt::RightToLeft);
    EXPECT_EQ(s.label, QString::fromStdWString(L"\u05d0\u05d9\u05e9\u05d5\u05e8"));
}

TEST(MessageDialog, TheManagersMessageFromItsLanguageFile)
{
    Lab lab;
    useLanguage(lab, L"HB");
    // An 8-bit Hebrew file: its code page decodes the texts.
    lab.write("MgrMLang/Mgr_HB.trs", "[Msg]\r\nTITLE=\xE0\r\nOK_BUTTON=\xE0\xE9\xF9\xE5\xF8\r\n");
    std::vector<std::wstring> seen;
    DialogHook<CMessageDlg>::Set([&](CMessageDlg& d) {
        seen = {d.Caption(), d.Message(), d.Button()};
        return CMessageDlg::kIdOk;
    });
    EXPECT_EQ(oldwatch::ShowManagerMessage(L"title", L"NOT_THERE", L"OK_BUTTON"), CMessageDlg::kIdOk);
    DialogHook<CMessageDlg>::Set({});
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"\u05d0", L"", L"\u05d0\u05d9\u05e9\u05d5\u05e8"}));
}
