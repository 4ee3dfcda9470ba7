#include "tavbus/TavTaskNotifyStub.h"

#include <QDBusObjectPath>

#include <unistd.h>

#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"
#include "tavbus/TavTaskInfoProxy.h"

// A stub handing the calls to the callback.
TavTaskNotifyStub::TavTaskNotifyStub(const QDBusConnection& session, const CLSID& clsid,
                                     ComPtr<ITavTaskNotifyCallback> callback)
    : c_(session), clsid_(clsid), callback_(std::move(callback))
{
}

// The name and the object go.
TavTaskNotifyStub::~TavTaskNotifyStub()
{
    if (!registered_)
        return;
    c_.unregisterService(plat::bus::serviceName(clsid_));
    c_.unregisterObject(plat::bus::classPath(clsid_));
}

// The class's path, then its name.
bool TavTaskNotifyStub::Register()
{
    registered_ = c_.registerVirtualObject(plat::bus::classPath(clsid_), this) &&
                  c_.registerService(plat::bus::serviceName(clsid_));
    return registered_;
}

// The callback interface, for tools.
QString TavTaskNotifyStub::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"org.qvr.ITavTaskNotifyCallback\">"
                          "<method name=\"OnEventNotify\"><arg type=\"u\" direction=\"in\"/><arg type=\"u\" "
                          "direction=\"in\"/><arg type=\"o\" direction=\"in\"/><arg type=\"i\" "
                          "direction=\"out\"/></method>"
                          "<method name=\"OnStatusNotify\"><arg type=\"u\" direction=\"in\"/><arg type=\"u\" "
                          "direction=\"in\"/><arg type=\"o\" direction=\"in\"/><arg type=\"i\" "
                          "direction=\"out\"/></method></interface>");
}

// OnEventNotify and OnStatusNotify from the face, with the task object made a proxy.
bool TavTaskNotifyStub::handleMessage(const QDBusMessage& m, const QDBusConnection& c)
{
    // Introspect is Qt's to answer, from introspect().
    if (m.type() != QDBusMessage::MethodCallMessage ||
        m.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"))
        return false;
    const bool event = m.member() == QLatin1String("OnEventNotify");
    if (m.interface() != QLatin1String(tavbus::kNotifyInterface) ||
        (!event && m.member() != QLatin1String("OnStatusNotify")) || m.signature() != QLatin1String("uuo"))
        return c.send(m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
    if (!plat::bus::senderIs(c, m.service(), tavbus::FaceName(), ::getuid()))
        return c.send(
            m.createErrorReply(QDBusError::AccessDenied, QStringLiteral("calls come from the face only")));
    const QVariantList a = m.arguments();
    const QString path = a[2].value<QDBusObjectPath>().path();
    ComPtr<ITavTaskInfo> task;
    if (path != QLatin1String("/")) {
        if (!tavbus::TaskOfPath(path))
            return c.send(m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a task object")));
        task = plat::com::makeObject<TavTaskInfoProxy>(plat::bus::connection(plat::bus::Bus::System),
                                                       tavbus::ServerName(), path);
    }
    const HRESULT hr = event ? callback_->OnEventNotify(a[0].toUInt(), a[1].toUInt(), task.get())
                             : callback_->OnStatusNotify(a[0].toUInt(), a[1].toUInt(), task.get());
    return c.send(m.createReply(static_cast<int>(hr)));
}
