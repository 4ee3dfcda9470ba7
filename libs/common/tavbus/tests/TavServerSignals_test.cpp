#include "tavbus/TavServerSignals.h"

#include "qvrtest/privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

TEST(TavServerSignals, BothMessagesArriveAsSignalsOfTheServerPath)
{
    qvrtest::busApp();
    qvrtest::PrivateBus bus;
    ASSERT_TRUE(bus.started()) << bus.error();
    QDBusConnection listener = QDBusConnection::connectToBus(QString::fromStdString(bus.sessionAddress()),
                                                             QStringLiteral("listener"));
    ASSERT_TRUE(listener.isConnected());
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    for (const char* name : {tavbus::kSwitchToUACMode, tavbus::kEndTavAdmin}) {
        QEventLoop loop;
        ASSERT_TRUE(listener.connect(QString(), QStringLiteral("/TavServer"),
                                     QStringLiteral("org.qvr.TavServer"), QString::fromLatin1(name), &loop,
                                     SLOT(quit())));
        // The match rule goes out without waiting for the bus; a call answered after it shows the
        // bus has it before the signal is sent from the other connection.
        ASSERT_EQ(listener.call(ping).type(), QDBusMessage::ReplyMessage) << name;
        QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
        const bool sent =
            name == tavbus::kEndTavAdmin ? tavbus::PostEndTavAdmin() : tavbus::PostTavSwitchToUACMode();
        ASSERT_TRUE(sent) << name;
        EXPECT_EQ(loop.exec(), 0) << name << " not seen";
        listener.disconnect(QString(), QStringLiteral("/TavServer"), QStringLiteral("org.qvr.TavServer"),
                            QString::fromLatin1(name), &loop, SLOT(quit()));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}
