// The fax icon on a desktop's notification area: under the X platform on a display of its own
// (Xvfb), with our watcher on a private session bus; a recording opener stands for the desktop's.
#include "TrayIconWindow.h"

#include "launchprobe/control.h"
#include "qvrtest/home.h"
#include "qvrtest/notifieritem.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/statusnotifierwatcher.h"
#include "qvrtest/xserver.h"

#include <plat/msgloop.h>
#include <plat/msgwindow.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QImage>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;
using s2pcfax::CTrayIconWnd;

const std::wstring kBalloon = L"Complete Receiving\nClick to open the save location";

// Serves the window messages and the GUI loop until `done` or five seconds passed.
template <typename F> bool spinUntil(F done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        plat::dispatchMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// A window recording which handlers the icon's events reached.
class RecordingTray : public CTrayIconWnd {
public:
    using CTrayIconWnd::CTrayIconWnd;
    ~RecordingTray() override { destroy(); }
    std::vector<std::string> calls;

protected:
    void OnTrayMouse(UINT id, UINT event) override
    {
        calls.push_back("mouse " + std::to_string(id) + " " + std::to_string(event));
        CTrayIconWnd::OnTrayMouse(id, event);
    }
    void OnTrayNotify(UINT id, UINT event) override
    {
        calls.push_back("notify " + std::to_string(id) + " " + std::to_string(event));
        CTrayIconWnd::OnTrayNotify(id, event);
    }
    void OnTrayContextMenu(UINT id) override { calls.push_back("menu " + std::to_string(id)); }
};

// The display, the GUI, the private bus with its watcher and an opener on PATH.
class TrayIconWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start";
        qputenv("DISPLAY", display_.name().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_QPA_PLATFORMTHEME", "generic");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("tavs2pc_tray_tests"), nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        bus_ = std::make_unique<qvrtest::PrivateBus>();
        ASSERT_TRUE(bus_->started()) << bus_->error();
        watcher_ = std::make_unique<qvrtest::StatusNotifierWatcher>();
        ASSERT_TRUE(watcher_->started()) << watcher_->error();
        loop_ = std::make_unique<plat::QtMessageLoop>();
        const fs::path bin = qvrtest::currentHome().root() / "bin";
        launchprobetest::LaunchLog::install(bin / "xdg-open");
        path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin.string() + ":" + path_).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", path_.c_str(), 1);
        loop_.reset();
        watcher_.reset();
        bus_.reset();
        app_.reset();
    }

    qvrtest::XServer display_;
    std::unique_ptr<qvrtest::PrivateBus> bus_;
    std::unique_ptr<qvrtest::StatusNotifierWatcher> watcher_;
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<plat::QtMessageLoop> loop_;
    std::string path_;
};

// Every notification-item property of the item "service/path".
QVariantMap itemProperties(const QString& item)
{
    const int slash = item.indexOf(QLatin1Char('/'));
    QDBusMessage get = QDBusMessage::createMethodCall(item.left(slash), item.mid(slash),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("GetAll"));
    get << QStringLiteral("org.kde.StatusNotifierItem");
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(get);
    if (!spinUntil([&] { return pending.isFinished(); }))
        return {};
    return qdbus_cast<QVariantMap>(pending.reply().arguments().value(0));
}

