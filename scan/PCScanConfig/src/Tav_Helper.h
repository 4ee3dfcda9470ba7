// The device-task server's task edits of the scan-to-PC and fax-to-PC watches: one process-wide
// helper holding the server's task manager. Every edit stops the task, rewrites its SNMP agent
// monitor record, starts and saves it.
#pragma once

#include <string>

#include "common/TavTaskManager.h"

class Tav_Helper {
public:
    // The helper, created on the first call (it creates the server's task manager).
    static Tav_Helper* Instance();
    // Destroys the helper; the next Instance creates a new one.
    static void ReleaseInstance();

    HRESULT ModifyPollingIntervalInScanToPCTask(ULONG taskId, int intervalMs);
    HRESULT ModifyTavTaskFromStatusToScan(ULONG taskId, const std::wstring& instanceId);
    HRESULT ModifyTavTaskFromStatusToFax(ULONG taskId, const std::wstring& instanceId);
    HRESULT ModifyTavTaskFromScanFaxToStatus(ULONG taskId);
    HRESULT ModifyInstanceIdInScanToPCTask(ULONG taskId, const std::wstring& instanceId);
    HRESULT ModifyInstanceIdInFaxToPCTask(ULONG taskId, const std::wstring& instanceId);
    // E_FAIL for task 0 or without a task manager, else the server's result.
    HRESULT DeleteTask(ULONG taskId);
    // A spooler watch of the event mask that starts the spooler companion.
    HRESULT CallTaskServerWithParameter(ULONG eventMask, ULONG* taskId);
    // A status watch of the device (980-byte SNMP agent record, the OEM community or "public");
    // E_INVALIDARG for an address or community too long for its field.
    HRESULT CreateStatusTask(const std::wstring& address, ULONG* taskId);
    // The SNMP community of status watches from the user's registry key the OEM names; empty
    // when it is not set.
    static std::wstring LoadOemSnmpSettings();

    // The SNMP agent monitor record's form the edits take, and its fields.
    static constexpr ULONG kEditedMonitorSize = 1236;
    static constexpr ULONG kSnmpAgentMonitor = 0x30000;

private:
    Tav_Helper();
    enum class Purpose { Interval, Scan, Fax, Status, ScanInstance, FaxInstance };
    // The common frame of the six edits.
    HRESULT Edit(const char* name, ULONG taskId, Purpose purpose, const std::wstring& instanceId,
                 int intervalMs);

    ComPtr<ITavTaskManager> manager_;
};
