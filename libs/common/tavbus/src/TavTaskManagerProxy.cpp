#include "tavbus/TavTaskManagerProxy.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <algorithm>

#include "TavBusCall.h"
#include "platbus/bus.h"
#include "tavbus/TavBusNames.h"
#include "tavbus/TavTaskInfoProxy.h"
#include "tavbus/TavTaskServerProxy.h"
#include "tavbus/TavTrayBalloonProxy.h"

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

// The numbers when the buffer holds them; the count needed when it does not.
HRESULT TavTaskManagerProxy::EnumTasks(ULONG filter, REFGUID product, ULONG capacity, ULONG* buffer,
                                       ULONG* count)
{
    if (count == nullptr || (buffer == nullptr && capacity > 0))
        return E_POINTER;
    QVariantList out;
    HRESULT hr =
        tavbus::Call(c_, tavbus::ServerName(), QString::fromLatin1(tavbus::kServerPath), kManagerInterface,
                     "EnumTasks", {filter, plat::bus::guidText(product), capacity}, "auu", &out);
    if (hr != HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) && FAILED(hr))
        return hr;
    const QList<uint> ids = qdbus_cast<QList<uint>>(out.value(0));
    *count = out.value(1).toUInt();
    if (FAILED(hr))
        return hr;
    if (static_cast<ULONG>(ids.size()) > capacity || static_cast<ULONG>(ids.size()) != *count)
        return E_UNEXPECTED;
    std::copy(ids.begin(), ids.end(), buffer);
    return S_OK;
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

// The server on the system bus: the proxy of the interface asked for.
HRESULT TavTaskManagerProxy::Create(REFCLSID clsid, REFIID riid, void** object)
{
    if (clsid != CLSID_TavServer)
        return REGDB_E_CLASSNOTREG;
    QDBusConnection c = plat::bus::connection(plat::bus::Bus::System);
    if (!c.isConnected())
        return REGDB_E_CLASSNOTREG;
    if (HRESULT hr = plat::bus::startService(c, tavbus::ServerName()); FAILED(hr))
        return hr;
    if (riid == ITavTaskServer::iid)
        return plat::com::makeObject<TavTaskServerProxy>(c)->QueryInterface(riid, object);
    if (riid == ITavTrayBalloon::iid)
        return plat::com::makeObject<TavTrayBalloonProxy>(c)->QueryInterface(riid, object);
    return plat::com::makeObject<TavTaskManagerProxy>(c)->QueryInterface(riid, object);
}
