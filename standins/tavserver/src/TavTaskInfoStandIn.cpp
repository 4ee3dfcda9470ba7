#include "TavTaskInfoStandIn.h"

#include <cstring>

// Copies the table's bytes when the buffer holds them; the size needed in every case it is known.
HRESULT TavTaskInfoStandIn::copyOut(Getter get, ULONG bufferSize, BYTE* buffer, ULONG* size)
{
    if (size == nullptr || (buffer == nullptr && bufferSize > 0))
        return E_POINTER;
    std::vector<BYTE> bytes;
    HRESULT hr = (table_.get()->*get)(caller_, id_, bytes);
    if (FAILED(hr))
        return hr;
    *size = static_cast<ULONG>(bytes.size());
    if (bufferSize < bytes.size())
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return S_OK;
}

// The monitor record.
HRESULT TavTaskInfoStandIn::GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize)
{
    return copyOut(&TavTaskTable::GetMonitor, bufferSize, buffer, recordSize);
}

// The last event's data bytes.
HRESULT TavTaskInfoStandIn::GetData(ULONG bufferSize, BYTE* buffer, ULONG* dataSize)
{
    return copyOut(&TavTaskTable::GetData, bufferSize, buffer, dataSize);
}

// Replaces the record.
HRESULT TavTaskInfoStandIn::SetMonitor(ULONG recordSize, const BYTE* record)
{
    if (record == nullptr)
        return E_POINTER;
    return table_->SetMonitor(caller_, id_, std::vector<BYTE>(record, record + recordSize));
}
