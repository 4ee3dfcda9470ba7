// What both configuration objects do when the device-task server reports a failing scan-to-PC or
// fax-to-PC task: an answering device is registered again and its task follows the new instance
// id; a silent one has its task turned into a status watch; a status watch whose device answers
// again becomes the device's task once more. The spooler companion makes the edits.
#pragma once

#include "ScanToPCMonitor.h"

#include <functional>
#include <string>

namespace PCScanConfig {

// The side's task data, object and texts.
struct TaskErrorFlow {
    bool (*loadTasks)(TavTaskMap&);
    const wchar_t* taskOid; // the object the device's task polls, its instance id last
    const wchar_t* side;    // "Scan2PC", "Fax2PC"
    const wchar_t* enter;
    const wchar_t* exit;
    const wchar_t* present;
    const wchar_t* offline;
    const wchar_t* statusDetected;
    bool traceDeviceName; // the status case names the device
    const wchar_t* modifyTask;
    const wchar_t* toStatus;
    const wchar_t* fromStatus;
};

// Runs the flow for the device's task; `reregister` registers the device again and gives the new
// instance id (empty when none came); `start` starts the companion with a command.
void HandleTaskError(const TaskErrorFlow& flow, const std::wstring& device, unsigned int taskId,
                     const std::wstring& oid, const std::function<std::wstring()>& reregister,
                     const std::function<void(const std::wstring&)>& start);

} // namespace PCScanConfig
