#include "tavbus/TavTaskNotifyCallbackProxy.h"

#include <QDBusObjectPath>

#include "TavBusCall.h"
#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"
#include "tavbus/TavTaskInfoProxy.h"

// To the face with the class, the numbers and the task object's path ("/" for none); an object of
// this process cannot travel.
HRESULT TavTaskNotifyCallbackProxy::relay(const char* method, ULONG taskId, ULONG value, ITavTaskInfo* task)
{
    QString path = QStringLiteral("/");
    if (task != nullptr) {
        ComPtr<ITavBusObject> remote = ComPtr<ITavTaskInfo>(task).as<ITavBusObject>();
        if (!remote)
            return E_INVALIDARG;
        path = remote->BusPath();
    }
    return tavbus::Call(
        c_, tavbus::FaceName(), QString::fromLatin1(tavbus::kFacePath), tavbus::kFaceInterface, method,
        {plat::bus::guidText(clsid_), taskId, value, QVariant::fromValue(QDBusObjectPath(path))}, "");
}

// An event, through the face.
HRESULT TavTaskNotifyCallbackProxy::OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task)
{
    return relay("Notify", taskId, data, task);
}

// A status, through the face.
HRESULT TavTaskNotifyCallbackProxy::OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task)
{
    return relay("NotifyStatus", taskId, status, task);
}

// The class on the session bus, through the face.
HRESULT TavTaskNotifyCallbackProxy::Create(REFCLSID clsid, REFIID riid, void** object)
{
    QDBusConnection c = plat::bus::connection(plat::bus::Bus::Session);
    if (!c.isConnected() || !plat::bus::available(c, plat::bus::serviceName(clsid)))
        return REGDB_E_CLASSNOTREG;
    if (HRESULT hr = plat::bus::startService(c, tavbus::FaceName()); FAILED(hr))
        return hr;
    return plat::com::makeObject<TavTaskNotifyCallbackProxy>(c, clsid)->QueryInterface(riid, object);
}
