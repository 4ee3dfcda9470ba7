// One task of the device-task server: its monitor record and its running state.
#pragma once

#include "plat/com.h"

struct ITavTaskInfo : IUnknown {
    static constexpr IID iid = plat::com::guid("{E913E415-07FD-4C4F-B4CA-1E66FB0856DA}");
    // Copies the monitor record into the buffer and gives its size; a short buffer gets nothing
    // and ERROR_INSUFFICIENT_BUFFER, with the size needed.
    virtual HRESULT GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize) = 0;
    // Replaces the monitor record; a running task takes it at its next Start.
    virtual HRESULT SetMonitor(ULONG recordSize, const BYTE* record) = 0;
    // Copies the data bytes of the task's last event (8 bytes; zeros before any event) as
    // GetMonitor copies the record.
    virtual HRESULT GetData(ULONG bufferSize, BYTE* buffer, ULONG* dataSize) = 0;
    virtual HRESULT Start() = 0;
    virtual HRESULT Stop() = 0;
    // Stores the task as it now is.
    virtual HRESULT Save() = 0;

protected:
    ~ITavTaskInfo() = default;
};
