#include "tavserver/TavMonitorSink.h"

// Hands the value on while attached.
HRESULT TavMonitorSink::OnMonitorEvent(ULONG value)
{
    TavMonitorHost::EventFunction f;
    {
        std::lock_guard<std::mutex> l(lock_);
        f = onEvent_;
    }
    if (f)
        f(value);
    return S_OK;
}

// Forgets the event function.
void TavMonitorSink::Detach()
{
    std::lock_guard<std::mutex> l(lock_);
    onEvent_ = nullptr;
}
