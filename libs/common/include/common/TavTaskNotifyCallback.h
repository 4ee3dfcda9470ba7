// The callback the device-task server calls in the class a task's action record names.
#pragma once

#include "common/TavTaskInfo.h"
#include "plat/com.h"

struct ITavTaskNotifyCallback : IUnknown {
    static constexpr IID iid = plat::com::guid("{4D74EA14-2EDD-468B-B692-FC71F22D2C54}");
    // A task's event with its data word; `task` may be null.
    virtual HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) = 0;
    // A task's status.
    virtual HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) = 0;

protected:
    ~ITavTaskNotifyCallback() = default;
};
