// The main dialog's layout and placement under the offscreen platform, with the screen set by the
// test: beside a bottom, right, left or top taskbar, the height and button row by tray count, the
// painted band, a screenshot, and the log of a window brought forward.
#include "CMainDlg.h"
#include "statusmonui/TaskbarScreen.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "qvrtest/qtapp.h"
#include "statusmon/Logger.h"

namespace {

// A 1920 x 1080 screen whose work area the taskbar leaves.
TaskbarScreen screen(const QRect& available, bool autoHide = false, bool remote = false)
{
    return {QRect(0, 0, 1920, 1080), available, autoHide, remote};
}

// A dialog set up as at start, placed on the screen, then sized for the trays.
QRect placed(const TaskbarScreen& s, int trays)
{
    TaskbarScreen::SetForTests(s);
    CMainDlg dlg;
    dlg.InitializeBmpButton();
    dlg.InitializeStaticCtrl();
    dlg.PlaceDialogAtTaskbar();
    dlg.SetTrayCount(trays);
    dlg.ResizeForTrayCount(trays);
    dlg.ApplyPlacement();
    TaskbarScreen::SetForTests(std::nullopt);
    return dlg.geometry();
}

} // namespace

TEST(MainDialogLayout, PlacementBesideTheTaskbar)
{
    qvrtest::qtApp("briselui_tests");
    const QRect bottom(0, 0, 1920, 1040);
    EXPECT_EQ(placed(screen(bottom), 2), QRect(1425, 621, 495, 419));
    EXPECT_EQ(placed(screen(bottom, true), 2), QRect(1425, 661, 495, 419)) << "auto-hide";
    EXPECT_EQ(placed(screen(QRect(0, 0, 1860, 1080)), 0).right() + 1, 1860) << "a right taskbar of 60";
    EXPECT_EQ(placed(screen(QRect(60, 0, 1860, 1080)), 0), QRect(1425, 770, 495, 310)) << "left";
    EXPECT_EQ(placed(screen(QRect(0, 40, 1920, 1040)), 0), QRect(1425, 770, 495, 310)) << "top";
    EXPECT_EQ(placed(screen(bottom, false, true), 1), QRect(1425, 650, 495, 390)) << "remote: bottom at 1040";
    EXPECT_EQ(placed(screen(QRect(0, 0, 1920, 1080)), 0), QRect(1425, 770, 495, 310)) << "no taskbar";
}

// No trays: height 310, the buttons at 245, the lower band from 230; every count's height.
TEST(MainDialogLayout, HeightsButtonsAndBand)
{
    qvrtest::qtApp("briselui_tests");
    TaskbarScreen::SetForTests(screen(QRect(0, 0, 1920, 1040)));
    CMainDlg dlg;
    dlg.InitializeBmpButton();
    dlg.InitializeStaticCtrl();
    dlg.PlaceDialogAtTaskbar();
    EXPECT_EQ(dlg.GetWindowHeight(), 310);
    EXPECT_EQ(dlg.Control(1)->geometry(), QRect(3 + 389, 26 + 245, 77, 20));
    EXPECT_EQ(dlg.Control(1002)->geometry(), QRect(3 + 38, 26 + 245, 111, 20));
    EXPECT_EQ(dlg.Control(1004)->geometry(), QRect(3 + 62, 26 + 20, 420, 13));
    EXPECT_FALSE(dlg.Control(1017)->isVisibleTo(&dlg));
    dlg.show();
    const QImage shot = dlg.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(3 + 300, 26 + 229)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(3 + 300, 26 + 231)), QColor(245, 245, 245));
    EXPECT_EQ(QColor(shot.pixel(3 + 100, 26 + 50)), QColor(189, 189, 189)) << "the rule";
    const int heights[] = {310, 390, 419, 448, 477, 506, 535, 310};
    for (int n = 0; n <= 7; ++n) {
        dlg.ResizeForTrayCount(n);
        EXPECT_EQ(dlg.GetWindowHeight(), heights[n]) << n;
    }
    TaskbarScreen::SetForTests(std::nullopt);
}

// The panel with three trays' table on the engine's captions.
TEST(MainDialogLayout, Screenshot)
{
    qvrtest::qtApp("briselui_tests");
    TaskbarScreen::SetForTests(screen(QRect(0, 0, 1920, 1040)));
    CMainDlg dlg;
    dlg.setWindowTitle(QStringLiteral("Calder Printer Status"));
    dlg.InitializeBmpButton();
    dlg.InitializeStaticCtrl();
    dlg.SetControlCaptions();
    dlg.PlaceDialogAtTaskbar();
    dlg.Engine().SetIsDisconnected(0);
    dlg.SetTrayCount(3);
    dlg.ResizeForTrayCount(3);
    dlg.ApplyPlacement();
    dlg.show();
    const QImage shot = dlg.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(495, 448));
    EXPECT_EQ(QColor(shot.pixel(3 + 100, 26 + 230 + 29 + 10)), QColor(Qt::white)) << "the first row";
    EXPECT_EQ(QColor(shot.pixel(3 + 100, 26 + 230 + 58 + 10)), QColor(245, 245, 245)) << "the second";
    const std::filesystem::path dir = QVR_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "brisel-main-layout.png").string()), "PNG"));
    TaskbarScreen::SetForTests(std::nullopt);
}

// Brought forward while it keeps from taking the focus: its style before and after the style is
// cleared, then "Run Old Instance."; it is shown and takes the focus again.
TEST(MainDialogModes, ActivationLogsTheStyleThenRunOldInstance)
{
    qvrtest::qtApp("briselui_tests");
    CMainDlg dlg;
    dlg.InitializeBmpButton();
    dlg.InitializeStaticCtrl();
    dlg.SetUIDialogNoActive();
    ASSERT_TRUE(dlg.IsNoActivate());
    std::vector<std::wstring> lines;
    Logger::CaptureUserLogForTests([&](const std::wstring& line) { lines.push_back(line); });
    dlg.Activate();
    Logger::CaptureUserLogForTests({});
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"_tWinMain : Current style = 0x8000000.................",
                                                L"_tWinMain : New style = 0x0.................",
                                                L"Run Old Instance."}));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsNoActivate());
}
