// The device-task server as far as the suite's calls go: tasks are kept in memory with their
// records, numbered from 1; deletions are recorded.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/TavTaskManager.h"

class TavServerStandIn : public ITavTaskManager {
public:
    struct Task {
        ULONG flags = 0;
        std::vector<BYTE> monitor;
        std::vector<BYTE> action;
    };

    HRESULT CreateTask(ULONG flags, ULONG monitorSize, const BYTE* monitor, ULONG actionSize,
                       const BYTE* action, ULONG* taskId) override;
    HRESULT DeleteTask(ULONG taskId) override;

    std::map<ULONG, Task> tasks() const;
    std::vector<ULONG> deleted() const;

    // Installs a stand-in as the server every CreateTavTaskManager reaches; removed when the guard ends.
    class Installed {
    public:
        Installed();
        ~Installed();
        TavServerStandIn& server() { return *server_; }

    private:
        std::shared_ptr<TavServerStandIn> server_;
    };

private:
    mutable std::mutex lock_;
    ULONG next_ = 1;
    std::map<ULONG, Task> tasks_;
    std::vector<ULONG> deleted_;
};
