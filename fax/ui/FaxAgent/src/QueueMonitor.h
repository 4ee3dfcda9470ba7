// Watches the fax queue while one document is printed: the jobs of this user that appear in it
// (the compound fax's markers aside) belong to the document, and the queue is done with the
// document once they have left it, or when none came, or when one stays too long.
//
//   QueueMonitor monitor("fax");
//   monitor.Subscribe();          // before the document is submitted
//   ... submit ...
//   QueueMonitor::Result r = monitor.Run(cancel);
#pragma once

#include <cupswatch/CupsEventWatch.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace faxagent {

class QueueMonitor {
public:
    // How long the run waits for a first job, after the last job left, and after the last job came.
    static constexpr std::uint64_t kNoJobMs = 150000;
    static constexpr std::uint64_t kDrainedMs = 5000;
    static constexpr std::uint64_t kStuckMs = 300000;
    static constexpr std::uint64_t kPollMs = 50;

    struct Result {
        bool subscribed = false;
        // The jobs seen added, in order, and those of them seen done.
        std::vector<int> started;
        std::vector<int> completed;
        // The jobs whose last state seen was completed.
        std::set<int> printed;
        // On plat's clock: the run's start, the last job added, the last job done, the run's end.
        std::uint64_t startMs = 0, lastStartMs = 0, lastDoneMs = 0, endMs = 0;
    };

    // Counts the jobs of `user`, of the scheduler's user of this process when empty.
    explicit QueueMonitor(std::string printer, std::string user = {});
    // Jobs that never count (the markers).
    void Skip(int job) { skip_.insert(job); }
    // Subscribes to the scheduler's job events; false when it refuses.
    bool Subscribe();
    // Follows the queue until one of the end conditions holds or `cancel` or `end` is set.
    Result Run(const std::atomic<bool>& cancel, const std::atomic<bool>& end);
    Result Run(const std::atomic<bool>& cancel) { return Run(cancel, cancel); }

private:
    void Take(const CupsEventWatch::Event& event, Result& result, std::uint64_t now);
    void Refresh(Result& result, std::uint64_t now);
    void Count(int job, int state, bool created, Result& result, std::uint64_t now);

    std::string printer_;
    std::string user_;
    std::set<int> skip_;
    CupsEventWatch watch_;
    int lastSequence_ = 0;
};

} // namespace faxagent
