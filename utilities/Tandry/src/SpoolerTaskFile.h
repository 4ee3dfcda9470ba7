// The spooler companion's spooler task in the device-task server: made once by "client" (or
// "server"), its number kept in splTask.xml beside the program, deleted by "client_u". A file that
// does not load, or lacks its TaskInfo element's taskid, makes and deletes nothing.
#pragma once

#include <cstdint>
#include <filesystem>

#include "plat/types.h"

class SpoolerTaskFile {
public:
    static constexpr ULONG kEventMask = 0x20000007;

    // splTask.xml beside the program.
    SpoolerTaskFile();
    explicit SpoolerTaskFile(std::filesystem::path file) : file_(std::move(file)) {}

    // Makes the task when the file holds 0 and stores its number; a number already there is kept.
    // A task whose number cannot be stored is deleted again. The read and the write are one step
    // under the lock file beside it ("splTask.xml.lock"); when it cannot be taken a stored number is
    // kept and no task is made (E_FAIL for 0).
    HRESULT Register();
    // Deletes the stored task and stores 0; the old number, or -1 when there was none. A task the
    // server still holds but would not delete keeps its number (-1).
    std::int32_t Unregister();
    // The spooler watch starting this program's class, through the task-edit helper.
    HRESULT CreateSpoolerTask(std::int32_t* taskId);
    // E_FAIL for 0 or without the server.
    HRESULT DeleteSpoolerTask(std::int32_t taskId);

private:
    std::int32_t taskId_ = -1;
    std::filesystem::path file_;
};
