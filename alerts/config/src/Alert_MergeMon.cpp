#include "Alert_MergeMon.h"

#include "CustomMon_Helper.h"
#include "common/TavTaskManager.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"

// The node's floor, then the task, then the file.
HRESULT Alert_MergeMon::startMon(ULONG count, const ULONG* taskIds)
{
    if (taskId_ != 0)
        return S_OK;
    const ULONG floor = node_ == "DeviceAlert" ? kDeviceAlertFloorMs : kOtherFloorMs;
    if (intervalMs_ <= floor)
        intervalMs_ = floor;
    ULONG id = 0;
    if (SUCCEEDED(createTask(&id, taskIds, count, intervalMs_)))
        taskId_ = id;
    return Serialize(false, true);
}

// DeleteTask, then the file.
HRESULT Alert_MergeMon::stopMon()
{
    if (taskId_ == 0)
        return S_OK;
    if (FAILED(deleteTask(taskId_)))
        return Serialize(false, true);
    taskId_ = 0;
    return Serialize(false, true);
}

// The node's mergemontask element.
HRESULT Alert_MergeMon::Serialize(bool load, bool save)
{
    if (load) {
        const AlertTimerFile::Entry e = file_.Load(node_, AlertTimerFile::kMergeTask);
        if (e.taskId)
            taskId_ = *e.taskId;
        if (e.intervalMs)
            intervalMs_ = *e.intervalMs;
    }
    if (save && !file_.Save(node_, AlertTimerFile::kMergeTask, taskId_, intervalMs_)) {
        plat::trace("Alert_MergeMon::Serialize: alerttimerinfo.xml not written");
        return E_FAIL;
    }
    return S_OK;
}

bool Alert_MergeMon::FillTavMergeMonitor(BYTE* buffer, ULONG* size, ULONG count, const ULONG* taskIds,
                                         ULONG intervalMs)
{
    return TavRecords::FillMergeMonitor(buffer, size, intervalMs, count, taskIds);
}

bool Alert_MergeMon::FillTavMergeAction(BYTE* buffer, ULONG* size)
{
    return TavRecords::FillMergeAction(buffer, size);
}

// The merge task over the list.
HRESULT Alert_MergeMon::createTask(ULONG* taskId, const ULONG* taskIds, ULONG count, ULONG intervalMs)
{
    ComPtr<ITavTaskManager> server;
    HRESULT hr = CreateTavTaskManager(server);
    if (FAILED(hr))
        return hr;
    hr = CustomMon_Helper::CreateWithRecords(
        server.get(), 0,
        [&](BYTE* b, ULONG* n) { return FillTavMergeMonitor(b, n, count, taskIds, intervalMs); },
        &FillTavMergeAction, taskId);
    if (FAILED(hr))
        plat::tracef("Alert_MergeMon::createTask: CreateTask Failed!, hr=%ld[0x%x]", static_cast<long>(hr),
                     static_cast<unsigned>(hr));
    return hr;
}

// As the custom task's deletion.
HRESULT Alert_MergeMon::deleteTask(ULONG taskId)
{
    return CustomMon_Helper().deleteTask(taskId);
}
