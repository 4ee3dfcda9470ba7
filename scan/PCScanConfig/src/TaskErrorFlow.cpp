#include "TaskErrorFlow.h"

#include "LogSys.h"
#include "ProgramStarter.h"
#include "SNMPWrapper.h"

namespace PCScanConfig {

namespace {

// The companion's command carrying an instance id, which must be a number.
void startWithInstance(const TaskErrorFlow& flow, const std::function<void(const std::wstring&)>& start,
                       const std::wstring& command, const std::wstring& id)
{
    if (IsDigits(id))
        start(command + id);
    else
        LogSys(L"Instance id is not a number - " + std::wstring(flow.side) + L" task left as it is");
}

} // namespace

void HandleTaskError(const TaskErrorFlow& flow, const std::wstring& device, unsigned int taskId,
                     const std::wstring& oid, const std::function<std::wstring()>& reregister,
                     const std::function<void(const std::wstring&)>& start)
{
    const std::wstring side = flow.side;
    const std::wstring task = std::to_wstring(taskId);
    LogSys(flow.enter);
    LogSys(L"Current Task id = " + task);
    TavTaskMap tasks;
    std::wstring stored;
    unsigned long number = 0;
    if (!flow.loadTasks(tasks) || !ScanToPCMonitor::GetTavTaskId(device, tasks, stored) ||
        !ParseTaskNumber(stored, number) || number != taskId) {
        LogSys(L"[" + side + L"] This task id doesn't exist.");
        return;
    }
    LogSys(flow.present);
    SNMPWrapper snmp;
    snmp.Initialize(device);
    if (oid.find(flow.taskOid) != std::wstring::npos) {
        LogSys(L"Enter - " + side + L" OID detected");
        LogSys(side + L" OID = " + oid);
        const std::wstring old = oid.substr(oid.rfind(L'.') + 1);
        LogSys(side + L" instance id = " + old + L",Task id = " + task);
        if (snmp.GetStatusFromDevice()) {
            LogSys(L"Device is online - reregistering " + side);
            const std::wstring id = reregister();
            LogSys(L"New " + side + L" instance id = " + id);
            if (!id.empty() && id != old) {
                LogSys(side + L" Instance id changed modifying " + side + L" task");
                startWithInstance(flow, start, flow.modifyTask + task + L":", id);
            }
        } else {
            LogSys(flow.offline);
            start(flow.toStatus + task);
        }
    } else if (oid.find(SNMPWrapper::kStatusOid) != std::wstring::npos) {
        LogSys(flow.statusDetected);
        if (flow.traceDeviceName)
            LogSys(L"Device name = " + device + L",Task id = " + task);
        const std::wstring id = reregister();
        if (!id.empty()) {
            LogSys(L"New " + side + L" instance id = " + id + L",Task id = " + task);
            startWithInstance(flow, start, flow.fromStatus + task + L":", id);
        }
    }
    LogSys(flow.exit);
}

} // namespace PCScanConfig
