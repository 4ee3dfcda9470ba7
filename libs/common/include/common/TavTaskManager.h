// The device-task server's task manager, as the suite calls it. The server is an outside program;
// until local servers are reached over the session bus, this one seam carries the calls and the
// program (or a test) installs what answers them.
#pragma once

#include <functional>
#include <memory>

#include "plat/types.h"

class ITavTaskManager {
public:
    virtual ~ITavTaskManager() = default;
    // Creates a task from its monitor and action records; on success a task number above 0.
    virtual HRESULT CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                               const BYTE* action, ULONG* taskId) = 0;
    // Deletes a task.
    virtual HRESULT DeleteTask(ULONG taskId) = 0;
};

// Creates the server's task manager: S_OK with `manager` set, or a failure when no server is there.
HRESULT CreateTavTaskManager(std::shared_ptr<ITavTaskManager>& manager);
// What CreateTavTaskManager hands out; an empty function means no server.
using TavTaskManagerFactory = std::function<std::shared_ptr<ITavTaskManager>()>;
void SetTavTaskManagerFactory(TavTaskManagerFactory factory);
