// A desktop's notification service (org.freedesktop.Notifications) on the private session bus, for
// the tests of programs that show balloons through it.
#pragma once

#include "platbus/bus.h"
#include "qvrtest/busobjectthread.h"
#include "qvrtest/privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace qvrtest {

// A desktop's notification service on the private session bus, from a thread of its own: it
// keeps each Notify's summary, body and actions and answers its id; the test clicks one.
class NotificationService {
public:
    struct Shown {
        uint id = 0;
        QString summary, body;
        QStringList actions;
        uint replaces = 0; // the notification it took the place of (0: none)
    };
    struct State {
        std::mutex lock;
        std::vector<Shown> shown;
    };

    NotificationService() : state_(std::make_shared<State>())
    {
        busApp();
        bus_ = std::make_unique<BusObjectThread>(BusObjectThread::Options{
            plat::bus::address(plat::bus::Bus::Session).toStdString(), QStringLiteral("tray-notifications-"),
            QStringLiteral("/org/freedesktop/Notifications"), false,
            QStringLiteral("org.freedesktop.Notifications"),
            [state = state_] { return std::make_unique<Service>(state); }});
    }
    bool started() const { return bus_->started(); }
    // The notifications shown so far.
    std::vector<Shown> shown()
    {
        std::lock_guard<std::mutex> l(state_->lock);
        return state_->shown;
    }
    // A click on the notification: its action signalled as the service does.
    bool invoke(uint id, const QString& action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        return QDBusConnection(bus_->connectionName()).send(signal);
    }

private:
    class Service : public QDBusVirtualObject {
    public:
        explicit Service(std::shared_ptr<State> state) : state_(std::move(state)) {}
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
        {
            const QVariantList a = m.arguments();
            if (m.member() != QLatin1String("Notify") || a.size() != 8)
                return c.send(m.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("not served")));
            std::lock_guard<std::mutex> l(state_->lock);
            const uint id = a[1].toUInt() != 0 ? a[1].toUInt() : static_cast<uint>(state_->shown.size() + 1);
            state_->shown.push_back(
                {id, a[3].toString(), a[4].toString(), a[5].toStringList(), a[1].toUInt()});
            return c.send(m.createReply(id));
        }

    private:
        std::shared_ptr<State> state_;
    };

    std::shared_ptr<State> state_;
    std::unique_ptr<BusObjectThread> bus_;
};

} // namespace qvrtest
