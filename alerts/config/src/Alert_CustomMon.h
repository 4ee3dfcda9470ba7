// A timer node ("DeviceAlert" or "EmailAlert") of the alert system: its custom timer task (at
// least 60000 ms, kept across passes while the server knows it) and its merge task over it
// (replaced at every start), both recorded in alerttimerinfo.xml. One object per node and use.
#pragma once

#include <string>

#include "Alert_MergeMon.h"
#include "CustomMon_Helper.h"

class Alert_CustomMon {
public:
    static constexpr ULONG kMinIntervalMs = 60000;

    // On the current user's alerttimerinfo.xml, or on another one.
    Alert_CustomMon() : Alert_CustomMon(AlertTimerFile(AlertTimerFile::DefaultFile())) {}
    explicit Alert_CustomMon(AlertTimerFile file) : file_(file), m_mergeTimer(file) {}

    // Loads both entries of the node; with start, starts the timers.
    HRESULT openTimers(const std::string& node, bool start);
    // With stop, deletes the merge task and then the custom task; saves both entries.
    HRESULT closeTimers(bool stop);
    // The custom task, then a new merge task over it.
    HRESULT startTimers();
    // Hands out the recorded custom task, or creates one; the save's result.
    HRESULT startMon(ULONG* taskId);
    // Deletes the custom task; the number is forgotten only once the server no longer has it.
    HRESULT stopMon();
    HRESULT Serialize(bool load, bool save);

    ULONG TaskId() const { return m_ulTaskid; }
    ULONG IntervalMs() const { return m_ulPollingIntervel; }
    const Alert_MergeMon& MergeTimer() const { return m_mergeTimer; }

private:
    AlertTimerFile file_;
    CustomMon_Helper m_cust_mon_helper;
    ULONG m_ulTaskid = 0;
    ULONG m_ulPollingIntervel = kMinIntervalMs;
    std::string m_xmlNodeNm;
    Alert_MergeMon m_mergeTimer;
};
