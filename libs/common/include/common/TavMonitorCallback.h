// The device-task server's side of the monitor contract: a monitor reports each event here.
#pragma once

#include "plat/com.h"

struct ITavMonitorCallback : IUnknown {
    static constexpr IID iid = plat::com::guid("{577E23CA-29F6-42D5-8000-727BD6D03D75}");
    virtual HRESULT OnMonitorEvent(ULONG value) = 0;

protected:
    ~ITavMonitorCallback() = default;
};
