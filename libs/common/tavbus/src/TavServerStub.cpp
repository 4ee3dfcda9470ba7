#include "tavbus/TavServerStub.h"

#include <QDBusObjectPath>

#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"

namespace {

// The bytes of an "ay" argument.
std::vector<BYTE> bytesOf(const QVariant& v)
{
    const QByteArray a = v.toByteArray();
    return std::vector<BYTE>(a.begin(), a.end());
}

// The error of a known method called with other arguments.
QDBusMessage badArguments(const QDBusMessage& m)
{
    return m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("wrong arguments for ") + m.member());
}

} // namespace

// A stub over the service; its callers are asked of the connection's bus.
TavServerStub::TavServerStub(const QDBusConnection& c, ITavTaskService& service, Extension extension)
    : c_(c), service_(service), extension_(std::move(extension)), callers_(c)
{
}

// The tree below /TavServer.
bool TavServerStub::Register()
{
    return c_.registerVirtualObject(QString::fromLatin1(tavbus::kServerPath), this, QDBusConnection::SubPath);
}

// The two interfaces, for tools.
QString TavServerStub::introspect(const QString& path) const
{
    if (path == QLatin1String(tavbus::kServerPath))
        return QStringLiteral(
            "<interface name=\"org.qvr.ITavTaskManager\">"
            "<method name=\"CreateTask\"><arg type=\"u\" direction=\"in\"/><arg type=\"ay\" "
            "direction=\"in\"/><arg type=\"ay\" direction=\"in\"/><arg type=\"i\" "
            "direction=\"out\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"DeleteTask\"><arg type=\"u\" direction=\"in\"/><arg type=\"i\" "
            "direction=\"out\"/></method>"
            "<method name=\"EnumTasks\"><arg type=\"u\" direction=\"in\"/><arg type=\"s\" "
            "direction=\"in\"/><arg type=\"u\" direction=\"in\"/><arg type=\"i\" direction=\"out\"/>"
            "<arg type=\"au\" direction=\"out\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"GetTaskInfo\"><arg type=\"u\" direction=\"in\"/><arg type=\"i\" "
            "direction=\"out\"/><arg type=\"o\" direction=\"out\"/></method></interface>");
    if (tavbus::TaskOfPath(path))
        return QStringLiteral(
            "<interface name=\"org.qvr.ITavTaskInfo\">"
            "<method name=\"GetMonitor\"><arg type=\"u\" direction=\"in\"/><arg type=\"i\" "
            "direction=\"out\"/><arg type=\"ay\" direction=\"out\"/><arg type=\"u\" "
            "direction=\"out\"/></method>"
            "<method name=\"SetMonitor\"><arg type=\"ay\" direction=\"in\"/><arg type=\"i\" "
            "direction=\"out\"/></method>"
            "<method name=\"GetData\"><arg type=\"u\" direction=\"in\"/><arg type=\"i\" "
            "direction=\"out\"/><arg type=\"ay\" direction=\"out\"/><arg type=\"u\" "
            "direction=\"out\"/></method>"
            "<method name=\"Start\"><arg type=\"i\" direction=\"out\"/></method>"
            "<method name=\"Stop\"><arg type=\"i\" direction=\"out\"/></method>"
            "<method name=\"Save\"><arg type=\"i\" direction=\"out\"/></method></interface>");
    return {};
}

