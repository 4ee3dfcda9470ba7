// The device-task server's operations on the server's side, as its bus stub hands them on: each
// with the uid of the caller the bus reported.
#pragma once

#include <cstdint>
#include <vector>

#include "plat/guid.h"
#include "plat/types.h"

class ITavTaskService {
public:
    virtual ~ITavTaskService() = default;
    virtual HRESULT CreateTask(std::uint32_t caller, ULONG flags, const std::vector<BYTE>& monitor,
                               const std::vector<BYTE>& action, ULONG& taskId) = 0;
    virtual HRESULT DeleteTask(std::uint32_t caller, ULONG taskId) = 0;
    // The caller's tasks whose action names the product, in creation order.
    virtual HRESULT EnumTasks(std::uint32_t caller, ULONG filter, const GUID& product,
                              std::vector<ULONG>& taskIds) = 0;
    // Whether the task exists and the caller may use it.
    virtual HRESULT OpenTask(std::uint32_t caller, ULONG taskId) = 0;
    virtual HRESULT GetMonitor(std::uint32_t caller, ULONG taskId, std::vector<BYTE>& record) = 0;
    virtual HRESULT SetMonitor(std::uint32_t caller, ULONG taskId, const std::vector<BYTE>& record) = 0;
    // The data bytes of the task's last event.
    virtual HRESULT GetData(std::uint32_t caller, ULONG taskId, std::vector<BYTE>& data) = 0;
    virtual HRESULT Start(std::uint32_t caller, ULONG taskId) = 0;
    virtual HRESULT Stop(std::uint32_t caller, ULONG taskId) = 0;
    virtual HRESULT Save(std::uint32_t caller, ULONG taskId) = 0;
};
