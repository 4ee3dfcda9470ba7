#include "Alert_CustomMon.h"

#include "TavStatusTaskMgr.h"
#include "common/TavTaskManager.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"

// Both entries, then the start when asked.
HRESULT Alert_CustomMon::openTimers(const std::string& node, bool start)
{
    m_xmlNodeNm = node;
    m_mergeTimer.SetNodeName(node);
    Serialize(true, false);
    m_mergeTimer.Serialize(true, false);
    if (start)
        startTimers();
    return S_OK;
}

// The stop when asked, then both entries saved.
HRESULT Alert_CustomMon::closeTimers(bool stop)
{
    if (stop) {
        m_mergeTimer.stopMon();
        stopMon();
    }
    Serialize(false, true);
    m_mergeTimer.Serialize(false, true);
    return S_OK;
}

// The custom task kept or made, the old merge task deleted and a new one made over it.
HRESULT Alert_CustomMon::startTimers()
{
    ULONG taskId = 0;
    startMon(&taskId);
    m_mergeTimer.stopMon();
    m_mergeTimer.startMon(1, &m_ulTaskid);
    return S_OK;
}

// A recorded task the server still has is kept; else a new one at the raised interval.
HRESULT Alert_CustomMon::startMon(ULONG* taskId)
{
    if (m_ulTaskid != 0) {
        ComPtr<ITavTaskManager> server;
        if (FAILED(CreateTavTaskManager(server)) || !TavTaskForgotten(server.get(), m_ulTaskid)) {
            *taskId = m_ulTaskid;
            return S_OK;
        }
        m_ulTaskid = 0;
    }
    if (m_ulPollingIntervel <= kMinIntervalMs)
        m_ulPollingIntervel = kMinIntervalMs;
    std::uint32_t type = 0;
    if (m_xmlNodeNm == "DeviceAlert")
        type = TAV_MONITOR_TYPE_CUSTOM_DEVICEALERT;
    else if (m_xmlNodeNm == "EmailAlert")
        type = TAV_MONITOR_TYPE_CUSTOM_EMAILALERT;
    else {
        plat::tracef("Alert_CustomMon::startMon: unknown node %s", m_xmlNodeNm.c_str());
        return E_FAIL;
    }
    if (FAILED(m_cust_mon_helper.createTask(type, &m_ulTaskid, m_ulPollingIntervel, true)))
        m_ulTaskid = 0;
    *taskId = m_ulTaskid;
    const HRESULT hr = Serialize(false, true);
    plat::tracef("Alert_CustomMon::startMon: Serialize(false,true), hr=%ld[0x%x]", static_cast<long>(hr),
                 static_cast<unsigned>(hr));
    return hr;
}

// DeleteTask; a failed deletion keeps the number, so a later stop tries again.
HRESULT Alert_CustomMon::stopMon()
{
    if (m_ulTaskid == 0)
        return S_OK;
    if (SUCCEEDED(m_cust_mon_helper.deleteTask(m_ulTaskid)))
        m_ulTaskid = 0;
    const HRESULT hr = Serialize(false, true);
    plat::tracef("Alert_CustomMon::stopMon: Serialize(false,true), hr=%ld[0x%x]", static_cast<long>(hr),
                 static_cast<unsigned>(hr));
    return hr;
}

// The node's custommontask element.
HRESULT Alert_CustomMon::Serialize(bool load, bool save)
{
    if (load) {
        const AlertTimerFile::Entry e = file_.Load(m_xmlNodeNm, AlertTimerFile::kCustomTask);
        if (e.taskId)
            m_ulTaskid = *e.taskId;
        if (e.intervalMs)
            m_ulPollingIntervel = *e.intervalMs;
    }
    if (save && !file_.Save(m_xmlNodeNm, AlertTimerFile::kCustomTask, m_ulTaskid, m_ulPollingIntervel)) {
        plat::trace("Alert_CustomMon::Serialize: alerttimerinfo.xml not written");
        return E_FAIL;
    }
    return S_OK;
}
