// The tray icon on a desktop's notification area: under the X platform on a display of its own
// (Xvfb), with our watcher on a private session bus, the icon registers as a notification item and
// the test reads the item's properties and its menu over the bus.
#include "statusmonui/CTrayNotifyIcon.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>

#include <memory>
#include <optional>
#include <string>

#include "qvrtest/notifieritem.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/statusnotifierwatcher.h"
#include "qvrtest/xserver.h"

namespace {

// Runs the GUI loop until `done` or the time passed (five seconds unless given).
template <typename F> bool spinUntil(F done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A call answered by an object of this process's GUI thread: sent without blocking the loop.
QDBusMessage ask(const QDBusMessage& call)
{
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    if (!spinUntil([&] { return pending.isFinished(); }))
        return {};
    return pending.reply();
}

// One property of an object.
QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    return qdbus_cast<QDBusVariant>(ask(get).arguments().value(0)).variant();
}

// Every property of the notification item.
QVariantMap itemProperties(const QString& service, const QString& path)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    get << QStringLiteral("org.kde.StatusNotifierItem");
    return qdbus_cast<QVariantMap>(ask(get).arguments().value(0));
}

// Whether the item's properties say it is active (no balloon showing).
bool isActive(const QVariantMap& properties)
{
    return properties.value(QStringLiteral("Status")).toString() == QLatin1String("Active");
}

// The labels of a menu's top-level entries, as a host reads the menu's layout.
QStringList menuLabels(const QString& service, const QString& path)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("com.canonical.dbusmenu"),
                                                      QStringLiteral("GetLayout"));
    get << 0 << -1 << QStringList{QStringLiteral("label")};
    return qvrtest::menuLabelsOf(ask(get));
}

// A display of its own (Xvfb) under the X platform with the generic theme, the application object,
// and the private session bus, taken down in the reverse order.
struct Desktop {
    Desktop()
    {
        if (display.name().empty())
            return;
        qputenv("DISPLAY", display.name().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_QPA_PLATFORMTHEME", "generic");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("briselui_bus_tests"), nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        bus.emplace();
    }
    // What did not start, or empty.
    std::string error() const
    {
        return display.name().empty() ? "Xvfb did not start" : bus->started() ? "" : bus->error();
    }
    qvrtest::XServer display;
    std::unique_ptr<QApplication> app;
    std::optional<qvrtest::PrivateBus> bus;
};

} // namespace

