#include "tavbus/TavTaskInfoProxy.h"

#include <QByteArray>

#include <cstring>

#include "TavBusCall.h"
#include "tavbus/TavBusNames.h"

using tavbus::kTaskInterface;

// The record when the buffer holds it; never more than the buffer, whatever the server sends.
HRESULT TavTaskInfoProxy::GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize)
{
    if (recordSize == nullptr || (buffer == nullptr && bufferSize > 0))
        return E_POINTER;
    QVariantList out;
    HRESULT hr = tavbus::Call(c_, service_, path_, kTaskInterface, "GetMonitor", {bufferSize}, "ayu", &out);
    if (hr != HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) && FAILED(hr))
        return hr;
    const QByteArray record = out.value(0).toByteArray();
    *recordSize = out.value(1).toUInt();
    if (FAILED(hr))
        return hr;
    if (static_cast<ULONG>(record.size()) > bufferSize || static_cast<ULONG>(record.size()) != *recordSize)
        return E_UNEXPECTED;
    std::memcpy(buffer, record.constData(), record.size());
    return S_OK;
}

// The record as bytes.
HRESULT TavTaskInfoProxy::SetMonitor(ULONG recordSize, const BYTE* record)
{
    if (record == nullptr && recordSize > 0)
        return E_POINTER;
    const QByteArray bytes(reinterpret_cast<const char*>(record), static_cast<qsizetype>(recordSize));
    return tavbus::Call(c_, service_, path_, kTaskInterface, "SetMonitor", {bytes}, "");
}

// A call without arguments.
HRESULT TavTaskInfoProxy::plain(const char* method)
{
    return tavbus::Call(c_, service_, path_, kTaskInterface, method, {}, "");
}

// Runs the task again.
HRESULT TavTaskInfoProxy::Start()
{
    return plain("Start");
}

// Stops the task.
HRESULT TavTaskInfoProxy::Stop()
{
    return plain("Stop");
}

// Stores the task as it now is.
HRESULT TavTaskInfoProxy::Save()
{
    return plain("Save");
}
