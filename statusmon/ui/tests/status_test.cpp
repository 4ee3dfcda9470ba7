// The status presentation: the class table (status icon, tray icon, balloon kind, guide caption,
// OSSIN), the status line's one and two lines, the change test, and the waiting states from a
// worker thread.
#include "CMainDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "StatusPort.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "qvrtest/qtapp.h"
#include "statusmon/ModuleFiles.h"
#include "statusmonui/TaskbarScreen.h"

namespace {

// The application object and a language file, before any widget.
struct Setting {
    Setting()
    {
        qvrtest::qtApp("briselui_tests");
        const std::filesystem::path program = qvrtest::currentHome().tmp() / "program";
        std::filesystem::create_directories(program);
        std::ofstream(program / "Brisel.trs")
            << "[EN]\nUser's Guide=Guide\nTroubleshooting=Help me\nPlease wait...=Please wait...\n"
               "The Port is not connected. Check it.=Not connected\n";
        SetModuleFilesForTests(plat::fromUtf8(program.string()), L"Brisel");
        TaskbarScreen::SetForTests(
            TaskbarScreen{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), false, false});
    }
    ~Setting()
    {
        SetModuleFilesForTests(L"", L"");
        TaskbarScreen::SetForTests(std::nullopt);
    }
};

// A dialog with its controls, captions and tray icon.
struct Dialog {
    explicit Dialog(const std::wstring& oem = L"CALDER")
    {
        dlg.InitializeBmpButton();
        dlg.InitializeStaticCtrl();
        dlg.Engine().SetLocalizedStringToControl(L"EN");
        dlg.SetOEMName(oem);
        dlg.LoadTrayIcons();
        dlg.SetTrayNotifyIcon(&tray);
        tray.AddIconWithBalloon(&dlg, 218, QStringLiteral("QL-100"), {}, {}, 10000, 3, dlg.TrayIconOf(0),
                                CTrayNotifyIcon::kCallbackMessage, 0, true);
        dlg.resize(495, 310);
    }
    QString guide() { return static_cast<CBmpBtn*>(dlg.Control(1000))->text(); }
    QRgb iconPixel()
    {
        dlg.show();
        return dlg.grab().toImage().pixel(3 + 44, 26 + 26);
    }
    Setting setting;
    CTrayNotifyIcon tray;
    CMainDlg dlg;
};

} // namespace

// Each class's status icon, tray icon and guide caption; class 3 changes nothing; OSSIN always
// shows the user's guide.
TEST(StatusPresentation, ClassTable)
{
    Dialog d;
    struct Case {
        int cls;
        QString guide;
        int trayIcon;
        QColor icon;
    } cases[] = {{1, QStringLiteral("Guide"), 0, QColor(40, 110, 210)},
                 {2, QStringLiteral("Help me"), 1, QColor(230, 180, 20)},
                 {4, QStringLiteral("Help me"), 2, QColor(210, 40, 40)},
                 {0, QStringLiteral("Help me"), 2, QColor(210, 40, 40)}};
    for (const Case& c : cases) {
        d.dlg.SetStatusClass(c.cls);
        EXPECT_TRUE(d.dlg.SetTrayIcon(c.cls));
        EXPECT_EQ(d.guide(), c.guide) << c.cls;
        EXPECT_EQ(d.tray.TrayIcon()->icon().cacheKey(), d.dlg.TrayIconOf(c.trayIcon).cacheKey()) << c.cls;
        EXPECT_EQ(QColor(d.iconPixel()), c.icon) << c.cls;
    }
    d.dlg.SetStatusClass(3);
    d.dlg.SetTrayIcon(3);
    EXPECT_EQ(d.guide(), QStringLiteral("Help me")) << "unchanged";
    EXPECT_EQ(QColor(d.iconPixel()), QColor(Qt::white)) << "no status icon";

    struct Balloon {
        int cls;
        int kind;
    } balloons[] = {{1, CTrayNotifyIcon::kInformation},
                    {2, CTrayNotifyIcon::kWarning},
                    {4, CTrayNotifyIcon::kError},
                    {3, CTrayNotifyIcon::kError}};
    for (const Balloon& b : balloons) {
        d.dlg.ShowBalloon(QStringLiteral("text"), QStringLiteral("title"), b.cls);
        EXPECT_EQ(d.tray.BalloonKind(), b.kind) << b.cls;
    }
    EXPECT_EQ(d.tray.BalloonTimeout(), 10000);

    Dialog ossin(L"OSSIN");
    ossin.dlg.SetTrayIcon(4);
    EXPECT_EQ(ossin.guide(), QStringLiteral("Guide"));
}

