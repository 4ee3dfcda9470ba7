// The print run (the documents between two marker jobs as one compound fax), the wait for the fax
// id the port monitor gives it, and the send run at the fax server.
#include "CFaxAgent.h"

#include "CupsJobs.h"
#include "PrinterPipes.h"
#include "QueueMonitor.h"
#include "Replies.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/FaxPipeMessage.h>

#include <plat/clock.h>
#include <plat/guid.h>
#include <plat/named.h>
#include <plat/terminate.h>
#include <plat/text.h>

#include <algorithm>
#include <cstring>

namespace faxagent {

namespace {

constexpr DWORD kRequestTimeoutMs = 120000;
// Short: a run on a queue without a fax port asks no longer than that.
constexpr DWORD kRunNoticeTimeoutMs = 750;
// A compound job of another run of this user is waited for this long at most.
constexpr DWORD kCompoundMutexWaitMs = 600000;
constexpr std::uint64_t kFaxIdRunningWaitMs = 5000;
constexpr std::uint64_t kFaxIdUnknownWaitMs = 1000;
constexpr int kFaxIdUnknownTries = 181;
constexpr std::uint64_t kSendPollMs = 2000;
// Failed progress questions in a row after which a send run ends (about two minutes).
constexpr int kSendSilentTries = 60;

constexpr std::uint32_t kJobRunning = 1;
constexpr std::uint32_t kJobCompleted = 2;
constexpr std::uint32_t kJobUnknown = 0;

constexpr std::size_t kSendBlockAt = 12;
constexpr std::uint32_t kSendBlockSize = 2408;
constexpr std::size_t kRecipientChars = 750;
constexpr std::size_t kCredentialsAt = kSendBlockAt + 2024;
constexpr std::size_t kCredentialsBytes = 383;
constexpr std::size_t kGroupAt = kSendBlockAt + 2407;

// Tells the port that this process printed the job as a compound's run (its header, then each
// document): the port follows the process, and a job it named is the compound's part even when it
// comes once the run ended. False when the port did not answer.
bool NameJobToPort(const std::wstring& printer, DWORD job)
{
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
    faxpipe::PutU32(request, 4, job);
    faxpipe::PutU32(request, 8, faxpipe::kAskedByItsRun);
    return SUCCEEDED(CallPrinterPortPipe(printer, request.data(), reply.data(), kRunNoticeTimeoutMs));
}

// Submits a document and follows the queue until it is done with it: true when the document's job
// completed. Jobs of the document still in the queue then are cut short. `followed`: the port
// follows the run, which names the document's job to it.
bool PrintDocument(const std::wstring& printer, const std::wstring& file, DWORD headerJob, bool followed,
                   const std::atomic<bool>& cancel, const std::atomic<bool>& terminating)
{
    QueueMonitor monitor(plat::toUtf8(printer));
    monitor.Skip(static_cast<int>(headerJob));
    if (!monitor.Subscribe())
        return false;
    const DWORD job = SubmitDocument(printer, file);
    if (job == 0)
        return false;
    if (followed)
        NameJobToPort(printer, job);
    const QueueMonitor::Result result = monitor.Run(cancel, terminating);
    for (int started : result.started)
        if (std::find(result.completed.begin(), result.completed.end(), started) == result.completed.end())
            CancelJob(printer, static_cast<DWORD>(started));
    return result.printed.count(static_cast<int>(job)) != 0;
}

// The fax server exchange of the send run: once more after 3000 ms when the pipe is missing.
HRESULT SendRequest(const std::wstring& printer, const std::string& request, std::string& reply)
{
    reply.assign(faxpipe::kRequestSize, '\0');
    HRESULT hr = CallPrinterFaxRelay(printer, request.data(), reply.data(), kRequestTimeoutMs);
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        plat::sleepMs(3000);
        hr = CallPrinterFaxRelay(printer, request.data(), reply.data(), kRequestTimeoutMs);
    }
    return hr;
}

std::string TaskRequest(std::uint32_t command, std::uint32_t task)
{
    std::string request(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, command);
    faxpipe::PutU32(request, 4, task);
    return request;
}

} // namespace