TEST_F(TrayIconWindow, IconTipAndBalloonReachTheWatcher)
{
    CTrayIconWnd tray(L"Calder Fax");
    ASSERT_NE(tray.create(), 0u);
    ASSERT_TRUE(spinUntil([&] { return !watcher_->items().isEmpty(); })) << "no item registered";
    const QString item = watcher_->items().front();
    QVariantMap all = itemProperties(item);
    EXPECT_EQ(qvrtest::toolTipOf(all.value(QStringLiteral("ToolTip"))).first, QStringLiteral("Calder Fax"));
    EXPECT_GT(qvrtest::wholePixmaps(all.value(QStringLiteral("IconPixmap")).value<QDBusArgument>()), 0);

    tray.ShowStatusMessage(kBalloon);
    ASSERT_TRUE(spinUntil([&] { return tray.BalloonVisible(); }));
    all = itemProperties(item);
    EXPECT_EQ(all.value(QStringLiteral("Status")).toString(), QStringLiteral("NeedsAttention"));
    EXPECT_EQ(qvrtest::toolTipOf(all.value(QStringLiteral("ToolTip"))),
              std::make_pair(QStringLiteral("Calder Fax"), QString::fromStdWString(kBalloon)));
    EXPECT_EQ(all.value(QStringLiteral("AttentionIconName")).toString(), QStringLiteral("dialog-information"));

    // Our picture, as the icon shows it.
    const QImage picture = tray.TrayIcon()->icon().pixmap(32, 32).toImage();
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_GT(qAlpha(picture.pixel(16, 16)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);

    EXPECT_TRUE(tray.destroy());
    EXPECT_EQ(tray.TrayIcon(), nullptr);
}

TEST_F(TrayIconWindow, BalloonClickOpensTheFolderOnlyOnceOneIsSet)
{
    launchprobetest::LaunchLog log;
    CTrayIconWnd tray(L"Calder Fax");
    ASSERT_NE(tray.create(), 0u);

    tray.ShowStatusMessage(kBalloon);
    ASSERT_TRUE(spinUntil([&] { return tray.BalloonVisible(); }));
    emit tray.TrayIcon()->messageClicked();
    ASSERT_TRUE(spinUntil([&] { return !tray.BalloonVisible(); }));

    // A balloon that times out opens nothing either.
    tray.SetFolderPath(L"/home/user/Fax/0312345678");
    tray.ShowStatusMessage(kBalloon);
    ASSERT_TRUE(spinUntil([&] { return tray.BalloonVisible(); }));
    plat::postMessage(tray.handle(), CTrayIconWnd::TrayNotifyMessage(), CTrayIconWnd::kIconId,
                      CTrayIconWnd::NIN_BALLOONTIMEOUT);
    ASSERT_TRUE(spinUntil([&] { return !tray.BalloonVisible(); }));

    tray.ShowStatusMessage(kBalloon);
    ASSERT_TRUE(spinUntil([&] { return tray.BalloonVisible(); }));
    emit tray.TrayIcon()->messageClicked();
    ASSERT_TRUE(spinUntil([&] { return !tray.BalloonVisible(); }));
    const std::vector<launchprobetest::Start> starts = log.waitFor(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(fs::path(starts[0].program).filename(), "xdg-open");
    EXPECT_EQ(starts[0].args, std::vector<std::string>{"/home/user/Fax/0312345678"});
}

// A balloon click whose folder the desktop's opener cannot open: the failure comes as a balloon of
// its own once the opener has ended.
TEST_F(TrayIconWindow, AFolderTheOpenerCouldNotOpenIsToldInABalloon)
{
    const fs::path opener = qvrtest::currentHome().root() / "bin" / "xdg-open";
    fs::remove(opener);
    std::ofstream(opener) << "#!/bin/sh\nsleep 1\nexit 3\n";
    fs::permissions(opener, fs::perms::owner_all);
    CTrayIconWnd tray(L"Calder Fax");
    ASSERT_NE(tray.create(), 0u);
    ASSERT_TRUE(spinUntil([&] { return !watcher_->items().isEmpty(); })) << "no item registered";
    const QString item = watcher_->items().front();
    tray.SetFolderPath(L"/home/user/Fax/0312345678");
    tray.ShowStatusMessage(kBalloon);
    ASSERT_TRUE(spinUntil([&] { return tray.BalloonVisible(); }));
    emit tray.TrayIcon()->messageClicked();
    const QString told =
        QStringLiteral("The desktop could not open /home/user/Fax/0312345678. A desktop browser "
                       "may refuse to start for the root user.");
    EXPECT_TRUE(spinUntil([&] {
        return tray.BalloonVisible() &&
               qvrtest::toolTipOf(itemProperties(item).value(QStringLiteral("ToolTip"))).second == told;
    }));
    EXPECT_TRUE(tray.destroy());
}

TEST_F(TrayIconWindow, IconEventsReachTheirHandlers)
{
    RecordingTray tray(L"Calder Fax");
    const plat::HWND h = tray.create();
    ASSERT_NE(h, 0u);
    for (UINT event : {0x200u, 0x205u, 0x20Bu, 0x20Au, 0x7Bu, 0x400u, 0x404u, 0x406u, 0x1234u})
        plat::postMessage(h, CTrayIconWnd::TrayNotifyMessage(), CTrayIconWnd::kIconId, event);
    plat::dispatchMessages();
    EXPECT_EQ(tray.calls, (std::vector<std::string>{"mouse 117 512", "mouse 117 517", "mouse 117 523", "menu 117",
                                                    "notify 117 1024", "notify 117 1028"}));
    // The owner's destruction takes the icon window with it; a close destroys it too.
    plat::MessageWindow owner;
    CTrayIconWnd owned(L"Owned");
    owned.create(owner.create());
    owner.destroy();
    EXPECT_EQ(owned.handle(), 0u);
    EXPECT_EQ(owned.TrayIcon(), nullptr);
    plat::postMessage(h, plat::WM_CLOSE, 0, 0);
    plat::dispatchMessages();
    EXPECT_FALSE(plat::isWindow(h));
}

} // namespace