// 71 translated characters take two lines at (62, 12); from the document one line at (62, 20);
// KR splits after 35.
TEST(StatusPresentation, StatusLine)
{
    Dialog d;
    auto* line = static_cast<CTransparentLabel*>(d.dlg.Control(1004));
    d.dlg.Engine().SetLocalizedStatus(std::wstring(71, L'm'));
    d.dlg.Engine().SetTranslated(1);
    d.dlg.PlaceStatusLine();
    EXPECT_EQ(line->geometry(), QRect(3 + 62, 26 + 12, 420, 26));
    EXPECT_EQ(line->Text().indexOf(QLatin1Char('\n')), 70);
    d.dlg.Engine().SetTranslated(0);
    d.dlg.PlaceStatusLine();
    EXPECT_EQ(line->geometry(), QRect(3 + 62, 26 + 20, 420, 13));
    EXPECT_EQ(line->Text(), QString(71, QLatin1Char('m')));
    d.dlg.SetLang(L"KR");
    d.dlg.Engine().SetLocalizedStatus(std::wstring(36, L'k'));
    d.dlg.Engine().SetTranslated(1);
    d.dlg.PlaceStatusLine();
    EXPECT_EQ(line->Text().indexOf(QLatin1Char('\n')), 35);
}

// True then false for the same text; the third toner counts on colour, not on mono.
TEST(StatusPresentation, IsStatusChanged)
{
    Dialog d;
    enginelab::StatusPort port;
    port.set({1, 0, 1, 0, 50, 50, 50, 50});
    d.dlg.Engine().TakePortStatus(port, true);
    d.dlg.SetTonerKind(1);
    EXPECT_TRUE(d.dlg.IsStatusChanged(L"Ready"));
    EXPECT_TRUE(d.dlg.IsStatusChanged(L"Ready")) << "the toners start at 255";
    EXPECT_FALSE(d.dlg.IsStatusChanged(L"Ready"));
    port.set({1, 0, 1, 0, 50, 50, 40, 50});
    d.dlg.Engine().TakePortStatus(port, true);
    EXPECT_TRUE(d.dlg.IsStatusChanged(L"Ready"));
    d.dlg.SetTonerKind(2);
    port.set({1, 0, 1, 0, 50, 50, 30, 50});
    d.dlg.Engine().TakePortStatus(port, true);
    EXPECT_FALSE(d.dlg.IsStatusChanged(L"Ready")) << "mono compares black only";
    EXPECT_TRUE(d.dlg.IsStatusChanged(L"Paper Jam"));
}

// The waiting states from a worker while the GUI thread runs its loop.
TEST(StatusPresentation, StatesFromAWorker)
{
    Dialog d;
    d.dlg.Engine().SetIsDisconnected(0);
    d.dlg.SetStartedJob(1);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        d.dlg.ShowDisconnectedPortStatus();
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(d.dlg.GetStatusClass(), 0);
    EXPECT_EQ(d.dlg.GetStartedJob(), 0);
    EXPECT_EQ(d.dlg.Engine().GetIsDisconnected(), 1);
    EXPECT_EQ(d.dlg.Engine().GetStatusText(), L"Offline");
    EXPECT_EQ(static_cast<CTransparentLabel*>(d.dlg.Control(1004))->Text(), QStringLiteral("Not connected"));
    EXPECT_FALSE(d.dlg.Control(1001)->isEnabled());
    EXPECT_EQ(d.guide(), QStringLiteral("Help me"));

    done = false;
    std::thread second([&] {
        d.dlg.SetPleaseWaitLocalization();
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    EXPECT_EQ(d.dlg.GetStatusClass(), 1);
    EXPECT_EQ(d.dlg.Engine().GetStatusText(), L"Please wait...");
    EXPECT_EQ(d.guide(), QStringLiteral("Guide"));
    EXPECT_EQ(d.tray.TrayIcon()->icon().cacheKey(), d.dlg.TrayIconOf(0).cacheKey());
}
