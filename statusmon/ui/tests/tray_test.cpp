// The tray icon under the offscreen platform: what it set (icon, tooltip, menu 218, balloons), its
// callback messages and commands posted to the notification window, hiding, removing, and a
// balloon from a worker thread.
#include "statusmonui/CTrayNotifyIcon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <atomic>
#include <thread>
#include <vector>

#include "qvrtest/qtapp.h"

namespace {

// A notification window that keeps the icon's messages and hands the callback ones to the icon,
// as the main dialog does.
class Window : public QWidget {
public:
    explicit Window(CTrayNotifyIcon& icon) : icon_(icon) {}
    bool event(QEvent* e) override
    {
        if (e->type() != TrayMessageEvent::kType)
            return QWidget::event(e);
        auto* m = static_cast<TrayMessageEvent*>(e);
        messages.push_back({m->message, m->wParam, m->lParam});
        if (m->message == CTrayNotifyIcon::kCallbackMessage)
            icon_.HandleTrayMessage(m->wParam, m->lParam);
        return true;
    }
    std::vector<std::vector<unsigned>> messages;

private:
    CTrayNotifyIcon& icon_;
};

// The icon added as the main dialog adds it.
bool add(CTrayNotifyIcon& icon, QWidget& w, int timeoutMs = 10000)
{
    return icon.AddIconWithBalloon(&w, 218, QStringLiteral("Printer: Ready"), QStringLiteral("Ready"),
                                   QStringLiteral("QL-100"), timeoutMs, CTrayNotifyIcon::kInformation,
                                   CTrayNotifyIcon::LoadSmallIcon(215), CTrayNotifyIcon::kCallbackMessage, 0,
                                   true);
}

} // namespace

// The icon, tooltip, menu 218 with its default entry, the first balloon; renames; kinds.
TEST(TrayIcon, WhatItSets)
{
    qvrtest::qtApp("briselui_tests");
    CTrayNotifyIcon icon;
    Window w(icon);
    EXPECT_FALSE(icon.ChangeIcon(CTrayNotifyIcon::LoadSmallIcon(216))) << "not created";
    EXPECT_FALSE(icon.AddIconWithBalloon(&w, 219, {}, {}, {}, 0, 0, {}, 1124, 0, false)) << "no menu 219";
    ASSERT_TRUE(add(icon, w));
    EXPECT_EQ(CTrayNotifyIcon::NotifyDataSize(), 952);
    ASSERT_NE(icon.TrayIcon(), nullptr);
    EXPECT_EQ(icon.TrayIcon()->toolTip(), QStringLiteral("Printer: Ready"));
    EXPECT_TRUE(icon.TrayIcon()->isVisible());
    EXPECT_FALSE(icon.TrayIcon()->icon().isNull());
    const QList<QAction*> entries = icon.Menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->data().toUInt(), CTrayNotifyIcon::kShowCommand);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->data().toUInt(), CTrayNotifyIcon::kExitCommand);
    EXPECT_EQ(icon.Menu()->defaultAction(), entries[0]);
    icon.RenameMenuItem(0, QStringLiteral("Calder Printer Status"));
    icon.RenameMenuItem(2, QStringLiteral("Exit"));
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Calder Printer Status"));
    EXPECT_EQ(entries[0]->data().toUInt(), CTrayNotifyIcon::kShowCommand);
    EXPECT_EQ(icon.BalloonKind(), CTrayNotifyIcon::kInformation);

    EXPECT_TRUE(icon.UpdateBalloon(QStringLiteral("Paper Jam"), QStringLiteral("QL-100"),
                                   CTrayNotifyIcon::kError, 3000, {}, true));
    EXPECT_EQ(icon.BalloonText(), QStringLiteral("Paper Jam"));
    EXPECT_EQ(icon.BalloonTimeout(), 3000);
    EXPECT_TRUE(
        icon.UpdateBalloon(QString(300, QLatin1Char('x')), QStringLiteral("QL-100"), 5, 3000, {}, true));
    EXPECT_EQ(icon.BalloonKind(), CTrayNotifyIcon::kError) << "kind 5 keeps the last one";
    EXPECT_EQ(icon.BalloonText().size(), 255);
    EXPECT_TRUE(icon.ChangeIcon(CTrayNotifyIcon::LoadSmallIcon(217)));
    EXPECT_TRUE(icon.LoadSmallIcon(299).isNull());
}

