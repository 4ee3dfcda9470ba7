// One running custom monitor of a task: the monitor class the record names, created in process from
// the machine's registrations, handed the record and the server's callback, and signalled at the
// record's interval. Stopping hands the callback back (ReleaseCallback) before the monitor goes.
// Apartment rule: a host is created, signalled and stopped on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/TavMonitor.h"
#include "plat/com.h"

class TavMonitorSink;

class TavMonitorHost {
public:
    // Receives each OnMonitorEvent value.
    using EventFunction = std::function<void(ULONG value)>;

    TavMonitorHost();
    ~TavMonitorHost();
    TavMonitorHost(const TavMonitorHost&) = delete;
    TavMonitorHost& operator=(const TavMonitorHost&) = delete;

    // Creates the monitor of class `monitorClass`, gives it the record and the callback: the
    // creation's or the record's failure, or S_OK.
    HRESULT Start(const CLSID& monitorClass, const std::vector<BYTE>& record, EventFunction onEvent);
    // ReleaseCallback, then the monitor is released; events after it are dropped.
    void Stop();
    // One interval passed: FireEvent.
    void Fire();
    bool Running() const { return static_cast<bool>(monitor_); }

private:
    ComPtr<ITavMonitor> monitor_;
    ComPtr<TavMonitorSink> sink_;
};
