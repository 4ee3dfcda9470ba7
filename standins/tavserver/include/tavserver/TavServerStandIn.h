// The device-task server in this process, for unit tests: the server's own task table in memory,
// reached without a bus; the caller is this process's user. Its task events are recorded.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/TavTaskManager.h"
#include "tavserver/TavTaskTable.h"

class TavServerStandIn : public plat::com::ComObject<ITavTaskManager> {
public:
    using Task = TavTask;

    TavServerStandIn();

    HRESULT CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                       const BYTE* action, ULONG* taskId) override;
    HRESULT DeleteTask(ULONG taskId) override;
    HRESULT GetTaskInfo(ULONG taskId, ITavTaskInfo** info) override;

    std::map<ULONG, Task> tasks() const;
    // Every deletion asked for, in order.
    std::vector<ULONG> deleted() const;
    // Every task event, in order.
    std::vector<TavTaskEvent> events() const;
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
    };
    std::shared_ptr<Record> record_;
    std::shared_ptr<TavTaskTable> table_;
};