// Callback messages: another id does nothing; a double click sends the default command; a menu
// choice its command; balloon clicks and time-outs set their flags for good.
TEST(TrayIcon, MessagesAndCommands)
{
    qvrtest::qtApp("briselui_tests");
    CTrayNotifyIcon icon;
    Window w(icon);
    ASSERT_TRUE(add(icon, w, 20));
    EXPECT_EQ(icon.HandleTrayMessage(219, CTrayNotifyIcon::NIN_BALLOONUSERCLICK), 0);
    EXPECT_FALSE(icon.IsBalloonClicked());
    EXPECT_EQ(icon.HandleTrayMessage(218, 513), 1) << "a single left click does nothing";
    EXPECT_EQ(icon.HandleTrayMessage(218, CTrayNotifyIcon::WM_LBUTTONDBLCLK_TRAY), 1);
    QApplication::processEvents();
    ASSERT_FALSE(w.messages.empty());
    EXPECT_EQ(w.messages.back(), (std::vector<unsigned>{CTrayNotifyIcon::WM_COMMAND_TRAY, 32775, 0}));
    icon.Menu()->actions()[2]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.messages.back(), (std::vector<unsigned>{CTrayNotifyIcon::WM_COMMAND_TRAY, 32778, 0}));

    emit icon.TrayIcon()->messageClicked();
    QApplication::processEvents();
    EXPECT_TRUE(icon.IsBalloonClicked());
    // The first balloon's 20 ms pass: its time-out arrives as message 1028.
    for (int i = 0; i < 200 && !icon.IsBalloonClosed(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(icon.IsBalloonClosed());
    icon.UpdateBalloon(QStringLiteral("Ready"), {}, 2, 10000, {}, true);
    EXPECT_TRUE(icon.IsBalloonClicked()) << "kept for the rest of the run";
}

// Hidden and shown; removed, after which nothing changes it; a window that goes removes it.
TEST(TrayIcon, HideShowRemove)
{
    qvrtest::qtApp("briselui_tests");
    CTrayNotifyIcon icon;
    auto w = std::make_unique<Window>(icon);
    ASSERT_TRUE(add(icon, *w));
    icon.HideIcon();
    EXPECT_TRUE(icon.IsHidden());
    EXPECT_FALSE(icon.TrayIcon()->isVisible());
    icon.ShowIcon();
    EXPECT_TRUE(icon.TrayIcon()->isVisible());
    icon.RemoveIcon();
    EXPECT_FALSE(icon.IsCreated());
    EXPECT_FALSE(icon.UpdateBalloon(QStringLiteral("x"), {}, 2, 1000, {}, true));
    EXPECT_FALSE(icon.TrayIcon()->isVisible());

    ASSERT_TRUE(add(icon, *w));
    w.reset();
    EXPECT_FALSE(icon.IsCreated()) << "the window's end removed it";
}

// A worker changes the icon and shows a balloon while the GUI thread runs its loop.
TEST(TrayIcon, FromAWorker)
{
    qvrtest::qtApp("briselui_tests");
    CTrayNotifyIcon icon;
    Window w(icon);
    ASSERT_TRUE(add(icon, w));
    // The GUI thread runs its loop, whose timer takes the worker's calls.
    std::atomic<bool> done{false};
    bool changed = false;
    std::thread worker([&] {
        changed =
            icon.ChangeIcon(CTrayNotifyIcon::LoadSmallIcon(216)) &&
            icon.UpdateBalloon(QStringLiteral("Toner Low"), QStringLiteral("QL-100"), 0, 10000, {}, true);
        icon.HideIcon();
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(changed);
    EXPECT_EQ(icon.BalloonText(), QStringLiteral("Toner Low"));
    EXPECT_FALSE(icon.TrayIcon()->isVisible());
}