// The status monitor's icon registers with the watcher; its balloon, tooltip, icon and menu are on the bus.
TEST(TrayIconOnTheBus, RegistersAndShowsItsProperties)
{
    Desktop desktop;
    ASSERT_EQ(desktop.error(), "");
    {
        qvrtest::StatusNotifierWatcher watcher;
        ASSERT_TRUE(watcher.started()) << watcher.error();

        CTrayNotifyIcon icon;
        QWidget window;
        ASSERT_TRUE(icon.AddIconWithBalloon(
            &window, 218, QStringLiteral("Printer: Ready"), QStringLiteral("Ready"), QStringLiteral("QL-100"),
            300, CTrayNotifyIcon::kInformation, CTrayNotifyIcon::LoadSmallIcon(215),
            CTrayNotifyIcon::kCallbackMessage, 0, true));
        ASSERT_TRUE(spinUntil([&] { return !watcher.items().isEmpty(); })) << "no item registered";
        const QString item = watcher.items().front();
        const int slash = item.indexOf(QLatin1Char('/'));
        ASSERT_GT(slash, 0) << item.toStdString();

        const QString service = item.left(slash), path = item.mid(slash);
        // The watcher's own list, read over the bus as a host reads it.
        const QVariant listed = property(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisteredStatusNotifierItems"));
        EXPECT_EQ(listed.toStringList(), QStringList{item});

        // While the balloon shows (no notification server here): its texts and kind's icon ask for
        // attention.
        QVariantMap all = itemProperties(service, path);
        EXPECT_EQ(all.value(QStringLiteral("Status")).toString(), QStringLiteral("NeedsAttention"));
        EXPECT_EQ(qvrtest::toolTipOf(all.value(QStringLiteral("ToolTip"))),
                  std::make_pair(QStringLiteral("QL-100"), QStringLiteral("Ready")));
        EXPECT_EQ(all.value(QStringLiteral("AttentionIconName")).toString(),
                  QStringLiteral("dialog-information"));
        const QString menu = qdbus_cast<QDBusObjectPath>(all.value(QStringLiteral("Menu"))).path();
        EXPECT_FALSE(menu.isEmpty() || menu == QLatin1String("/")) << menu.toStdString();
        // Menu 218 on the bus: its entries' labels, the separator without one.
        icon.RenameMenuItem(0, QStringLiteral("Calder Printer Status"));
        icon.RenameMenuItem(2, QStringLiteral("Exit"));
        EXPECT_EQ(menuLabels(service, menu),
                  (QStringList{QStringLiteral("Calder Printer Status"), QString(), QStringLiteral("Exit")}));

        // After the balloon's time-out: the tooltip and the icon's pixmaps.
        ASSERT_TRUE(spinUntil([&] { return isActive(all = itemProperties(service, path)); }));
        EXPECT_EQ(qvrtest::toolTipOf(all.value(QStringLiteral("ToolTip"))).first,
                  QStringLiteral("Printer: Ready"));
        EXPECT_GT(qvrtest::wholePixmaps(all.value(QStringLiteral("IconPixmap")).value<QDBusArgument>()), 0);

        icon.RemoveIcon();
    }
}

// A taskbar that starts again: the shown icon registers with the new watcher, with its tooltip,
// its current icon and its menu; a hidden icon stays away until it is shown.
TEST(TrayIconOnTheBus, RegistersAgainAfterTheWatcherRestarts)
{
    Desktop desktop;
    ASSERT_EQ(desktop.error(), "");
    {
        auto watcher = std::make_unique<qvrtest::StatusNotifierWatcher>();
        ASSERT_TRUE(watcher->started()) << watcher->error();

        CTrayNotifyIcon icon;
        QWidget window;
        ASSERT_TRUE(icon.AddIconWithBalloon(&window, 218, QStringLiteral("Printer: Ready"), {},
                                            QStringLiteral("QL-100"), 0, CTrayNotifyIcon::kInformation,
                                            CTrayNotifyIcon::LoadSmallIcon(217),
                                            CTrayNotifyIcon::kCallbackMessage, 0, true));
        ASSERT_TRUE(spinUntil([&] { return !watcher->items().isEmpty(); })) << "no item registered";
        const QString first = watcher->items().front();
        icon.RenameMenuItem(0, QStringLiteral("Calder Printer Status"));
        icon.RenameMenuItem(2, QStringLiteral("Exit"));
        ASSERT_TRUE(icon.ChangeIcon(CTrayNotifyIcon::LoadSmallIcon(216)));

        // The taskbar goes and comes back: a new watcher that knows no item.
        watcher.reset();
        watcher = std::make_unique<qvrtest::StatusNotifierWatcher>();
        ASSERT_TRUE(watcher->started()) << watcher->error();
        ASSERT_TRUE(spinUntil([&] { return !watcher->items().isEmpty(); })) << "not registered again";
        const QString item = watcher->items().front();
        EXPECT_EQ(item, first) << "the same item";
        const int slash = item.indexOf(QLatin1Char('/'));
        ASSERT_GT(slash, 0) << item.toStdString();
        const QString service = item.left(slash), path = item.mid(slash);
        QVariantMap all;
        ASSERT_TRUE(spinUntil([&] { return isActive(all = itemProperties(service, path)); }));
        EXPECT_EQ(qvrtest::toolTipOf(all.value(QStringLiteral("ToolTip"))).first,
                  QStringLiteral("Printer: Ready"));
        EXPECT_GT(qvrtest::wholePixmaps(all.value(QStringLiteral("IconPixmap")).value<QDBusArgument>()), 0);
        const QString menu = qdbus_cast<QDBusObjectPath>(all.value(QStringLiteral("Menu"))).path();
        EXPECT_EQ(menuLabels(service, menu),
                  (QStringList{QStringLiteral("Calder Printer Status"), QString(), QStringLiteral("Exit")}));

        // Hidden while the taskbar starts again: not registered until it is shown.
        icon.HideIcon();
        watcher.reset();
        watcher = std::make_unique<qvrtest::StatusNotifierWatcher>();
        ASSERT_TRUE(watcher->started()) << watcher->error();
        spinUntil([] { return false; }, 300);
        EXPECT_TRUE(watcher->items().isEmpty()) << "a hidden icon stays away";
        icon.ShowIcon();
        EXPECT_TRUE(spinUntil([&] { return !watcher->items().isEmpty(); })) << "shown again";

        icon.RemoveIcon();
    }
}
