// The daemon's tray face on a desktop's notification area: under the X platform on a display of
// its own, with our watcher on the private session bus, the face's icon task registers as a
// notification item and the test reads its tooltip, icon and menu over the bus, and clicks the
// icon and a menu entry as a host does.
#include "PennantLab.h"

#include "platbus/bus.h"
#include "qvrtest/home.h"
#include "qvrtest/notifieritem.h"
#include "qvrtest/statusnotifierwatcher.h"
#include "qvrtest/xserver.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

using traytest::PennantLab;

namespace {

// A call on the private session bus (the face answers from its own process).
QDBusMessage sessionCall(const QString& service, const QString& path, const QString& interface,
                         const QString& member, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, member);
    m.setArguments(args);
    HRESULT hr = S_OK;
    return plat::bus::call(plat::bus::connection(plat::bus::Bus::Session), m, hr);
}

// The labels of a menu's top-level entries, as a host reads its layout.
QStringList menuLabels(const QString& service, const QString& path)
{
    return qvrtest::menuLabelsOf(sessionCall(service, path, QStringLiteral("com.canonical.dbusmenu"),
                                             QStringLiteral("GetLayout"),
                                             {0, -1, QStringList{QStringLiteral("label")}}));
}

} // namespace

// Pennant's icon task at the face: registered with the watcher, its tooltip, icon and menu on the bus.
TEST(TrayFaceOnTheBus, IconTaskRegistersWithItsTooltipIconAndMenu)
{
    qvrtest::XServer display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    // The face inherits it.
    display.UseForQt();

    PennantLab lab;
    ASSERT_TRUE(lab.started()) << lab.bus().error();
    qvrtest::StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.started()) << watcher.error();
    // The shipped icon beside the program, as installed.
    std::error_code ec;
    std::filesystem::copy_file(PENNANT_ICON, lab.programDir() / "pennant.png",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    // The recorder as the program of the item "Main", beside Pennant.
    std::filesystem::copy_file(ARG_RECORDER, lab.programDir() / "Main.exe", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::filesystem::path record = qvrtest::currentHome().tmp() / "started.txt";
    ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
    ASSERT_TRUE(lab.bus().StartFace());
    ASSERT_EQ(lab.Run({"/i"}).exitCode, 0);

    for (int i = 0; i < 100 && watcher.items().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(watcher.items().size(), 1) << watcher.items().join(QLatin1Char(' ')).toStdString();
    const QString item = watcher.items().front();
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    ASSERT_GT(slash, 0) << item.toStdString();
    const QString service = item.left(slash), path = item.mid(slash);

    const QDBusMessage all =
        sessionCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("GetAll"), {QStringLiteral("org.kde.StatusNotifierItem")});
    const QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().value(0));
    EXPECT_EQ(qvrtest::toolTipOf(properties.value(QStringLiteral("ToolTip"))).first,
              QStringLiteral("Calder Wexley"));
    EXPECT_GT(qvrtest::wholePixmaps(properties.value(QStringLiteral("IconPixmap")).value<QDBusArgument>()),
              0);
    const QString menu = qdbus_cast<QDBusObjectPath>(properties.value(QStringLiteral("Menu"))).path();
    ASSERT_FALSE(menu.isEmpty() || menu == QLatin1String("/")) << menu.toStdString();
    EXPECT_EQ(menuLabels(service, menu).join(QLatin1Char(',')).toStdString(), "Main,Order,Alert List,Sub");

    // A host's left click (Activate) starts the item added to the top, and so does a click on its
    // menu entry: each start as the recorder records it.
    sessionCall(service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {0, 0});
    EXPECT_EQ(traytest::TakeRecord(record), "cwd=" + lab.programDir().string() + "\n");
    const QDBusMessage layout = sessionCall(service, menu, QStringLiteral("com.canonical.dbusmenu"),
                                            QStringLiteral("GetLayout"), {0, -1, QStringList{QStringLiteral("label")}});
    int main = -1;
    for (const auto& [id, label] : qvrtest::menuEntriesOf(layout))
        if (label == QLatin1String("Main"))
            main = id;
    ASSERT_GE(main, 0);
    sessionCall(service, menu, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
                {main, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_EQ(traytest::TakeRecord(record), "cwd=" + lab.programDir().string() + "\n");

    // "/hide" stops the icon task: the face takes its item off the bus.
    ASSERT_EQ(lab.Run({"/hide"}).exitCode, 0);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = sessionCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("Get"),
                           {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Status")})
                   .type() == QDBusMessage::ErrorMessage;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(gone);
}
