// The callback's class object on the session bus.
#include "CallbackClassObject.h"

// Takes a task's event.
HRESULT CallbackClassObject::OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task)
{
    return plat::com::makeObject<CTavTaskNotifyCallback>()->OnEventNotify(taskId, data, task);
}

// Takes a task's status.
HRESULT CallbackClassObject::OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task)
{
    return plat::com::makeObject<CTavTaskNotifyCallback>()->OnStatusNotify(taskId, status, task);
}
