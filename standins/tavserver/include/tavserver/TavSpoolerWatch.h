// Watches the local scheduler's printers and jobs for the spooler tasks, on a thread of its own:
// while the table runs a spooler task it holds a subscription to the printer and job events
// (CupsEventWatch) and hands each poll's changes on as change flags with the queue's name (printer
// added 0x1, modified 0x2, deleted 0x4; job added 0x100, set 0x200, ended 0x400, written 0x800);
// with no spooler task running it holds none. A lost subscription is taken again at the next poll.
// The thread is joined before the watch goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tavserver/TavTaskTable.h"

class TavSpoolerWatch {
public:
    // Asked on the watch's thread before each poll.
    using WantedFunction = std::function<bool()>;
    // Called on the watch's thread with one poll's changes.
    using ChangeFunction = std::function<void(const std::vector<TavSpoolerChange>& changes)>;

    TavSpoolerWatch(WantedFunction wanted, ChangeFunction onChange, std::uint32_t intervalMs = 200);
    ~TavSpoolerWatch();
    TavSpoolerWatch(const TavSpoolerWatch&) = delete;
    TavSpoolerWatch& operator=(const TavSpoolerWatch&) = delete;

    // Whether a subscription is held now.
    bool Watching() const { return watching_.load(); }
    // The change flag of a scheduler event; 0 for one that is none.
    static std::uint32_t FlagOf(const std::string& event);

private:
    void run();

    WantedFunction wanted_;
    ChangeFunction onChange_;
    const std::uint32_t intervalMs_;
    std::atomic<bool> watching_{false};
    std::mutex lock_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};
