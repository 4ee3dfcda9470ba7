#include "tavserver/TavMonitorHost.h"

#include "plat/trace.h"
#include "tavserver/TavMonitorSink.h"

// No monitor yet.
TavMonitorHost::TavMonitorHost() = default;

// A monitor still held goes as Stop sends it.
TavMonitorHost::~TavMonitorHost()
{
    Stop();
}

// Machine-registered class, record (slot 6), then callback (slot 3).
HRESULT TavMonitorHost::Start(const CLSID& monitorClass, const std::vector<BYTE>& record,
                              EventFunction onEvent)
{
    Stop();
    ComPtr<IClassFactory> factory;
    HRESULT hr = plat::com::getMachineClassObject(monitorClass, IClassFactory::iid, factory.putVoid());
    ComPtr<ITavMonitor> monitor;
    if (SUCCEEDED(hr))
        hr = factory->CreateInstance(nullptr, ITavMonitor::iid, monitor.putVoid());
    if (SUCCEEDED(hr) && !monitor)
        hr = E_NOINTERFACE;
    if (FAILED(hr)) {
        plat::tracef("TavMonitorHost: monitor class %s not created (0x%08X)",
                     plat::com::formatGuidA(monitorClass).c_str(), static_cast<unsigned>(hr));
        return hr;
    }
    hr = monitor->SetMonitorRecord(static_cast<ULONG>(record.size()), record.data());
    if (FAILED(hr))
        return hr;
    auto sink = plat::com::makeObject<TavMonitorSink>(std::move(onEvent));
    monitor->SetCallback(static_cast<ITavMonitorCallback*>(sink.get()));
    monitor_ = std::move(monitor);
    sink_ = std::move(sink);
    return S_OK;
}

// Callback back first, then the monitor.
void TavMonitorHost::Stop()
{
    if (sink_)
        sink_->Detach();
    if (monitor_)
        monitor_->ReleaseCallback();
    monitor_ = nullptr;
    sink_ = nullptr;
}

// Signals the monitor once.
void TavMonitorHost::Fire()
{
    if (monitor_)
        monitor_->FireEvent();
}
