// The per-user agent of the fax printer: it follows the scheduler's job events and, for each new
// job of this user on a fax queue (a queue whose driver is "CALDER PC Fax") that did not come raw,
// plays the printing process's part once through the driver library: a device context made with
// the job's device mode, its document started under the job's name and job id, the context
// deleted. The driver starts the fax monitor from those events; a raw job never passes the driver.
// A fax job the fax port held for its user (its monitor never came, or ended before the user chose)
// is released when the agent starts, and played again when it is released later in the session.
#pragma once

#include <cupswatch/CupsEventWatch.h>

#include <faxdriverui/FaxDriverUI.h>

#include <plat/library.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>

class FaxWatchAgent {
public:
    // The driver library to load and the user whose jobs are followed.
    FaxWatchAgent(std::filesystem::path driver, std::string user);

    // Loads the driver and subscribes to the job and printer events, then releases this user's fax
    // jobs held for them; false when the driver does not load (error() tells why) or the scheduler
    // refuses.
    bool Start();
    const std::string& error() const { return error_; }
    // Takes the events that came and starts the fax monitor for each new fax job; a lost
    // subscription is taken again. False when the scheduler cannot be reached.
    bool Poll();
    // The jobs played through the driver.
    const std::set<int>& Launched() const { return launched_; }

private:
    bool IsFaxQueue(const std::string& printer);
    void Decide(int job, bool launch);
    void PlayJob(const std::string& printer, int job);
    // Whether the fax port held the job for its user (the end of its message says so).
    bool HeldForUser(int job);
    // Remembers a running job whose event's message is the fax port's note that it holds the job
    // for its user.
    void NoteHeldForUser(const CupsEventWatch::Event& e);
    // Releases this user's fax jobs that the fax port held for them.
    void ReleaseHeldForUser();

    std::filesystem::path driverPath_;
    plat::SharedLibrary driver_;
    faxdrv::PFN_DrvDocumentEvent documentEvent_ = nullptr;
    std::string error_;
    std::string user_;
    CupsEventWatch jobs_;
    CupsEventWatch printers_;
    std::map<std::string, bool> faxQueues_; // by queue name, until the queue changes
    std::set<int> decided_;
    std::deque<int> decidedOrder_;
    std::set<int> launched_;
    // Launched jobs whose run the fax port ended with its note that it holds them for their user,
    // until their hold is seen.
    std::set<int> heldForUser_;
    // Launched jobs that were held since: played again once released.
    std::set<int> heldAgain_;
};
