// The device-task server's side of the system bus: takes the calls to /TavServer and its task
// objects, asks the bus for each caller's uid (once per caller) and hands the call to the server's
// task service with it. Calls of other interfaces at /TavServer go to the extension function.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <functional>
#include <memory>

#include "common/TavTaskService.h"
#include "platbus/CallerCache.h"

class TavServerStub : public QDBusVirtualObject {
public:
    // Another interface's call with its caller's uid; true when it was answered.
    using Extension =
        std::function<bool(const QDBusMessage& m, const QDBusConnection& c, std::uint32_t caller)>;

    TavServerStub(const QDBusConnection& c, ITavTaskService& service, Extension extension = {});
    // Registers the object tree at /TavServer on the connection; false when the path is taken.
    bool Register();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override;

private:
    QDBusMessage manager(const QDBusMessage& m, std::uint32_t caller);
    QDBusMessage task(const QDBusMessage& m, ULONG taskId, std::uint32_t caller);

    QDBusConnection c_;
    ITavTaskService& service_;
    Extension extension_;
    plat::bus::CallerCache callers_;
};
