#include "CTimerMonitor.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> g_live{0};

} // namespace

// No callback and an all-zero block.
CTimerMonitor::CTimerMonitor(IUnknown* outer) : AggregatableObject(outer)
{
    ++g_live;
}

// A callback the server did not take back is released here, not leaked.
CTimerMonitor::~CTimerMonitor()
{
    --g_live;
}

// Timer monitors alive.
long CTimerMonitor::LiveObjects()
{
    return g_live;
}

// The callback interface of the object, or none when it has no such interface.
HRESULT CTimerMonitor::SetCallback(IUnknown* callback)
{
    callback_ = nullptr;
    if (callback != nullptr)
        callback->QueryInterface(ITavMonitorCallback::iid, callback_.putVoid());
    return S_OK;
}

// Forgets the callback.
HRESULT CTimerMonitor::ReleaseCallback()
{
    callback_ = nullptr;
    return S_OK;
}

// The 32 bytes, into a buffer that holds them.
HRESULT CTimerMonitor::GetMonitorRecord(ULONG bufferSize, BYTE* buffer, ULONG* recordSize)
{
    if (bufferSize < kRecordSize || buffer == nullptr)
        return E_FAIL;
    std::memcpy(buffer, record_.data(), kRecordSize);
    if (recordSize != nullptr)
        *recordSize = kRecordSize;
    return S_OK;
}

// Exactly 32 bytes replace the block.
HRESULT CTimerMonitor::SetMonitorRecord(ULONG recordSize, const BYTE* record)
{
    if (recordSize != kRecordSize || record == nullptr)
        return E_FAIL;
    std::memcpy(record_.data(), record, kRecordSize);
    return S_OK;
}

// One OnMonitorEvent(0); its answer is not looked at.
HRESULT CTimerMonitor::FireEvent()
{
    if (ComPtr<ITavMonitorCallback> callback = callback_)
        callback->OnMonitorEvent(0);
    return S_OK;
}
