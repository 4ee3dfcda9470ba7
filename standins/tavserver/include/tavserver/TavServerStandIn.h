// The device-task server in this process, for unit tests: the server's own task table in memory,
// reached without a bus; the caller is this process's user. Its task events and balloon calls are
// recorded; it answers ITavTaskServer and ITavTrayBalloon as the server does.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/TavTaskManager.h"
#include "common/TavTaskServer.h"
#include "common/TavTrayBalloon.h"
#include "tavserver/TavBalloonCall.h"
#include "tavserver/TavTaskTable.h"

class TavServerStandIn : public plat::com::ComObject<ITavTaskManager, ITavTaskServer, ITavTrayBalloon> {
public:
    using Task = TavTask;

    TavServerStandIn();

    HRESULT CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                       const BYTE* action, ULONG* taskId) override;
    HRESULT DeleteTask(ULONG taskId) override;
    HRESULT EnumTasks(ULONG filter, REFGUID product, ULONG capacity, ULONG* buffer, ULONG* count) override;
    HRESULT GetTaskInfo(ULONG taskId, ITavTaskInfo** info) override;

    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetTaskManager(ULONG reserved, REFIID riid, void** object) override;

    HRESULT PrepareBalloon(LONG iconId) override;
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT ShowBalloon(LONG iconId, ULONG timeoutMs, ULONG iconKind, ULONG reserved, const CLSID* clickClass,
                        const CLSID* closeClass, const wchar_t* text, const wchar_t* title) override;
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT HideBalloon(LONG iconId) override;

    std::map<ULONG, Task> tasks() const;
    // Every deletion asked for, in order.
    std::vector<ULONG> deleted() const;
    // Every task event, in order.
    std::vector<TavTaskEvent> events() const;
    // Every balloon call, in order.
    std::vector<TavBalloonCall> balloons() const;
    TavTaskTable& table() { return *table_; }

    // Installs a stand-in as the server every CreateTavTaskManager reaches; removed when the guard ends.
    class Installed {
    public:
        Installed();
        ~Installed();
        TavServerStandIn& server() { return *server_; }

    private:
        ComPtr<TavServerStandIn> server_;
    };

private:
    struct Record {
        std::mutex lock;
        std::vector<ULONG> deleted;
        std::vector<TavTaskEvent> events;
        std::vector<TavBalloonCall> balloons;
    };
    void recordBalloon(TavBalloonCall call);
    std::shared_ptr<Record> record_;
    std::shared_ptr<TavTaskTable> table_;
};
