// The device-task server's task manager, as the suite calls it. The server is an outside program
// reached as a local server (CLSID_TavServer); a program or a test may install a factory in its
// place, and without one CreateTavTaskManager asks for the local server's proxy.
#pragma once

#include <functional>

#include "common/TavTaskInfo.h"
#include "plat/com.h"

// The device-task server's class.
inline constexpr CLSID CLSID_TavServer = plat::com::guid("{24EE1E72-BE24-4943-8F91-DA637552CE5B}");
// The suite's product, named in every action record.
inline constexpr GUID GUID_WEX_PRODUCT = plat::com::guid("{C4C3EE6C-EC97-4063-A41D-45DCBBC6AD13}");

struct ITavTaskManager : IUnknown {
    static constexpr IID iid = plat::com::guid("{9354F20A-A5BE-4086-8D2E-D29237BCAF4E}");
    // Creates a task from its monitor and action records; on success a task number above 0.
    virtual HRESULT CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                               const BYTE* action, ULONG* taskId) = 0;
    // Deletes a task.
    virtual HRESULT DeleteTask(ULONG taskId) = 0;
    // The numbers of the caller's tasks whose action record names `product`, in creation order:
    // S_OK with *count of them in `buffer`, or, when `capacity` is too small, nothing copied,
    // ERROR_INSUFFICIENT_BUFFER (low word 122) and *count the number needed. `filter` selects the
    // kinds of task; 0x90000 asks for all of them.
    virtual HRESULT EnumTasks(ULONG filter, REFGUID product, ULONG capacity, ULONG* buffer, ULONG* count) = 0;
    // The task object of a task; a failure for an unknown id.
    virtual HRESULT GetTaskInfo(ULONG taskId, ITavTaskInfo** info) = 0;

protected:
    ~ITavTaskManager() = default;
};

// The task filter that takes every kind of task.
inline constexpr ULONG TAV_TASK_FILTER_ALL = 0x90000;

// Creates the server's task manager: S_OK with `manager` set, or a failure when no server is there.
HRESULT CreateTavTaskManager(ComPtr<ITavTaskManager>& manager);
// Asks the server's object for another of its interfaces (ITavTaskServer, ITavTrayBalloon): the
// installed factory's object, else the local server's proxy.
HRESULT CreateTavServerObject(REFIID riid, void** object);
// What CreateTavTaskManager hands out in place of the local server; an empty function restores it.
using TavTaskManagerFactory = std::function<ComPtr<ITavTaskManager>()>;
void SetTavTaskManagerFactory(TavTaskManagerFactory factory);
