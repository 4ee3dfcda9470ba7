// A small notification-area watcher on the private session bus (PrivateBus): it owns
// org.kde.StatusNotifierWatcher and answers, from its own thread, RegisterStatusNotifierItem and
// RegisterStatusNotifierHost, the properties RegisteredStatusNotifierItems,
// IsStatusNotifierHostRegistered (true) and ProtocolVersion, and sends the registration signals.
// Qt's tray icons register with it when the platform theme uses its bus tray.
//
//   qvrtest::PrivateBus bus;
//   qvrtest::StatusNotifierWatcher watcher;
//   ASSERT_TRUE(watcher.started()) << watcher.error();
//   ... watcher.items() ...
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <string>

#include "qvrtest/busobjectthread.h"

namespace qvrtest {

class StatusNotifierWatcher {
public:
    StatusNotifierWatcher();
    StatusNotifierWatcher(const StatusNotifierWatcher&) = delete;
    StatusNotifierWatcher& operator=(const StatusNotifierWatcher&) = delete;

    bool started() const { return bus_->started(); }
    const std::string& error() const { return bus_->error(); }

    // The registered items: "service/path" as hosts read them.
    QStringList items() const;

    // What the object answers from, read under its lock.
    struct State {
        mutable std::mutex lock;
        QStringList items;
    };

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<BusObjectThread> bus_;
};

} // namespace qvrtest
