#include "tavbus/TavTaskManagerProxy.h"

#include <QByteArray>
#include <QDBusObjectPath>

#include "TavBusCall.h"
#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"
#include "tavbus/TavTaskInfoProxy.h"

using tavbus::kManagerInterface;

namespace {

// Bytes of a record, or an empty array for a null one.
QByteArray bytesOf(const BYTE* data, ULONG size)
{
    return data ? QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
                : QByteArray();
}

} // namespace

// The task number on success.
HRESULT TavTaskManagerProxy::CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                                        const BYTE* action, ULONG* taskId)
{
    if (monitor == nullptr || action == nullptr || taskId == nullptr)
        return E_INVALIDARG;
    QVariantList out;
    HRESULT hr = tavbus::Call(c_, tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
                              kManagerInterface, "CreateTask",
                              {flags, bytesOf(monitor, monitorSize), bytesOf(action, actionSize)}, "u", &out);
    if (SUCCEEDED(hr))
        *taskId = out.value(0).toUInt();
    return hr;
}

// Deletes the task.
HRESULT TavTaskManagerProxy::DeleteTask(ULONG taskId)
{
    return tavbus::Call(c_, tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath), kManagerInterface,
                        "DeleteTask", {taskId}, "");
}

// A proxy of the task object at the path the server gives.
HRESULT TavTaskManagerProxy::GetTaskInfo(ULONG taskId, ITavTaskInfo** info)
{
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    QVariantList out;
    HRESULT hr = tavbus::Call(c_, tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath),
                              kManagerInterface, "GetTaskInfo", {taskId}, "o", &out);
    if (FAILED(hr))
        return hr;
    const QString path = out.value(0).value<QDBusObjectPath>().path();
    if (tavbus::TaskOfPath(path) != taskId)
        return E_UNEXPECTED;
    auto proxy = plat::com::makeObject<TavTaskInfoProxy>(c_, tavbus::ServerName(), path);
    return proxy->QueryInterface(ITavTaskInfo::iid, reinterpret_cast<void**>(info));
}

// The server on the system bus.
HRESULT TavTaskManagerProxy::Create(REFCLSID clsid, REFIID riid, void** object)
{
    if (clsid != CLSID_TavServer)
        return REGDB_E_CLASSNOTREG;
    QDBusConnection c = plat::bus::connection(plat::bus::Bus::System);
    if (!c.isConnected())
        return REGDB_E_CLASSNOTREG;
    if (HRESULT hr = plat::bus::startService(c, tavbus::ServerName()); FAILED(hr))
        return hr;
    return plat::com::makeObject<TavTaskManagerProxy>(c)->QueryInterface(riid, object);
}
