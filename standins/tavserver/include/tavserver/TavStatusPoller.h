// Reads the 8 status bytes of status tasks' devices over SNMP. Each read runs on a thread of its
// own, so a silent device holds up neither the caller nor the other devices: one read per task at
// a time (a poll while one runs is passed over), one get of the task's object with a short time-out,
// the first 8 bytes of its octet string handed on (missing ones zero). A failed read is told to
// the silence function when there is one. Every read is joined before the poller goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "tavserver/TavTaskTable.h"

class TavStatusPoller {
public:
    // Called on the read's thread.
    using ReadFunction = std::function<void(ULONG taskId, const TavTaskTable::StatusBytes& bytes)>;
    using SilenceFunction = std::function<void(ULONG taskId)>;

    explicit TavStatusPoller(ReadFunction onRead, int timeoutSeconds = 1, int retries = 1,
                             SilenceFunction onSilence = nullptr);
    ~TavStatusPoller();
    TavStatusPoller(const TavStatusPoller&) = delete;
    TavStatusPoller& operator=(const TavStatusPoller&) = delete;

    // Starts a read of the task's device unless one runs; never waits for it.
    void Poll(ULONG taskId, const TavStatusTarget& target);
    // Whether a read of the task's device runs.
    bool Reading(ULONG taskId) const;
    // Waits at most `ms` until no read runs; false when one still does.
    bool WaitIdle(std::uint64_t ms);

    // One get of the target's object.
    static std::optional<TavTaskTable::StatusBytes> Read(const TavStatusTarget& target, int timeoutSeconds,
                                                         int retries);

private:
    struct Reader {
        std::thread thread;
        bool done = false;
    };
    void reapEnded();

    ReadFunction onRead_;
    SilenceFunction onSilence_;
    const int timeoutSeconds_;
    const int retries_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<ULONG, Reader> readers_;
};
