// A timer node's merge task: it lists the node's custom timer task and carries the node's
// interval (at least 60000 ms for "DeviceAlert", 1800000 ms for any other node), and is kept in
// the node's mergemontask element of alerttimerinfo.xml.
#pragma once

#include <string>

#include "AlertTimerFile.h"

class Alert_MergeMon {
public:
    static constexpr ULONG kInitialIntervalMs = 60000;
    static constexpr ULONG kDeviceAlertFloorMs = 60000;
    static constexpr ULONG kOtherFloorMs = 1800000;

    explicit Alert_MergeMon(AlertTimerFile file) : file_(std::move(file)) {}
    void SetNodeName(const std::string& node) { node_ = node; }

    // Creates the task over the listed numbers when none is recorded; the save's result.
    HRESULT startMon(ULONG count, const ULONG* taskIds);
    // Deletes the recorded task; the number is forgotten only once the server no longer has it.
    HRESULT stopMon();
    HRESULT Serialize(bool load, bool save);
    static bool FillTavMergeMonitor(BYTE* buffer, ULONG* size, ULONG count, const ULONG* taskIds,
                                    ULONG intervalMs);
    static bool FillTavMergeAction(BYTE* buffer, ULONG* size);
    // Both records, then CreateTask with flags 0.
    HRESULT createTask(ULONG* taskId, const ULONG* taskIds, ULONG count, ULONG intervalMs);
    // E_FAIL for 0, the creation failure without a server, else DeleteTask's result.
    HRESULT deleteTask(ULONG taskId);

    ULONG TaskId() const { return taskId_; }
    ULONG IntervalMs() const { return intervalMs_; }

private:
    AlertTimerFile file_;
    std::string node_;
    ULONG taskId_ = 0;
    ULONG intervalMs_ = kInitialIntervalMs;
};
