// A pull subscription to the local scheduler's events (CUPS_SERVER names it): the events named at
// construction, of every queue, read with Get-Notifications without waiting; each event with its
// job or printer, its state, its text and, for a job, the job's owner and document format. A
// subscription left behind by a crash ends with its lease; one that ended under a live watch is
// reported lost.
//
//   CupsEventWatch watch(CupsEventWatch::PrinterEvents());
//   if (watch.Subscribe()) ...
//   std::vector<CupsEventWatch::Event> events;
//   if (watch.Poll(&events) == CupsEventWatch::Check::Changed) ...
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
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
        int state = 0;       // job-state of a job event, printer-state of a printer event
        // notify-text: the scheduler's words on the event; a job's progress event carries the
        // message its filters or backend gave then.
        std::string text;
        // A job event's job as the scheduler shows it to this user: its owner (empty when it is not
        // shown) and the format its document came in (empty until its document came).
        std::string user;
        std::string format;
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
    // Fills the owner and the document format of a job event.
    void FillJob(Event& event);

    std::vector<std::string> events_;
    int id_ = 0;
    int nextSequence_ = 1;
    int lastError_ = 0;
    // Jobs whose owner and format are known, the oldest forgotten first.
    std::map<int, std::pair<std::string, std::string>> jobs_;
    std::deque<int> jobOrder_;
};
