// A callback class's side of the session bus: serves ITavTaskNotifyCallback at the class's path
// under the class's name and takes calls only from the device-task server's per-user face running
// as this user. The task object of a call becomes a proxy of the server's task object.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include "common/TavTaskNotifyCallback.h"

class TavTaskNotifyStub : public QDBusVirtualObject {
public:
    TavTaskNotifyStub(const QDBusConnection& session, const CLSID& clsid,
                      ComPtr<ITavTaskNotifyCallback> callback);
    ~TavTaskNotifyStub() override;
    // Registers the object and takes the class's name; false when either is taken.
    bool Register();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override;

private:
    QDBusConnection c_;
    CLSID clsid_;
    ComPtr<ITavTaskNotifyCallback> callback_;
    bool registered_ = false;
};
