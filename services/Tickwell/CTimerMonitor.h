// The timer monitor: a monitor plug-in the device-task server loads for the alert system's periodic
// tasks. It keeps no timer of its own: the server signals it at the record's interval (FireEvent),
// and each signal is one OnMonitorEvent(0) on the server's callback. The 32-byte record is stored
// as it is given. The class may be aggregated; it is called on the thread that created it.
#pragma once

#include <array>

#include "common/TavMonitor.h"
#include "common/TavMonitorCallback.h"
#include "plat/com_aggregate.h"

class CTimerMonitor : public plat::com::AggregatableObject<ITavMonitor> {
public:
    static constexpr ULONG kRecordSize = 32;

    explicit CTimerMonitor(IUnknown* outer);
    ~CTimerMonitor() override;

    HRESULT SetCallback(IUnknown* callback) override;
    HRESULT ReleaseCallback() override;
    HRESULT GetMonitorRecord(ULONG bufferSize, BYTE* buffer, ULONG* recordSize) override;
    HRESULT SetMonitorRecord(ULONG recordSize, const BYTE* record) override;
    HRESULT Reserved7() override { return S_OK; }
    HRESULT Reserved8() override { return S_OK; }
    HRESULT Reserved9(ULONG, ULONG, ULONG) override { return S_OK; }
    HRESULT Reserved10(ULONG, ULONG) override { return S_OK; }
    HRESULT Reserved11(ULONG) override { return S_OK; }
    HRESULT Reserved12(ULONG) override { return S_OK; }
    HRESULT Reserved13() override { return S_OK; }
    HRESULT FireEvent() override;
    HRESULT Reserved15() override { return S_OK; }

    // Objects alive, for the library's unload check.
    static long LiveObjects();

private:
    ComPtr<ITavMonitorCallback> callback_;
    std::array<BYTE, kRecordSize> record_{};
};
