#include "tavbus/TavServerSignals.h"

#include <QDBusMessage>

#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"

namespace tavbus {
namespace {

// The signal, then a call whose answer shows the bus took it before this process goes on.
bool post(const char* name)
{
    QDBusConnection bus = plat::bus::connection(plat::bus::Bus::Session);
    if (!bus.isConnected())
        return false;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kServerPath), QString::fromLatin1(kSignalInterface), QString::fromLatin1(name));
    if (!bus.send(signal))
        return false;
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    HRESULT hr = S_OK;
    plat::bus::call(bus, ping, hr);
    return true;
}

} // namespace

// After tray changes.
bool PostTavSwitchToUACMode()
{
    return post(kSwitchToUACMode);
}

// Ends the server's administrator instance.
bool PostEndTavAdmin()
{
    return post(kEndTavAdmin);
}

} // namespace tavbus