// A method call from a caller the bus knows, to the manager, a task object or the extension.
bool TavServerStub::handleMessage(const QDBusMessage& m, const QDBusConnection& c)
{
    // Introspect is Qt's to answer, from introspect().
    if (m.type() != QDBusMessage::MethodCallMessage ||
        m.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"))
        return false;
    const std::optional<std::uint32_t> caller = callers_.uid(m.service());
    if (!caller)
        return c.send(
            m.createErrorReply(QDBusError::AccessDenied, QStringLiteral("caller unknown to the bus")));
    const QString interface = m.interface();
    if (m.path() == QLatin1String(tavbus::kServerPath)) {
        if (interface == QLatin1String(tavbus::kManagerInterface))
            return c.send(manager(m, *caller));
        if (extension_ && extension_(m, c, *caller))
            return true;
    } else if (std::optional<ULONG> id = tavbus::TaskOfPath(m.path());
               id && interface == QLatin1String(tavbus::kTaskInterface)) {
        return c.send(task(m, *id, *caller));
    }
    return c.send(m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
}

// CreateTask, DeleteTask, EnumTasks and GetTaskInfo.
QDBusMessage TavServerStub::manager(const QDBusMessage& m, std::uint32_t caller)
{
    const QVariantList a = m.arguments();
    const QString sig = m.signature();
    if (m.member() == QLatin1String("CreateTask") && sig == QLatin1String("uayay")) {
        ULONG id = 0;
        const HRESULT hr = service_.CreateTask(caller, a[0].toUInt(), bytesOf(a[1]), bytesOf(a[2]), id);
        return m.createReply({static_cast<int>(hr), SUCCEEDED(hr) ? id : 0u});
    }
    if (m.member() == QLatin1String("DeleteTask") && sig == QLatin1String("u"))
        return m.createReply(static_cast<int>(service_.DeleteTask(caller, a[0].toUInt())));
    if (m.member() == QLatin1String("EnumTasks") && sig == QLatin1String("usu")) {
        const std::optional<GUID> product = plat::bus::parseGuid(a[1].toString());
        if (!product)
            return badArguments(m);
        std::vector<ULONG> ids;
        HRESULT hr = service_.EnumTasks(caller, a[0].toUInt(), *product, ids);
        const ULONG count = SUCCEEDED(hr) ? static_cast<ULONG>(ids.size()) : 0;
        QList<uint> list;
        if (SUCCEEDED(hr) && count > a[2].toUInt())
            hr = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        else if (SUCCEEDED(hr))
            list = QList<uint>(ids.begin(), ids.end());
        return m.createReply({static_cast<int>(hr), QVariant::fromValue(list), count});
    }
    if (m.member() == QLatin1String("GetTaskInfo") && sig == QLatin1String("u")) {
        const ULONG id = a[0].toUInt();
        const HRESULT hr = service_.OpenTask(caller, id);
        const QString path = SUCCEEDED(hr) ? tavbus::TaskPath(id) : QStringLiteral("/");
        return m.createReply({static_cast<int>(hr), QVariant::fromValue(QDBusObjectPath(path))});
    }
    return badArguments(m);
}

// GetMonitor, GetData, SetMonitor, Start, Stop and Save of one task.
QDBusMessage TavServerStub::task(const QDBusMessage& m, ULONG taskId, std::uint32_t caller)
{
    const QVariantList a = m.arguments();
    const QString sig = m.signature();
    const QString member = m.member();
    const bool monitor = member == QLatin1String("GetMonitor");
    if ((monitor || member == QLatin1String("GetData")) && sig == QLatin1String("u")) {
        std::vector<BYTE> record;
        HRESULT hr =
            monitor ? service_.GetMonitor(caller, taskId, record) : service_.GetData(caller, taskId, record);
        const ULONG size = SUCCEEDED(hr) ? static_cast<ULONG>(record.size()) : 0;
        QByteArray bytes;
        if (SUCCEEDED(hr) && size > a[0].toUInt())
            hr = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        else if (SUCCEEDED(hr))
            bytes = QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(size));
        return m.createReply({static_cast<int>(hr), bytes, size});
    }
    if (member == QLatin1String("SetMonitor") && sig == QLatin1String("ay"))
        return m.createReply(static_cast<int>(service_.SetMonitor(caller, taskId, bytesOf(a[0]))));
    if (sig.isEmpty()) {
        if (member == QLatin1String("Start"))
            return m.createReply(static_cast<int>(service_.Start(caller, taskId)));
        if (member == QLatin1String("Stop"))
            return m.createReply(static_cast<int>(service_.Stop(caller, taskId)));
        if (member == QLatin1String("Save"))
            return m.createReply(static_cast<int>(service_.Save(caller, taskId)));
    }
    return badArguments(m);
}
