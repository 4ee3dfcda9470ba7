// What a fax job became, as the fax queue's tests read it: the scheduler's state of the job and its
// message, and the fax server's journal.
#pragma once

#include <faxcommon/FaxJournalEntry.h>
#include <faxcommon/HeldForUser.h>
#include <faxcommon/PipeClient.h>

#include <cups/cups.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace faxtest {

// The job's state at the scheduler now (pending while it does not list it).
inline ipp_jstate_t jobState(int job)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int j = 0; j < n; ++j)
        if (jobs[j].id == job)
            state = jobs[j].state;
    cupsFreeJobs(n, jobs);
    return state;
}

// Whether a message is the one of a job the fax port holds while it awaits the fax's outcome.
inline bool awaitedMessage(const std::string& message)
{
    const std::string_view note = faxutil::kAwaitedNoteUtf8;
    return message.size() >= note.size() &&
           message.compare(message.size() - note.size(), note.size(), note) == 0;
}

// The job's state at the scheduler and its message, asked at once (0 when it does not answer).
inline std::pair<int, std::string> jobStateAndMessage(int job)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    static const char* const wanted[] = {"job-state", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::pair<int, std::string> out{0, ""};
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        out.first = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
        out.second = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    ippDelete(response);
    return out;
}

// Whether the job is held by the fax port while it awaits the fax's outcome (its message says so).
inline bool heldAwaited(int job)
{
    const auto [state, message] = jobStateAndMessage(job);
    return state == IPP_JSTATE_HELD && awaitedMessage(message);
}

// The job's state at the scheduler, once it is no longer pending or processing, nor held while the
// port awaits its outcome (or after 60 s; `awaitedMs` more while the port awaits it).
inline ipp_jstate_t settledState(int job, int awaitedMs = 60000)
{
    for (int i = 0, awaited = 0; i < 600 && awaited < awaitedMs; ++i) {
        const auto [state, message] = jobStateAndMessage(job);
        if (state == IPP_JSTATE_HELD && awaitedMessage(message)) {
            --i;
            awaited += 100;
        } else if (state != 0 && state != IPP_JSTATE_PENDING && state != IPP_JSTATE_PROCESSING) {
            return static_cast<ipp_jstate_t>(state);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return IPP_JSTATE_PROCESSING;
}

// A text value of the job at the scheduler (empty when it has none).
inline std::string jobText(int job, const char* name, ipp_tag_t tag)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, name);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::string text;
    if (ipp_attribute_t* a = ippFindAttribute(response, name, tag))
        text = ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    ippDelete(response);
    return text;
}

// The message the scheduler keeps with the job (the backend's reason of a held job).
inline std::string jobMessage(int job)
{
    return jobText(job, "job-printer-state-message", IPP_TAG_TEXT);
}

// The jobs of the fax server's journal, as the server's pipe gives them to the caller.
inline std::vector<faxpipe::FaxJournalEntry> journal()
{
    std::string request(faxpipe::kRequestSize, '\0'), reply;
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    std::vector<faxpipe::FaxJournalEntry> out;
    if (FAILED(faxpipe::SendFaxRelayRequestLarge(nullptr, request.data(), &reply, 10000)) || reply.size() < 4)
        return out;
    for (std::size_t at = 4; at + sizeof(faxpipe::FaxJournalEntry) <= reply.size();
         at += sizeof(faxpipe::FaxJournalEntry)) {
        faxpipe::FaxJournalEntry e;
        std::memcpy(&e, reply.data() + at, sizeof e);
        out.push_back(e);
    }
    return out;
}

// An entry's recipient text.
inline std::u16string recipientOf(const faxpipe::FaxJournalEntry& e)
{
    std::u16string r(e.Recipient, std::size(e.Recipient));
    return r.substr(0, r.find(u'\0'));
}

} // namespace faxtest
