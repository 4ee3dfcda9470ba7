// The device-task server stand-in with the timer monitor it runs and an alert program in this
// process that notes every status it is told, for one test.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "CTimerMonitor.h"
#include "common/TavTaskNotifyCallback.h"
#include "plat/com_aggregate.h"
#include "tavrecords/TavRecords.h"
#include "tavserver/TavServerStandIn.h"
#include "tickwell/TickwellIds.h"

// The alert program: each OnStatusNotify as "task:status", " task" when a task object came.
class AlertProgram : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    // Events are not this library's to handle.
    HRESULT OnEventNotify(ULONG, ULONG, ITavTaskInfo*) override { return S_OK; }
    // Noted.
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override
    {
        calls().push_back(std::to_string(taskId) + ":" + std::to_string(status) + (task ? " task" : ""));
        return S_OK;
    }
    // What it was told, in order.
    static std::vector<std::string>& calls()
    {
        static std::vector<std::string> c;
        return c;
    }
};

// The stand-in with some deletions refused, as a server answers that cannot delete a task.
class RefusingServer : public plat::com::ComObject<ITavTaskManager> {
public:
    RefusingServer(TavServerStandIn& server, std::set<ULONG> refused)
        : server_(server), refused_(std::move(refused))
    {
    }
    // The stand-in's.
    HRESULT CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                       const BYTE* action, ULONG* taskId) override
    {
        return server_.CreateTask(flags, monitorSize, monitor, actionSize, action, taskId);
    }
    // E_FAIL for a refused task, else the stand-in's.
    HRESULT DeleteTask(ULONG taskId) override
    {
        return refused_.count(taskId) ? E_FAIL : server_.DeleteTask(taskId);
    }
    // The stand-in's.
    HRESULT EnumTasks(ULONG filter, REFGUID product, ULONG capacity, ULONG* buffer, ULONG* count) override
    {
        return server_.EnumTasks(filter, product, capacity, buffer, count);
    }
    // The stand-in's.
    HRESULT GetTaskInfo(ULONG taskId, ITavTaskInfo** info) override
    {
        return server_.GetTaskInfo(taskId, info);
    }

private:
    TavServerStandIn& server_;
    std::set<ULONG> refused_;
};

// The server every CreateTavTaskManager reaches, the timer monitor class and the alert program.
struct AlertServerFixture {
    // Installs them, with nothing told yet.
    AlertServerFixture()
    {
        AlertProgram::calls().clear();
        plat::com::registerClass(CLSID_TimerMonitor, &plat::com::createAggregatable<CTimerMonitor>);
    }
    // Removes the timer monitor class.
    ~AlertServerFixture() { plat::com::unregisterClass(CLSID_TimerMonitor); }
    // From now on the server refuses to delete these tasks.
    void refuseDeletion(std::set<ULONG> ids)
    {
        TavServerStandIn* stand = &server.server();
        SetTavTaskManagerFactory([stand, ids] {
            return ComPtr<ITavTaskManager>(plat::com::makeObject<RefusingServer>(*stand, ids).get());
        });
    }
    TavServerStandIn::Installed server;
    plat::com::ClassRegistrar<AlertProgram> program{CLSID_QVRAlert};
};
