// A callback class of this user reached through the device-task server's per-user face, which
// makes every call a callback class takes (the class knows its caller that way).
#pragma once

#include <QDBusConnection>

#include "common/TavTaskNotifyCallback.h"

class TavTaskNotifyCallbackProxy : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    TavTaskNotifyCallbackProxy(const QDBusConnection& c, const CLSID& clsid) : c_(c), clsid_(clsid) {}
    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override;
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override;

    // The proxy maker: the class must be running or startable on the session bus, and the face
    // running or started.
    static HRESULT Create(REFCLSID clsid, REFIID riid, void** object);

private:
    HRESULT relay(const char* method, ULONG taskId, ULONG value, ITavTaskInfo* task);

    QDBusConnection c_;
    CLSID clsid_;
};
