#include "tavserver/TavSpoolerWatch.h"

#include <chrono>

#include "cupswatch/CupsEventWatch.h"
#include "plat/text.h"

// The thread starts at once; it subscribes only when a spooler task runs.
TavSpoolerWatch::TavSpoolerWatch(WantedFunction wanted, ChangeFunction onChange, std::uint32_t intervalMs)
    : wanted_(std::move(wanted)), onChange_(std::move(onChange)), intervalMs_(intervalMs)
{
    thread_ = std::thread([this] { run(); });
}

// Stops and joins the thread; its subscription is cancelled on it.
TavSpoolerWatch::~TavSpoolerWatch()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

// A printer added, modified, deleted; a job added, set, deleted (its end), written.
std::uint32_t TavSpoolerWatch::FlagOf(const std::string& event)
{
    static const std::pair<const char*, std::uint32_t> flags[] = {
        {"printer-added", 0x1},      {"printer-modified", 0x2},   {"printer-deleted", 0x4},
        {"job-created", 0x100},      {"job-state-changed", 0x200}, {"job-config-changed", 0x200},
        {"job-completed", 0x400},    {"job-progress", 0x800}};
    for (const auto& [name, flag] : flags)
        if (event == name)
            return flag;
    return 0;
}

// The printer events, then the job events.
static std::vector<std::string> watchedEvents()
{
    std::vector<std::string> events = CupsEventWatch::PrinterEvents();
    for (const std::string& e : CupsEventWatch::JobEvents())
        events.push_back(e);
    return events;
}

// One poll an interval (real time: the scheduler's events do not wait for a test's clock).
void TavSpoolerWatch::run()
{
    CupsEventWatch watch(watchedEvents());
    std::unique_lock<std::mutex> l(lock_);
    while (!stopping_) {
        l.unlock();
        if (!wanted_()) {
            watch.Cancel();
        } else if (watch.Subscribed() || watch.Subscribe()) {
            std::vector<CupsEventWatch::Event> events;
            watch.Poll(&events);
            std::vector<TavSpoolerChange> changes;
            for (const CupsEventWatch::Event& e : events)
                if (const std::uint32_t flag = FlagOf(e.name))
                    changes.push_back({flag, plat::fromUtf8(e.printer)});
            if (!changes.empty())
                onChange_(changes);
        }
        watching_ = watch.Subscribed();
        l.lock();
        stop_.wait_for(l, std::chrono::milliseconds(intervalMs_), [this] { return stopping_; });
    }
    l.unlock();
    watch.Cancel();
    watching_ = false;
}
