// The fax printer's per-user agent.
#include "FaxWatchAgent.h"

#include "faxdriverui/LaunchFaxWatch.h"

#include <statusmon/Spooler.h>

#include <plat/text.h>

namespace {

constexpr std::size_t kDecidedJobs = 1024;
constexpr char kRawFormat[] = "application/vnd.cups-raw";
constexpr wchar_t kFaxDriver[] = L"CALDER PC Fax";

} // namespace

FaxWatchAgent::FaxWatchAgent(std::filesystem::path faxWatch, std::string user)
    : faxWatch_(std::move(faxWatch)), user_(std::move(user)), jobs_(CupsEventWatch::JobEvents()),
      printers_(CupsEventWatch::PrinterEvents())
{
}

bool FaxWatchAgent::Start()
{
    return jobs_.Subscribe() && printers_.Subscribe();
}

// Whether the queue's driver is the fax printer's, remembered until the queue changes.
bool FaxWatchAgent::IsFaxQueue(const std::string& printer)
{
    if (const auto known = faxQueues_.find(printer); known != faxQueues_.end())
        return known->second;
    Spooler::Printer info;
    const bool fax = Spooler::GetPrinter(plat::fromUtf8(printer), info) &&
                     plat::toLowerAscii(info.driverName) == plat::toLowerAscii(std::wstring(kFaxDriver));
    faxQueues_[printer] = fax;
    return fax;
}

void FaxWatchAgent::Decide(int job, bool launch)
{
    decided_.insert(job);
    decidedOrder_.push_back(job);
    if (decidedOrder_.size() > kDecidedJobs) {
        decided_.erase(decidedOrder_.front());
        launched_.erase(decidedOrder_.front());
        decidedOrder_.pop_front();
    }
    if (launch)
        launched_.insert(job);
}

bool FaxWatchAgent::Poll()
{
    std::vector<CupsEventWatch::Event> events;
    if (printers_.Poll(&events) == CupsEventWatch::Check::Lost && !printers_.Subscribe())
        return false;
    for (const CupsEventWatch::Event& e : events)
        faxQueues_.erase(e.printer);
    events.clear();
    if (jobs_.Poll(&events) == CupsEventWatch::Check::Lost) {
        faxQueues_.clear();
        return jobs_.Subscribe();
    }
    for (const CupsEventWatch::Event& e : events) {
        if (e.job <= 0 || decided_.count(e.job))
            continue;
        // Another user's job shows no owner to this one; a job's format comes with its document.
        if (!e.user.empty() && e.user != user_) {
            Decide(e.job, false);
            continue;
        }
        if (e.user.empty() || e.format.empty())
            continue;
        if (e.format == kRawFormat || !IsFaxQueue(e.printer)) {
            Decide(e.job, false);
            continue;
        }
        Decide(e.job, true);
        faxdrv::LaunchFaxWatch(faxWatch_, static_cast<std::uint32_t>(e.job), plat::fromUtf8(e.printer));
    }
    return true;
}
