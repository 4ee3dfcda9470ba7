// A re-read of the detail groups' status items off the window's thread: a page's ask starts it and
// a later ask takes its end, so no page call waits on the device. Each run's worker joins the one
// before it; Join waits for the last, before what the runs read goes away.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace QVR::DetailInfo {

class StatusRefresh {
public:
    StatusRefresh() = default;
    // Waits for a run that still reads.
    ~StatusRefresh();
    StatusRefresh(const StatusRefresh&) = delete;
    StatusRefresh& operator=(const StatusRefresh&) = delete;

    // "true" once a run ended that wrote the status items, "false" once one ended that did not (each
    // told once); otherwise "", a run of `read` starting on a worker when none reads.
    std::wstring Ask(std::function<bool()> read);
    // Whether a run reads now.
    bool Running();
    // Waits for the last run, as what it reads goes away.
    void Join();

private:
    std::mutex lock_; // the state against the worker's end
    std::thread worker_;
    bool running_ = false;
    std::optional<bool> ended_;
};

} // namespace QVR::DetailInfo
