#include "TavTaskInfoStandIn.h"

#include <cstring>

// Copies the record when the buffer holds it; the size needed in every case it is known.
HRESULT TavTaskInfoStandIn::GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize)
{
    if (recordSize == nullptr || (buffer == nullptr && bufferSize > 0))
        return E_POINTER;
    std::vector<BYTE> record;
    HRESULT hr = table_->GetMonitor(caller_, id_, record);
    if (FAILED(hr))
        return hr;
    *recordSize = static_cast<ULONG>(record.size());
    if (bufferSize < record.size())
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, record.data(), record.size());
    return S_OK;
}

// Replaces the record.
HRESULT TavTaskInfoStandIn::SetMonitor(ULONG recordSize, const BYTE* record)
{
    if (record == nullptr)
        return E_POINTER;
    return table_->SetMonitor(caller_, id_, std::vector<BYTE>(record, record + recordSize));
}
