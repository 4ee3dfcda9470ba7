// What the session bus serves under the callback's classes: every call goes to a new callback
// object, which holds a module lock for as long as it lives.
#pragma once

#include "TavTaskNotifyCallback.h"

class CallbackClassObject : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override;
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override;
};
