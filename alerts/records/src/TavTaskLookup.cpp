#include "tavrecords/TavTaskLookup.h"

#include "common/TavTaskInfo.h"

// Unknown, or another user's.
bool TavTaskForgotten(ITavTaskManager* server, ULONG taskId)
{
    ComPtr<ITavTaskInfo> info;
    const HRESULT hr = server->GetTaskInfo(taskId, info.put());
    return hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND) || hr == E_ACCESSDENIED;
}
