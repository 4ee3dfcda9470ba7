#include "cupswatch/CupsEventWatch.h"

#include <cups/cups.h>

#include <string_view>

namespace {

// The most jobs whose owner and format are remembered.
constexpr std::size_t kKnownJobs = 512;

// The subscription's lifetime in seconds: one left behind by a crash ends by itself, and a live one
// that ends is taken again as a lost one.
constexpr int kLeaseSeconds = 3600;

// A request of the local scheduler addressed to every queue, from this user.
ipp_t* serverRequest(ipp_op_t op)
{
    ipp_t* request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// A text attribute's first value, or empty.
std::string textOf(ipp_attribute_t* a)
{
    const char* value = ippGetString(a, 0, nullptr);
    return value ? value : "";
}

} // namespace

// Every queue's job events.
const std::vector<std::string>& CupsEventWatch::JobEvents()
{
    static const std::vector<std::string> events = {"job-created", "job-completed", "job-state-changed",
                                                    "job-config-changed", "job-progress"};
    return events;
}

// Queues added, modified and deleted.
const std::vector<std::string>& CupsEventWatch::PrinterEvents()
{
    static const std::vector<std::string> events = {"printer-added", "printer-modified", "printer-deleted"};
    return events;
}

// A watch of the events, not yet subscribed.
CupsEventWatch::CupsEventWatch(std::vector<std::string> events) : events_(std::move(events)) {}

// Cancels the subscription.
CupsEventWatch::~CupsEventWatch()
{
    Cancel();
}

// Subscribes to the events of every queue, pulled with Get-Notifications.
bool CupsEventWatch::Subscribe()
{
    Cancel();
    std::vector<const char*> names;
    for (const std::string& e : events_)
        names.push_back(e.c_str());
    ipp_t* request = serverRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddSeparator(request);
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", static_cast<int>(names.size()),
                  nullptr, names.data());
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", kLeaseSeconds);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        if (ipp_attribute_t* id = ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER))
            id_ = ippGetInteger(id, 0);
    ippDelete(response);
    nextSequence_ = 1;
    if (id_ <= 0)
        lastError_ = cupsLastError();
    return id_ > 0;
}

// One Get-Notifications for the events after the last one seen; each event group of the answer is
// one event.
CupsEventWatch::Check CupsEventWatch::Poll(std::vector<Event>* events)
{
    if (id_ <= 0)
        return Check::Lost;
    ipp_t* request = serverRequest(IPP_OP_GET_NOTIFICATIONS);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", id_);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", nextSequence_);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        lastError_ = response ? ippGetStatusCode(response) : cupsLastError();
        ippDelete(response);
        id_ = 0;
        return Check::Lost;
    }
    Check found = Check::None;
    Event event;
    // An event is taken once its group ends, when it is one not seen before.
    auto flush = [&] {
        if (event.sequence >= nextSequence_) {
            nextSequence_ = event.sequence + 1;
            found = Check::Changed;
            if (events) {
                if (event.job > 0)
                    FillJob(event);
                events->push_back(event);
            }
        }
        event = Event{};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name || ippGetGroupTag(a) != IPP_TAG_EVENT_NOTIFICATION) {
            flush();
            continue;
        }
        const std::string_view n = name;
        if (n == "notify-sequence-number") {
            if (event.sequence > 0)
                flush();
            event.sequence = ippGetInteger(a, 0);
        } else if (n == "notify-subscribed-event") {
            event.name = textOf(a);
        } else if (n == "printer-name") {
            event.printer = textOf(a);
        } else if (n == "notify-job-id") {
            event.job = ippGetInteger(a, 0);
        } else if (n == "notify-text") {
            event.text = textOf(a);
        } else if (n == "job-state" || n == "printer-state") {
            event.state = ippGetInteger(a, 0);
        }
    }
    flush();
    ippDelete(response);
    return found;
}

// Get-Job-Attributes once a job: its owner and document format, remembered once both are known.
void CupsEventWatch::FillJob(Event& event)
{
    if (const auto known = jobs_.find(event.job); known != jobs_.end()) {
        event.user = known->second.first;
        event.format = known->second.second;
        return;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     event.job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-originating-user-name", "document-format-supplied"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        event.user = textOf(ippFindAttribute(response, "job-originating-user-name", IPP_TAG_ZERO));
        event.format = textOf(ippFindAttribute(response, "document-format-supplied", IPP_TAG_ZERO));
    }
    ippDelete(response);
    if (event.user.empty() || event.format.empty())
        return;
    jobs_[event.job] = {event.user, event.format};
    jobOrder_.push_back(event.job);
    if (jobOrder_.size() > kKnownJobs) {
        jobs_.erase(jobOrder_.front());
        jobOrder_.pop_front();
    }
}

// Cancel-Subscription for the one held; nothing when none is.
void CupsEventWatch::Cancel()
{
    if (id_ <= 0)
        return;
    ipp_t* request = serverRequest(IPP_OP_CANCEL_SUBSCRIPTION);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id_);
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    id_ = 0;
}
