// The two operations on a device's status task (creation, and a change of its event mask) on the
// server's task manager of one synchronisation pass, which it holds but does not own; with the
// deletion that tells the alert program first, and the SNMP community the records carry.
#pragma once

#include <string>

#include "AlertDeviceEntry.h"
#include "CustomMon_Helper.h"
#include "common/TavTaskManager.h"
#include "tavrecords/TavTaskLookup.h"

class TavStatusTaskMgr {
public:
    explicit TavStatusTaskMgr(ITavTaskManager* server) : spTavTaskManager_(server) {}

    // A USB print or SNMP agent task with the mask, waking the alert program; its number, 0 on a
    // failure. ulFlags 0x80 when `report`.
    ULONG CreateTask(const AlertDeviceEntry& device, std::uint8_t mask, bool report);
    // A spooler task of the device's printer queue watching the changes of `mask`, waking the alert
    // program; its number, 0 on a failure. The port is left to the alert program to find.
    ULONG CreateSpoolerTask(const AlertDeviceEntry& device, std::uint32_t mask);
    // Stop, SetMonitor with bits 1 and 2 of the mask, Start, Save; false when the task or its
    // record cannot be read.
    bool ModifyTask(ULONG taskId, std::uint8_t mask);

private:
    ULONG create(const CustomMon_Helper::RecordWriter& monitor, ULONG flags, const char* what);

    ITavTaskManager* spTavTaskManager_;
};

// Tells the alert program the task is going (0xFF0005 with its task object) when the server
// still has it, then deletes it: DeleteTask's result.
HRESULT NotifyAndDeleteTask(ITavTaskManager* server, ULONG taskId);
// Tells the alert program that no alert is wanted (task 0, 0xFF0006); a failure is ignored.
void NotifyAlertProgramQuit();
// The SNMP read community under the OEM's registry key of the current user; empty when missing.
std::wstring GetSnmpCommunityName();
