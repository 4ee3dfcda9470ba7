// The receiver's callback: each call is written to the log as one line with the task's monitor
// record and event data as read through the task object.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/TavTaskNotifyCallback.h"

class TavNotifyLog : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    explicit TavNotifyLog(const std::filesystem::path& file) : out_(file, std::ios::app) {}
    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override;
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override;
    bool ok() const { return static_cast<bool>(out_); }
    // Each call is logged and answered as by a run that ends (a later run must take it).
    void SetEnding() { ending_ = true; }

private:
    void write(const char* method, ULONG taskId, ULONG value, ITavTaskInfo* task);

    std::mutex lock_;
    std::ofstream out_;
    std::atomic<bool> ending_{false};
};
