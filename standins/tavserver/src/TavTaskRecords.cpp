#include "tavserver/TavTaskRecords.h"

#include <algorithm>

#include "common/TavRecordReader.h"

// The type; for a custom monitor its class at 12 and its interval at 28.
HRESULT TavTaskRecords::ReadMonitor(const BYTE* record, std::size_t size, TavTaskSpec& spec)
{
    if (record == nullptr || size < kMinRecord || size > kMaxRecord)
        return E_INVALIDARG;
    TavRecordReader r(record, size);
    spec.monitorType = *r.U32(4);
    spec.monitorClass.reset();
    spec.intervalMs = 0;
    if (!IsCustom(spec.monitorType))
        return S_OK;
    if (size < kCustomSize)
        return E_INVALIDARG;
    const GUID monitor = *r.Guid(12);
    if (monitor == GUID_NULL)
        return E_INVALIDARG;
    spec.monitorClass = monitor;
    spec.intervalMs = std::max(*r.U32(28), kMinIntervalMs);
    return S_OK;
}

// The class at 28.
HRESULT TavTaskRecords::ReadAction(const BYTE* record, std::size_t size, TavTaskSpec& spec)
{
    if (record == nullptr || size < kActionSize || size > kMaxRecord)
        return E_INVALIDARG;
    const GUID action = *TavRecordReader(record, size).Guid(28);
    if (action == GUID_NULL)
        return E_INVALIDARG;
    spec.actionClass = action;
    return S_OK;
}
