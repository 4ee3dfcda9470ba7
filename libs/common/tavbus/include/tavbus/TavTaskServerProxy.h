// The device-task server's own interface reached over the system bus: its task manager is the
// manager's proxy on the same connection.
#pragma once

#include <QDBusConnection>

#include "common/TavTaskServer.h"

class TavTaskServerProxy : public plat::com::ComObject<ITavTaskServer> {
public:
    explicit TavTaskServerProxy(const QDBusConnection& c) : c_(c) {}
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetTaskManager(ULONG reserved, REFIID riid, void** object) override;

private:
    QDBusConnection c_;
};
