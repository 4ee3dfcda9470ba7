// The server's callback object handed to a custom monitor: each OnMonitorEvent goes to the task's
// event function until the task is stopped.
#pragma once

#include <mutex>

#include "common/TavMonitorCallback.h"
#include "tavserver/TavMonitorHost.h"

class TavMonitorSink : public plat::com::ComObject<ITavMonitorCallback> {
public:
    explicit TavMonitorSink(TavMonitorHost::EventFunction onEvent) : onEvent_(std::move(onEvent)) {}
    HRESULT OnMonitorEvent(ULONG value) override;
    // Drops every later event.
    void Detach();

private:
    std::mutex lock_;
    TavMonitorHost::EventFunction onEvent_;
};
