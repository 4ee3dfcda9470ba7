// The fax printer's per-user agent.
#include "FaxWatchAgent.h"

#include <faxcommon/HeldForUser.h>
#include <faxcommon/PrinterInfo.h>
#include <statusmon/Spooler.h>

#include <plat/secret.h>
#include <plat/text.h>

#include <cups/cups.h>

#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kDecidedJobs = 1024;
constexpr char kRawFormat[] = "application/vnd.cups-raw";
constexpr wchar_t kFaxDriver[] = L"CALDER PC Fax";

} // namespace

FaxWatchAgent::FaxWatchAgent(std::filesystem::path driver, std::string user)
    : driverPath_(std::move(driver)), user_(std::move(user)), jobs_(CupsEventWatch::JobEvents()),
      printers_(CupsEventWatch::PrinterEvents())
{
}

bool FaxWatchAgent::Start()
{
    if (!documentEvent_) {
        if (driverPath_.empty() || !driver_.load(driverPath_)) {
            error_ = driverPath_.empty() ? std::string("no driver library") : driver_.error();
            return false;
        }
        documentEvent_ = driver_.function<faxdrv::PFN_DrvDocumentEvent>("DrvDocumentEvent");
        if (!documentEvent_) {
            error_ = driver_.error();
            return false;
        }
    }
    if (!jobs_.Subscribe() || !printers_.Subscribe())
        return false;
    ReleaseHeldForUser();
    return true;
}

namespace {

// Whether a job's message ends with the fax port's note that it holds the job for its user.
bool EndsWithHeldForUserNote(std::string_view message)
{
    const std::string_view note = faxutil::kHeldForUserNoteUtf8;
    return message.size() >= note.size() && message.substr(message.size() - note.size()) == note;
}

} // namespace

bool FaxWatchAgent::HeldForUser(int job)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     job);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, user_.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "job-printer-state-message");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT);
    const std::string message = a && ippGetString(a, 0, nullptr) ? ippGetString(a, 0, nullptr) : "";
    ippDelete(response);
    return EndsWithHeldForUserNote(message);
}

void FaxWatchAgent::ReleaseHeldForUser()
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 1, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < n; ++i) {
        if (jobs[i].state != IPP_JSTATE_HELD || !jobs[i].dest || !IsFaxQueue(jobs[i].dest) ||
            !HeldForUser(jobs[i].id))
            continue;
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/jobs/%d", jobs[i].id);
        ipp_t* request = ippNewRequest(IPP_OP_RELEASE_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     user_.c_str());
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs"));
    }
    cupsFreeJobs(n, jobs);
}

// One job's document on a device context of its own, as a printing program's GDI calls the driver.
void FaxWatchAgent::PlayJob(const std::string& printer, int job)
{
    faxutil::HPRINTER handle = nullptr;
    const std::wstring name = plat::fromUtf8(printer);
    if (FAILED(faxutil::OpenPrinterHandle(name, faxutil::PRINTER_ACCESS_USE, &handle)))
        return;
    faxutil::JOB_INFO_2W* info = nullptr;
    if (FAILED(faxutil::GetJobInfoLevel2(&info, handle, static_cast<DWORD>(job))) || !info) {
        faxutil::ClosePrinterHandle(handle);
        return;
    }
    const std::wstring document = info->pDocument ? info->pDocument : L"";
    // The job's device mode: its options over the user's own device mode of the queue.
    faxdrv::FaxDevMode devMode;
    faxdrv::InitDevMode(devMode);
    if (info->pDevMode)
        faxdrv::MergeDevMode(static_cast<const faxdrv::DEVMODEW*>(info->pDevMode), &devMode.dm);
    faxutil::FreePrinterInfo(info);

    int context = 0; // its address names the device context
    void* hdc = &context;
    faxdrv::DOCEVENT_CREATEDCPRE create{faxdrv::kDefaultFaxDriver, name.c_str(), &devMode.dm, FALSE};
    faxdrv::DEVMODEW* contextMode = nullptr;
    if (documentEvent_(handle, hdc, faxdrv::DOCUMENTEVENT_CREATEDCPRE, sizeof create, &create,
                       sizeof contextMode, &contextMode) == faxdrv::DOCUMENTEVENT_SUCCESS &&
        documentEvent_(handle, hdc, faxdrv::DOCUMENTEVENT_CREATEDCPOST, sizeof contextMode, &contextMode, 0,
                       nullptr) == faxdrv::DOCUMENTEVENT_SUCCESS) {
        const faxdrv::DOCINFOW docInfo{sizeof(faxdrv::DOCINFOW), document.c_str(), nullptr, nullptr, 0};
        const faxdrv::DOCINFOW* docInfoPtr = &docInfo;
        documentEvent_(handle, hdc, faxdrv::DOCUMENTEVENT_STARTDOCPRE, sizeof docInfoPtr, &docInfoPtr, 0, nullptr);
        DWORD id = static_cast<DWORD>(job);
        documentEvent_(handle, hdc, faxdrv::DOCUMENTEVENT_STARTDOCPOST, sizeof id, &id, 0, nullptr);
        documentEvent_(handle, hdc, faxdrv::DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
    }
    plat::wipeSecret(devMode.fax.credentials, sizeof devMode.fax.credentials);
    faxutil::ClosePrinterHandle(handle);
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
        heldAgain_.erase(decidedOrder_.front());
        heldForUser_.erase(decidedOrder_.front());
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
        // A launched job held since (its fax held for its user) is shown again once released.
        if (launched_.count(e.job)) {
            if (e.state == IPP_JSTATE_HELD) {
                if (heldForUser_.erase(e.job))
                    heldAgain_.insert(e.job);
            } else if ((e.state == IPP_JSTATE_PENDING || e.state == IPP_JSTATE_PROCESSING) &&
                       heldAgain_.erase(e.job)) {
                PlayJob(e.printer, e.job);
            } else if (e.state > IPP_JSTATE_PROCESSING) {
                heldForUser_.erase(e.job);
            }
            NoteHeldForUser(e);
            continue;
        }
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
        PlayJob(e.printer, e.job);
        NoteHeldForUser(e);
    }
    return true;
}

// The port's message as the job runs says it holds the job for its user: the job's next hold is
// that one, whatever the job's message reads by the time the agent sees the hold.
void FaxWatchAgent::NoteHeldForUser(const CupsEventWatch::Event& e)
{
    if (e.state == IPP_JSTATE_PROCESSING && EndsWithHeldForUserNote(e.text))
        heldForUser_.insert(e.job);
}
