#include "QueueMonitor.h"

#include <plat/clock.h>

#include <cups/cups.h>

#include <algorithm>

namespace faxagent {

namespace {

bool Has(const std::vector<int>& jobs, int job)
{
    return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
}

bool IsDone(int state)
{
    return state == IPP_JSTATE_COMPLETED || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED ||
           state == IPP_JSTATE_STOPPED;
}

} // namespace

QueueMonitor::QueueMonitor(std::string printer, std::string user)
    : printer_(std::move(printer)), user_(user.empty() ? std::string(cupsUser()) : std::move(user)),
      watch_(CupsEventWatch::JobEvents())
{
}

bool QueueMonitor::Subscribe()
{
    lastSequence_ = 0;
    return watch_.Subscribe();
}

void QueueMonitor::Count(int job, int state, bool created, Result& result, std::uint64_t now)
{
    if (job <= 0 || skip_.count(job))
        return;
    if (IsDone(state)) {
        // A job seen done that was never seen added is not the document's.
        if (!Has(result.started, job))
            return;
        if (state == IPP_JSTATE_COMPLETED)
            result.printed.insert(job);
        if (!Has(result.completed, job)) {
            result.completed.push_back(job);
            result.lastDoneMs = now;
        }
    } else if ((created || state == IPP_JSTATE_PROCESSING) && !Has(result.started, job)) {
        result.started.push_back(job);
        result.lastStartMs = now;
    }
}

void QueueMonitor::Take(const CupsEventWatch::Event& event, Result& result, std::uint64_t now)
{
    if (event.job <= 0 || event.printer != printer_ || event.user != user_)
        return;
    Count(event.job, event.state, event.name == "job-created", result, now);
}

void QueueMonitor::Refresh(Result& result, std::uint64_t now)
{
    // Events were lost: the queue's jobs of this user as they stand now.
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer_.c_str(), 1, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i) {
        if (jobs[i].user && user_ != jobs[i].user)
            continue;
        const int state = jobs[i].state;
        Count(jobs[i].id, state, state == IPP_JSTATE_PENDING || state == IPP_JSTATE_HELD, result, now);
    }
    cupsFreeJobs(n, jobs);
}

QueueMonitor::Result QueueMonitor::Run(const std::atomic<bool>& cancel, const std::atomic<bool>& end)
{
    Result result;
    result.subscribed = watch_.Subscribed();
    result.startMs = result.lastStartMs = result.lastDoneMs = plat::tickMs();
    bool refresh = false;
    while (result.subscribed && !cancel.load() && !end.load()) {
        std::vector<CupsEventWatch::Event> events;
        const CupsEventWatch::Check check = watch_.Poll(&events);
        const std::uint64_t now = plat::tickMs();
        if (check == CupsEventWatch::Check::Lost) {
            refresh = watch_.Subscribe() || refresh;
            lastSequence_ = 0;
        }
        for (const CupsEventWatch::Event& event : events) {
            if (lastSequence_ > 0 && event.sequence > lastSequence_ + 1)
                refresh = true;
            lastSequence_ = std::max(lastSequence_, event.sequence);
            Take(event, result, now);
        }
        if (refresh) {
            refresh = false;
            Refresh(result, now);
        }
        if (result.started.empty() ? now - result.startMs > kNoJobMs
            : result.completed.size() == result.started.size() ? now - result.lastDoneMs > kDrainedMs
                                                                : now - result.lastStartMs > kStuckMs)
            break;
        plat::sleepMs(kPollMs);
    }
    watch_.Cancel();
    result.endMs = plat::tickMs();
    return result;
}

} // namespace faxagent
