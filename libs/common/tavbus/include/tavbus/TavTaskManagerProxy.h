// The device-task server's task manager reached over the system bus.
#pragma once

#include <QDBusConnection>

#include "common/TavTaskManager.h"

class TavTaskManagerProxy : public plat::com::ComObject<ITavTaskManager> {
public:
    explicit TavTaskManagerProxy(const QDBusConnection& c) : c_(c) {}
    HRESULT CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                       const BYTE* action, ULONG* taskId) override;
    HRESULT DeleteTask(ULONG taskId) override;
    HRESULT EnumTasks(ULONG filter, REFGUID product, ULONG capacity, ULONG* buffer, ULONG* count) override;
    HRESULT GetTaskInfo(ULONG taskId, ITavTaskInfo** info) override;

    // The proxy maker of the local server's interfaces (this one, ITavTaskServer and
    // ITavTrayBalloon): CLSID_TavServer only, the server started when it does not run (the failure
    // to start it when it cannot be).
    static HRESULT Create(REFCLSID clsid, REFIID riid, void** object);

private:
    QDBusConnection c_;
};
