// The per-user agent of the fax printer: it follows the scheduler's job events and, for each new
// job of this user on a fax queue (a queue whose driver is "CALDER PC Fax") that did not come raw,
// starts the fax monitor once, as the driver starts it when a fax document begins.
#pragma once

#include <cupswatch/CupsEventWatch.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>

class FaxWatchAgent {
public:
    FaxWatchAgent(std::filesystem::path faxWatch, std::string user);

    // Subscribes to the job and printer events; false when the scheduler refuses.
    bool Start();
    // Takes the events that came and starts the fax monitor for each new fax job; a lost
    // subscription is taken again. False when the scheduler cannot be reached.
    bool Poll();
    // The jobs the fax monitor was started for.
    const std::set<int>& Launched() const { return launched_; }

private:
    bool IsFaxQueue(const std::string& printer);
    void Decide(int job, bool launch);

    std::filesystem::path faxWatch_;
    std::string user_;
    CupsEventWatch jobs_;
    CupsEventWatch printers_;
    std::map<std::string, bool> faxQueues_; // by queue name, until the queue changes
    std::set<int> decided_;
    std::deque<int> decidedOrder_;
    std::set<int> launched_;
};
