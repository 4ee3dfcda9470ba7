// The callback the device-task server calls in the class a task's action record names.
#pragma once

#include "common/TavTaskInfo.h"
#include "plat/com.h"

// What a callback's local server answers for an event its running instance cannot take: the
// server's face delivers the event again once that instance has gone, to the next one. The instance
// is ending (its job ended, or its last object went):
constexpr HRESULT CO_E_SERVER_STOPPING = static_cast<HRESULT>(0x80004028u);
// Its job still runs, and the event needs an instance of its own:
constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = static_cast<HRESULT>(0x8001010Au);

struct ITavTaskNotifyCallback : IUnknown {
    static constexpr IID iid = plat::com::guid("{4D74EA14-2EDD-468B-B692-FC71F22D2C54}");
    // A task's event with its data word; `task` may be null.
    virtual HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) = 0;
    // A task's status.
    virtual HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) = 0;

protected:
    ~ITavTaskNotifyCallback() = default;
};
