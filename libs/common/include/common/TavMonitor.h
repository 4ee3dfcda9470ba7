// The monitor plug-in contract of the device-task server: the class a custom monitor record names,
// created in the server's process, handed the record and the server's callback, and signalled at
// the record's interval.
#pragma once

#include "plat/com.h"

struct ITavMonitor : IUnknown {
    static constexpr IID iid = plat::com::guid("{415386D3-0E89-4E1A-98B8-243FDF37E7B3}");
    // Takes the server's callback object, from which ITavMonitorCallback is asked.
    virtual HRESULT SetCallback(IUnknown* callback) = 0;
    virtual HRESULT ReleaseCallback() = 0;
    virtual HRESULT GetMonitorRecord(ULONG bufferSize, BYTE* buffer, ULONG* recordSize) = 0;
    virtual HRESULT SetMonitorRecord(ULONG recordSize, const BYTE* record) = 0;
    // The server's other requests, which the suite's monitors answer without acting.
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9(ULONG a, ULONG b, ULONG c) = 0;
    virtual HRESULT Reserved10(ULONG a, ULONG b) = 0;
    virtual HRESULT Reserved11(ULONG a) = 0;
    virtual HRESULT Reserved12(ULONG a) = 0;
    virtual HRESULT Reserved13() = 0;
    // One interval passed: the monitor reports through the callback.
    virtual HRESULT FireEvent() = 0;
    virtual HRESULT Reserved15() = 0;

protected:
    ~ITavMonitor() = default;
};
