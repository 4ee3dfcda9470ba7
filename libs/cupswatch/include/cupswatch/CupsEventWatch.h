// A pull subscription to the local scheduler's events (CUPS_SERVER names it): the events named at
// construction, of every queue, read with Get-Notifications without waiting. A subscription left
// behind by a crash ends with its lease; one that ended under a live watch is reported lost.
//
//   CupsEventWatch watch(CupsEventWatch::PrinterEvents());
//   if (watch.Subscribe()) ...
//   std::vector<CupsEventWatch::Event> events;
//   if (watch.Poll(&events) == CupsEventWatch::Check::Changed) ...
#pragma once

#include <string>
#include <vector>

class CupsEventWatch {
public:
    // What a poll found.
    enum class Check { None, Changed, Lost };
    // One event the scheduler recorded.
    struct Event {
        int sequence = 0;
        std::string name;    // notify-subscribed-event: "printer-added", "job-created", ...
        std::string printer; // printer-name, when the event names a queue
        int job = 0;         // notify-job-id of a job event
    };

    // The job events of every queue: created, completed, state, options and progress changed.
    static const std::vector<std::string>& JobEvents();
    // A queue added, modified (its device, driver or settings) or deleted.
    static const std::vector<std::string>& PrinterEvents();

    explicit CupsEventWatch(std::vector<std::string> events);
    // Cancels the subscription.
    ~CupsEventWatch();
    CupsEventWatch(const CupsEventWatch&) = delete;
    CupsEventWatch& operator=(const CupsEventWatch&) = delete;

    // Subscribes (a held subscription is cancelled first); false when the scheduler refuses.
    bool Subscribe();
    // Whether a subscription is held.
    bool Subscribed() const { return id_ > 0; }
    // Asks, without waiting, for the events after the last one seen, appended to `events` when
    // given. Lost (the subscription is dropped) when the scheduler cannot be asked or no longer
    // knows it.
    Check Poll(std::vector<Event>* events = nullptr);
    // Cancels the subscription at the scheduler.
    void Cancel();
    // The scheduler's answer to the last failed request.
    int LastError() const { return lastError_; }

private:
    std::vector<std::string> events_;
    int id_ = 0;
    int nextSequence_ = 1;
    int lastError_ = 0;
};
