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

// Added, modified, deleted.
std::uint32_t TavSpoolerWatch::FlagOf(const std::string& event)
{
    if (event == "printer-added")
        return 0x1;
    if (event == "printer-modified")
        return 0x2;
    if (event == "printer-deleted")
        return 0x4;
    return 0;
}

// One poll an interval (real time: the scheduler's events do not wait for a test's clock).
void TavSpoolerWatch::run()
{
    CupsEventWatch watch(CupsEventWatch::PrinterEvents());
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
