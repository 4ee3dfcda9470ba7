// A task of the device-task server whose record and data bytes a test (or fuzzer) sets;
// SetMonitor keeps what was written back.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/TavTaskInfo.h"

namespace alerttest {

class FakeTask : public ITavTaskInfo {
public:
    // Nothing else is asked for.
    HRESULT QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Not counted: the test owns the task.
    ULONG AddRef() override { return 1; }
    // Not counted.
    ULONG Release() override { return 1; }
    // The record, or a failure.
    HRESULT GetMonitor(ULONG bufferSize, BYTE* buffer, ULONG* recordSize) override
    {
        if (failMonitor)
            return E_FAIL;
        if (!record.empty())
            std::memcpy(buffer, record.data(), std::min<std::size_t>(record.size(), bufferSize));
        *recordSize = static_cast<ULONG>(record.size());
        return S_OK;
    }
    // Kept.
    HRESULT SetMonitor(ULONG recordSize, const BYTE* r) override
    {
        written.assign(r, r + recordSize);
        return S_OK;
    }
    // The bytes, or a failure.
    HRESULT GetData(ULONG, BYTE* buffer, ULONG* dataSize) override
    {
        if (failData)
            return E_FAIL;
        std::memcpy(buffer, data, 8);
        *dataSize = 8;
        return S_OK;
    }
    // Nothing to start.
    HRESULT Start() override { return S_OK; }
    // Nothing to stop.
    HRESULT Stop() override { return S_OK; }
    // Nothing to save.
    HRESULT Save() override { return S_OK; }

    std::vector<BYTE> record;
    std::vector<BYTE> written;
    BYTE data[8] = {};
    bool failMonitor = false;
    bool failData = false;
};

} // namespace alerttest
