// The device-task server's per-user face: a session-bus process of one user. It registers with the
// server on the system bus and takes that user's task events from it (only from the server's name),
// and it relays the callback calls the user's own programs make (only from this user). Each becomes
// a call of the callback class named by its CLSID on the session bus: started from its activation
// file when needed, and called only when the name's owner runs as this user. An event the class's
// run did not take (that run ends or its job goes on, or the run started for it gave up while the
// ending one was still there) is delivered again a little later: for up to ten minutes while the
// run's job goes on, for up to half a minute otherwise.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <memory>
#include <optional>

#include "TavTray.h"

#include "plat/guid.h"
#include "plat/types.h"

class TavFace : public QDBusVirtualObject {
public:
    TavFace(const QDBusConnection& system, const QDBusConnection& session);
    ~TavFace() override;
    // Serves on both buses, takes the face's name and registers with the server; false when the
    // face's path or name is taken.
    bool Start();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override;

private:
    // The balloon calls the server hands on, and the tray's test calls of this user.
    bool trayMessage(const QDBusMessage& m, const QDBusConnection& c, bool fromSystem);

private:
    bool registerWithServer();
    // Calls the class, after starting it; `replyTo` (when given) gets the class's HRESULT.
    void forward(const CLSID& clsid, const QString& method, ULONG taskId, ULONG value,
                 const QString& taskPath, std::optional<QDBusMessage> replyTo);
    // An event on its way to a class, with the time since it came.
    struct Delivery {
        CLSID clsid;
        QString method;
        ULONG taskId;
        ULONG value;
        QString taskPath;
        std::optional<QDBusMessage> replyTo;
        QElapsedTimer since;
        // Since a try found the class's run ending or gone; invalid while none did.
        QElapsedTimer ending;
    };
    void deliver(Delivery d);
    void call(Delivery d);
    void retry(Delivery d, HRESULT hr);
    void answer(const std::optional<QDBusMessage>& replyTo, HRESULT hr);

    QDBusConnection system_;
    QDBusConnection session_;
    QDBusServiceWatcher serverWatcher_;
    std::unique_ptr<TavTray> tray_;
};
