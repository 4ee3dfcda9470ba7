#include "qvrtest/statusnotifierwatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include "platbus/bus.h"
#include "qvrtest/privatebus.h"

namespace qvrtest {
namespace {

const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kPath = QStringLiteral("/StatusNotifierWatcher");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDefaultItemPath = QStringLiteral("/StatusNotifierItem");

const char* const kIntrospection =
    R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
)";

// The watcher's object at /StatusNotifierWatcher.
class WatcherObject : public QDBusVirtualObject {
public:
    explicit WatcherObject(std::shared_ptr<StatusNotifierWatcher::State> state) : state_(std::move(state)) {}

    QString introspect(const QString&) const override { return {}; }

    // Answers the methods, the properties and the introspection.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        const QVariantList args = m.arguments();
        const QString member = m.member();
        if (member == QLatin1String("Introspect"))
            return c.send(m.createReply(QString::fromUtf8(kIntrospection)));
        if (member == QLatin1String("RegisterStatusNotifierItem") && args.size() == 1) {
            // A service name, or an object path on the sender's connection.
            QString item = args[0].toString();
            item = item.startsWith(QLatin1Char('/')) ? m.service() + item : item + kDefaultItemPath;
            {
                std::lock_guard<std::mutex> l(state_->lock);
                if (!state_->items.contains(item))
                    state_->items << item;
            }
            c.send(m.createReply());
            QDBusMessage signal =
                QDBusMessage::createSignal(kPath, kService, QStringLiteral("StatusNotifierItemRegistered"));
            signal << item;
            return c.send(signal);
        }
        if (member == QLatin1String("RegisterStatusNotifierHost") && args.size() == 1) {
            c.send(m.createReply());
            return c.send(
                QDBusMessage::createSignal(kPath, kService, QStringLiteral("StatusNotifierHostRegistered")));
        }
        if (m.interface() == kProperties && member == QLatin1String("Get") && args.size() == 2) {
            const QVariantMap all = properties();
            const auto it = all.find(args[1].toString());
            if (it != all.end())
                return c.send(m.createReply(QVariant::fromValue(QDBusVariant(it.value()))));
        }
        if (m.interface() == kProperties && member == QLatin1String("GetAll"))
            return c.send(m.createReply(properties()));
        return c.send(m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                         QStringLiteral("not served")));
    }

private:
    // The watcher's properties now.
    QVariantMap properties() const
    {
        std::lock_guard<std::mutex> l(state_->lock);
        return {{QStringLiteral("RegisteredStatusNotifierItems"), state_->items},
                {QStringLiteral("IsStatusNotifierHostRegistered"), true},
                {QStringLiteral("ProtocolVersion"), 0}};
    }

    std::shared_ptr<StatusNotifierWatcher::State> state_;
};

} // namespace

// Serves the watcher from a thread of its own and waits until it owns the name.
StatusNotifierWatcher::StatusNotifierWatcher() : state_(std::make_shared<State>())
{
    busApp();
    bus_ = std::make_unique<BusObjectThread>(BusObjectThread::Options{
        plat::bus::address(plat::bus::Bus::Session).toStdString(), QStringLiteral("qvrtest-snwatcher-"),
        kPath, false, kService, [state = state_] { return std::make_unique<WatcherObject>(state); }});
}

// The registered items.
QStringList StatusNotifierWatcher::items() const
{
    std::lock_guard<std::mutex> l(state_->lock);
    return state_->items;
}

} // namespace qvrtest