std::string BuildStartSendRequest(const StartSendFields& fields)
{
    std::string request(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    faxpipe::PutU32(request, 4, fields.faxId);
    faxpipe::PutU32(request, 8, fields.highQuality ? 1 : 0);
    faxpipe::PutU32(request, kSendBlockAt, kSendBlockSize);
    faxpipe::PutText16(request, kSendBlockAt + 4, 520, fields.portName);
    // Each number with its terminator, while it and the closing terminator fit in 750 characters.
    std::size_t used = 0;
    for (const std::wstring& number : fields.recipients) {
        if (used + number.size() + 1 + 1 > kRecipientChars)
            break;
        faxpipe::PutText16(request, kSendBlockAt + 524 + 2 * used, 2 * (number.size() + 1), number);
        used += number.size() + 1;
    }
    FaxCredentials record{};
    if (SUCCEEDED(CFaxCredentials::SetW(&record, fields.userName.c_str(), fields.password.c_str())))
        std::memcpy(request.data() + kCredentialsAt, &record, kCredentialsBytes);
    request[kGroupAt] = fields.group ? 1 : 0;
    return request;
}

HRESULT CFaxAgent::PrintDocuments()
{
    std::wstring printer;
    std::vector<std::wstring> documents;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        printer = printerName_;
        documents = documents_;
        endMarkerJob_ = 0;
    }
    if (documents.empty())
        return E_INVALIDARG;
    plat::NamedMutex mutex;
    const bool haveMutex = mutex.create(L"CALDER PC Fax") == ERROR_SUCCESS;
    if (haveMutex) {
        const plat::MutexWait wait = mutex.wait(kCompoundMutexWaitMs);
        if (wait == plat::MutexWait::timedOut)
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    // A tag of its own for each compound fax, so that two of one queue never pass for one.
    const std::string tag = "_" + plat::com::formatGuidA(plat::com::newGuid());
    const DWORD header = SpoolMarkerJob(printer, kHeaderMarker + tag);
    // The port follows this process as the compound's run: a run that ends before its end marker
    // (killed) is given up there, not left open for its user's next fax.
    const bool followed = header != 0 && NameJobToPort(printer, header);
    const LONG total = static_cast<LONG>(documents.size());
    // The program told to end (its session ends) cancels as its user would: the port's compound fax
    // is closed by the cancel marker, not left open for the user's next print.
    const std::atomic<bool>& terminating = plat::terminateRequested();
    bool anyFailed = false;
    bool cancelled = false;
    for (LONG i = 0; i < total; ++i) {
        if (printCancel_.load() || terminating.load()) {
            cancelled = true;
            break;
        }
        const bool printed =
            PrintDocument(printer, documents[i], header, followed, printCancel_, terminating);
        anyFailed = anyFailed || !printed;
        Fire(DISPID_PROGRESS,
             {plat::com::Variant(static_cast<LONG>(printed ? FN_DOCUMENT_PRINTED : FN_DOCUMENT_FAILED)),
              plat::com::Variant(i + 1), plat::com::Variant(total)});
    }
    cancelled = cancelled || printCancel_.load() || terminating.load();
    const DWORD endMarker = SpoolMarkerJob(printer, (cancelled ? kCancelMarker : kTrailerMarker) + tag);
    if (haveMutex)
        mutex.release();
    bool hideUi;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        endMarkerJob_ = endMarker;
        hideUi = hideUi_;
    }
    if (cancelled)
        return S_FE_CANCELED;
    if (endMarker == 0)
        return E_FAIL;
    if (!hideUi)
        SignalPostCompound(printer, endMarker);
    return anyFailed ? E_FE_INCOMPLETEPRINTING : S_OK;
}

HRESULT CFaxAgent::WaitForFaxId()
{
    std::string request(faxpipe::kRequestSize, '\0');
    std::wstring printer;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_JOB_INFO);
        faxpipe::PutU32(request, 4, endMarkerJob_);
        printer = printerName_;
    }
    int unknown = 0;
    for (;;) {
        std::string reply(faxpipe::kRequestSize, '\0');
        const HRESULT hr = CallPrinterPortPipe(printer, request.data(), reply.data(), kRequestTimeoutMs);
        const JobInfoReply info = SUCCEEDED(hr) ? ReadJobInfoReply(reply) : JobInfoReply{};
        const std::uint32_t state = info.state;
        if (state == kJobRunning) {
            plat::sleepMs(kFaxIdRunningWaitMs);
        } else if (state == kJobCompleted) {
            std::lock_guard<std::recursive_mutex> hold(lock_);
            faxId_ = info.faxId;
            return S_OK;
        } else if (state == kJobUnknown) {
            if (++unknown > kFaxIdUnknownTries)
                return E_FAIL;
            plat::sleepMs(kFaxIdUnknownWaitMs);
        } else {
            return E_FAIL;
        }
    }
}

HRESULT CFaxAgent::PrintAndWaitForFax()
{
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        faxId_ = 0;
    }
    HRESULT hr = PrintDocuments();
    if (hr == S_OK)
        hr = WaitForFaxId();
    const ULONG id = FaxId();
    // The object is ready for the fax before its sinks hear of it: one that adds recipients and
    // starts sending as it is told is not refused as busy.
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        flags_ &= ~kBusy;
        if (SUCCEEDED(hr) && id != 0)
            flags_ |= kFaxHeld;
    }
    Fire(DISPID_FAX_PRINTED,
         {plat::com::Variant(static_cast<LONG>(hr)), plat::com::Variant(static_cast<LONG>(id))});
    return hr;
}

HRESULT CFaxAgent::SendFaxWorker(CWorkerTask& worker)
{
    worker.SetProgress(0);
    StartSendFields fields;
    std::wstring printer;
    {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        fields = {faxId_, highQuality_, portName_, recipients_, userName_, password_, group_};
        printer = printerName_;
    }
    std::string reply;
    HRESULT hr = SendRequest(printer, BuildStartSendRequest(fields), reply);
    if (SUCCEEDED(hr)) {
        const std::uint32_t task = ReadSendTaskReply(reply);
        bool cancelSent = false;
        int silent = 0;
        for (;;) {
            if (worker.IsCancelled() && !cancelSent)
                cancelSent = SUCCEEDED(
                    SendRequest(printer, TaskRequest(faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND, task), reply));
            const HRESULT asked =
                SendRequest(printer, TaskRequest(faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS, task), reply);
            if (const SendProgressReply progress = ReadSendProgressReply(reply);
                SUCCEEDED(asked) && progress.finished) {
                hr = progress.result;
                break;
            }
            // A server that no longer answers ends the run with its last failure.
            silent = SUCCEEDED(asked) ? 0 : silent + 1;
            if (silent >= kSendSilentTries) {
                hr = asked;
                break;
            }
            plat::sleepMs(kSendPollMs);
        }
    }
    if (hr == S_OK)
        worker.SetProgress(1);
    std::lock_guard<std::recursive_mutex> hold(lock_);
    flags_ &= ~kBusy;
    return hr;
}

} // namespace faxagent
