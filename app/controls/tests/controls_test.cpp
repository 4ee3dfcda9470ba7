// A screenshot of each dialog kind kept in the build folder.
#include "TestApp.h"

#include "controls/CQVRAuthenticateDlg.h"
#include "controls/DialogHook.h"
#include "controls/QVRCalenderDlg.h"
#include "controls/QVRMessageBox.h"

#include "plat/folders.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The application object the widgets need.
QApplication& app()
{
    return TestApp();
}

// Runs the dialog with a hook that shows it, saves its picture as `name`.png and answers Cancel;
// the picture must hold the laid-out dialog.
template <class Dialog> void screenshot(Dialog& dialog, const char* name)
{
    std::filesystem::path file = std::filesystem::path(QVR_SCREENSHOT_DIR) / (std::string(name) + ".png");
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    QSize shown;
    DialogHook<Dialog>::Set([&](Dialog& d) {
        d.show();
        QApplication::processEvents();
        QPixmap picture = d.grab();
        shown = picture.size();
        picture.save(QString::fromStdString(file.string()), "PNG");
        return 2;
    });
    dialog.DoModal();
    DialogHook<Dialog>::Set({});
    EXPECT_GT(shown.width(), 50) << name;
    EXPECT_GT(shown.height(), 30) << name;
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), shown) << name;
}

} // namespace

TEST(DialogScreens, OnePerKind)
{
    app();
    QVRMessageBox box(nullptr, L"Calder Wexley", L"Remove the selected device from the list?", 0x24, L"");
    screenshot(box, "QVRMessageBox");

    QVRCalenderDlg calendar;
    calendar.SetDate(L"03/14/2024");
    screenshot(calendar, "QVRCalenderDlg");

    CQVRAuthenticateDlg authenticate(L"SCANTOPC4PIN", nullptr,
                                     [](const std::wstring&, const std::wstring&) {});
    authenticate.UserField()->setText("ann");
    screenshot(authenticate, "CQVRAuthenticateDlg");
}

TEST(DialogScreens, MessageBoxShowsMarkupAsText)
{
    app();
    const std::wstring text = L"Printer <b>Lab</b> &amp; <img src=\"x\">";
    QVRMessageBox box(nullptr, L"Calder Wexley", text, 0x30, L"");
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.text().toStdWString(), text);
}

// A box of the foreground style comes in front of the window that was active and takes the focus.
TEST(DialogScreens, AForegroundMessageBoxComesInFrontOfTheActiveWindow)
{
    app();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &other);
    EXPECT_FALSE(QVRMessageBox(nullptr, L"", L"Scanner is on error", 0x10, L"").TakesForeground());
    QVRMessageBox box(nullptr, L"", L"Scanner is on error", 0x10 | QVRMessageBox::kSetForeground, L"");
    EXPECT_TRUE(box.TakesForeground());
    box.show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &box);
    EXPECT_FALSE(other.isActiveWindow());
}
