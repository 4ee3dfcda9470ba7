#include "tavbus/TavTaskInfoProxy.h"

#include <QByteArray>

#include <cstring>

#include "TavBusCall.h"
#include "tavbus/TavBusNames.h"

using tavbus::kTaskInterface;

// The bytes when the buffer holds them; never more than the buffer, whatever the server sends.
HRESULT TavTaskInfoProxy::copyOut(const char* method, ULONG bufferSize, BYTE* buffer, ULONG* size)
{
    if (size == nullptr || (buffer == nullptr && bufferSize > 0))
        return E_POINTER;
    QVariantList out;
    HRESULT hr = tavbus::Call(c_, service_, path_, kTaskInterface, method, {bufferSize}, "ayu", &out);
    if (hr != HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) && FAILED(hr))
        return hr;
    const QByteArray bytes = out.value(0).toByteArray();
    *size = out.value(1).toUInt();
    if (FAILED(hr))
        return hr;
    if (static_cast<ULONG>(bytes.size()) > bufferSize || static_cast<ULONG>(bytes.size()) != *size)
        return E_UNEXPECTED;
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), bytes.size());
    return S_OK;
}

// The monitor record.
HRESULT TavTaskInfoProxy::GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize)
{
    return copyOut("GetMonitor", bufferSize, buffer, recordSize);
}

// The last event's data bytes.
HRESULT TavTaskInfoProxy::GetData(ULONG bufferSize, BYTE* buffer, ULONG* dataSize)
{
    return copyOut("GetData", bufferSize, buffer, dataSize);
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
