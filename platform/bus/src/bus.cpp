#include "platbus/bus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "plat/msgloop.h"
#include "plat/trace.h"

namespace plat::bus {
namespace {

std::atomic<int> g_timeoutMs{5000};
std::mutex g_connectLock;

// The bus driver's own name.
const QString kBusName = QStringLiteral("org.freedesktop.DBus");

// A call to the bus driver.
QDBusMessage driverCall(const QString& method, const QVariantList& args)
{
    QDBusMessage m =
        QDBusMessage::createMethodCall(kBusName, QStringLiteral("/org/freedesktop/DBus"), kBusName, method);
    m.setArguments(args);
    return m;
}

} // namespace

// The environment's address, or the system socket.
QString address(Bus bus)
{
    const char* value =
        std::getenv(bus == Bus::System ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS");
    if (value != nullptr && *value != 0)
        return QString::fromLocal8Bit(value);
    return bus == Bus::System ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : QString();
}

// One named connection per address; a lost one is dropped and made again.
QDBusConnection connection(Bus bus)
{
    const QString where = address(bus);
    const QString name =
        (bus == Bus::System ? QStringLiteral("qvr-system:") : QStringLiteral("qvr-session:")) + where;
    if (where.isEmpty())
        return QDBusConnection(name);
    std::lock_guard<std::mutex> l(g_connectLock);
    QDBusConnection c(name);
    if (c.isConnected())
        return c;
    QDBusConnection::disconnectFromBus(name);
    c = QDBusConnection::connectToBus(where, name);
    if (!c.isConnected())
        plat::trace("bus: none at " + where.toStdString());
    return c;
}

// "org.qvr.C" and the digits.
QString serviceName(REFCLSID clsid)
{
    return QStringLiteral("org.qvr.C") +
           QString::fromStdString(plat::com::formatGuidA(clsid, false)).remove(u'-');
}

// "/C" and the digits.
QString classPath(REFCLSID clsid)
{
    return QStringLiteral("/C") + QString::fromStdString(plat::com::formatGuidA(clsid, false)).remove(u'-');
}

// "{...}".
QString guidText(REFCLSID clsid)
{
    return QString::fromStdString(plat::com::formatGuidA(clsid));
}

// The GUID of a braced text.
std::optional<GUID> parseGuid(const QString& text)
{
    return plat::com::parseGuid(std::string_view(text.toStdString()));
}

// The bound in force.
int callTimeoutMs()
{
    return g_timeoutMs.load();
}

// A new bound; 0 or less restores 5000 ms.
void setCallTimeoutMs(int ms)
{
    g_timeoutMs = ms > 0 ? ms : 5000;
}

// The failure a reply stands for.
HRESULT replyResult(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ReplyMessage)
        return S_OK;
    if (reply.type() != QDBusMessage::ErrorMessage)
        return E_UNEXPECTED;
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    case QDBusError::ServiceUnknown:
        return REGDB_E_CLASSNOTREG;
    case QDBusError::AccessDenied:
        return E_ACCESSDENIED;
    case QDBusError::InvalidArgs:
    case QDBusError::InvalidSignature:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
        return E_INVALIDARG;
    case QDBusError::NoMemory:
        return E_OUTOFMEMORY;
    default:
        return RPC_E_DISCONNECTED;
    }
}

// A blocking call within the bound.
QDBusMessage call(const QDBusConnection& c, const QDBusMessage& message, HRESULT& hr)
{
    if (!c.isConnected()) {
        hr = RPC_E_DISCONNECTED;
        return QDBusMessage::createError(QDBusError::Disconnected, QStringLiteral("not connected"));
    }
    QDBusMessage reply = c.call(message, QDBus::Block, callTimeoutMs());
    hr = replyResult(reply);
    if (FAILED(hr))
        plat::trace("bus: " + message.member().toStdString() + " to " + message.service().toStdString() +
                    ": " + reply.errorName().toStdString());
    return reply;
}

// Owned already, else StartServiceByName.
HRESULT startService(const QDBusConnection& c, const QString& name)
{
    if (!nameOwner(c, name).isEmpty())
        return S_OK;
    HRESULT hr = S_OK;
    call(c, driverCall(QStringLiteral("StartServiceByName"), {name, 0u}), hr);
    return hr;
}

// Owned now, or listed as activatable.
bool available(const QDBusConnection& c, const QString& name)
{
    if (!nameOwner(c, name).isEmpty())
        return true;
    HRESULT hr = S_OK;
    QDBusMessage reply = call(c, driverCall(QStringLiteral("ListActivatableNames"), {}), hr);
    return SUCCEEDED(hr) && !reply.arguments().isEmpty() &&
           reply.arguments().first().toStringList().contains(name);
}

// GetNameOwner, quietly: an unowned name is no failure worth a trace.
QString nameOwner(const QDBusConnection& c, const QString& name)
{
    if (!c.isConnected())
        return {};
    QDBusMessage reply =
        c.call(driverCall(QStringLiteral("GetNameOwner"), {name}), QDBus::Block, callTimeoutMs());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().toString();
}

// GetConnectionUnixUser.
std::optional<std::uint32_t> connectionUid(const QDBusConnection& c, const QString& name)
{
    if (!c.isConnected() || name.isEmpty())
        return std::nullopt;
    QDBusMessage reply =
        c.call(driverCall(QStringLiteral("GetConnectionUnixUser"), {name}), QDBus::Block, callTimeoutMs());
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toUInt();
}

// The name's owner is the sender, and the sender runs as the uid.
bool senderIs(const QDBusConnection& c, const QString& sender, const QString& name, std::uint32_t uid)
{
    if (sender.isEmpty() || nameOwner(c, name) != sender)
        return false;
    return connectionUid(c, sender) == uid;
}

// Looks at the connection twice a second; `before` runs once.
void quitWhenDisconnected(const QDBusConnection& c, std::function<void()> before)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    auto* timer = new QTimer(app);
    QObject::connect(timer, &QTimer::timeout, app, [c, before = std::move(before)]() mutable {
        if (c.isConnected())
            return;
        if (before)
            std::exchange(before, {})();
        QCoreApplication::quit();
    });
    timer->start(500);
}

// The loop, ended by the bus's loss or a signal.
int runService(const QDBusConnection& c)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return 1;
    plat::quitLoopOnTerminate();
    quitWhenDisconnected(c);
    return QCoreApplication::exec();
}

} // namespace plat::bus
