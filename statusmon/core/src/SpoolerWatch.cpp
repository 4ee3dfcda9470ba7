#include "statusmon/SpoolerWatch.h"

#include <cups/cups.h>

#include <string_view>

namespace {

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

} // namespace

// Cancels the subscription.
SpoolerWatch::~SpoolerWatch()
{
    Cancel();
}

// Subscribes to job events of every queue, pulled with Get-Notifications.
bool SpoolerWatch::Subscribe()
{
    Cancel();
    ipp_t* request = serverRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddSeparator(request);
    static const char* const events[] = {"job-created", "job-completed", "job-state-changed",
                                         "job-config-changed", "job-progress"};
    ippAddStrings(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", 5, nullptr, events);
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", kLeaseSeconds);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        if (ipp_attribute_t* id = ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER))
            m_id = ippGetInteger(id, 0);
    ippDelete(response);
    m_nextSequence = 1;
    if (m_id <= 0)
        m_lastError = cupsLastError();
    return m_id > 0;
}

// One Get-Notifications for the events after the last one seen.
SpoolerWatch::Check SpoolerWatch::Poll()
{
    if (m_id <= 0)
        return Check::Lost;
    ipp_t* request = serverRequest(IPP_OP_GET_NOTIFICATIONS);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", m_id);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", m_nextSequence);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        m_lastError = response ? ippGetStatusCode(response) : cupsLastError();
        ippDelete(response);
        m_id = 0;
        return Check::Lost;
    }
    Check found = Check::None;
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (name && ippGetGroupTag(a) == IPP_TAG_EVENT_NOTIFICATION &&
            std::string_view(name) == "notify-sequence-number" && ippGetInteger(a, 0) >= m_nextSequence) {
            m_nextSequence = ippGetInteger(a, 0) + 1;
            found = Check::Changed;
        }
    }
    ippDelete(response);
    return found;
}

// Cancel-Subscription for the one held; nothing when none is.
void SpoolerWatch::Cancel()
{
    if (m_id <= 0)
        return;
    ipp_t* request = serverRequest(IPP_OP_CANCEL_SUBSCRIPTION);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", m_id);
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"));
    m_id = 0;
}
