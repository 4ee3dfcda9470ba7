// The task operations of a timer node's custom timer task: its two records, its creation (flags
// 2 when asked) and its deletion.
#pragma once

#include <cstdint>
#include <functional>

#include "common/TavTaskManager.h"
#include "plat/types.h"

class CustomMon_Helper {
public:
    // The 32-byte custom timer record; false for a null buffer or one under 32 bytes.
    static bool FillTavCustomMonitor(std::uint32_t type, BYTE* buffer, ULONG* size, ULONG intervalMs);
    // The 44-byte action waking the alert program; false for a null buffer or one under 44 bytes.
    static bool FillTavInvokeAction(BYTE* buffer, ULONG* size);
    // Creates the task, its number straight into `taskId`: S_OK, the server's creation failure,
    // or E_FAIL when a record cannot be built or CreateTask fails.
    HRESULT createTask(std::uint32_t type, ULONG* taskId, ULONG intervalMs, bool flagsWanted);
    // Deletes a task: E_FAIL for 0, the creation failure without a server, else DeleteTask's result
    // (a task the server does not know counts as deleted).
    HRESULT deleteTask(ULONG taskId);

    // Fills one record into a buffer and its size; false when it cannot.
    using RecordWriter = std::function<bool(BYTE* buffer, ULONG* size)>;
    // Builds both records in zeroed 4096- and 2048-byte buffers and creates the task on `server`:
    // E_FAIL when a record cannot be built, else CreateTask's result.
    static HRESULT CreateWithRecords(ITavTaskManager* server, ULONG flags, const RecordWriter& monitor,
                                     const RecordWriter& action, ULONG* taskId);
};
