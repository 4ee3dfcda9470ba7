// Send and resend tasks on the worker: the fax package selects the device, takes the account, the
// fax and its recipients and sends; the wait for its end is bounded and ends early for a cancel or
// the stop. Device jobs of a send go into the track list and the task's job list.
#include "CFaxRelayModule.h"
#include "FaxRelayBlocks.h"
#include "FaxRelayPackage.h"

#include <faxcommon/AddressLookup.h>

#include <plat/clock.h>
#include <plat/com_connection.h>
#include <plat/text.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <ctime>

namespace faxrelay {
namespace {

// The recipients of a send block in its request.
constexpr std::size_t kSendRecipientsAt = 536;

// The current local time as a record time.
RecordTime localRecordTime()
{
    const std::time_t seconds = static_cast<std::time_t>(plat::currentClock()->wallMs() / 1000);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return {static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
            static_cast<std::uint16_t>(tm.tm_mday),        static_cast<std::uint16_t>(tm.tm_hour),
            static_cast<std::uint16_t>(tm.tm_min),         static_cast<std::uint16_t>(tm.tm_sec)};
}

// The recipient texts at the start of a send block: each ended by a zero character, the list by an
// empty text (a text without its terminator at the block's end is not taken).
std::vector<std::wstring> recipientTexts(const std::array<char, 1500>& block)
{
    std::vector<std::wstring> out;
    std::u16string current;
    for (std::size_t i = 0; i + 1 < block.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(block[i]) |
                                                 (static_cast<unsigned char>(block[i + 1]) << 8));
        if (c != 0) {
            current.push_back(c);
            continue;
        }
        if (current.empty())
            break;
        out.push_back(plat::fromUtf16(current));
        current.clear();
    }
    return out;
}

// A new track-list entry for a job handed to the device at `now` (the track list's time).
TrackEntry newTrackEntry(std::uint32_t jobId, const std::wstring& mfp, const std::wstring& community,
                         std::int64_t now)
{
    TrackEntry e;
    e.JobID = jobId;
    e.MFP = mfp.substr(0, 259);
    e.Community = community.substr(0, 259);
    e.Status = 23;
    e.TimeDownload = msToSystemTime(now);
    e.TimeNextQuery = msToSystemTime(now + 20000);
    return e;
}

// The device a job was sent to, as a track-list entry names it; empty when the record names none.
std::wstring deviceOfJob(const JobRecord& job)
{
    if (job.head.Flags & JOB_DEVICE_USB)
        return L"USB";
    const bool v6 = (job.head.Flags & JOB_DEVICE_IPV6) != 0;
    if (!v6 && !(job.head.Flags & JOB_DEVICE_IPV4))
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(v6 ? AF_INET6 : AF_INET, job.DeviceAddress, text, sizeof text))
        return {};
    return plat::fromUtf8(text);
}

// Sets the last change and lets the package go at the end of a task, whatever its path.
struct TaskEnd {
    CFaxRelayModule& module;
    ~TaskEnd() { module.SetLastChange(); }
};

} // namespace

HRESULT CFaxRelayModule::SendTask(const FaxRelayTask& task)
{
    TaskEnd end{*this};
    RequestPackage package;
    HRESULT hr = package.open(true);
    if (FAILED(hr) || task.FaxID == 0)
        return hr;

    std::uint32_t address = 0;
    std::wstring device = task.DeviceName;
    if (!device.empty() && SUCCEEDED(ResolveDeviceAddress(device, address))) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        device = plat::fromUtf8(text);
    }
    hr = package->SelectDevice(BSTR(device));
    if (FAILED(hr))
        return hr;

    if (!task.UserName.empty()) {
        BSTR name(task.UserName), password(task.Password);
        if (auto p4 = package.as<IFaxPackage4>())
            p4->SetCredentials2(name, password, task.GroupAccount ? 1 : 0);
        else if (auto p3 = package.as<IFaxPackage3>())
            p3->SetCredentials(name, password);
    }

    hr = package->SelectFax(task.FaxID);
    if (FAILED(hr))
        return hr;
    // Jobs of the fax's earlier sends are not this send's.
    std::vector<std::uint32_t> earlier, ids, states;
    std::vector<std::wstring> recipients;
    CollectJobIds(package.get(), task.FaxID, earlier, recipients, states);
    hr = SetCommunity(package.get(), task.Community);
    if (SUCCEEDED(hr)) {
        const std::vector<std::wstring> recipients = recipientTexts(task.SendBlock);
        if (recipients.empty())
            hr = E_FE_INVALID_FAX_NUMBER;
        // A recipient the package refuses ends the task: nobody is sent a fax meant for a list it
        // did not take whole.
        for (const std::wstring& r : recipients)
            if (FAILED(hr = package->AddRecipient(BSTR(r), BSTR(r))))
                break;
        if (SUCCEEDED(hr))
            hr = StartSendingAndWait(package.get(), task.HighQuality, task.TaskID);
    }
    package->SelectFax(0);
    const bool stopped = CutByStop(hr, task.TaskID);

    // Every job the send made is listed, whatever its end, so its owner learns each outcome; those
    // the device took are followed to their end there.
    CollectJobIds(package.get(), task.FaxID, ids, recipients, states);
    ReplaceWaitingJobs(package.get(), earlier, ids, recipients);
    std::vector<std::uint32_t> made;
    std::vector<std::wstring> madeFor;
    std::vector<TrackEntry> entries;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (std::find(earlier.begin(), earlier.end(), ids[i]) != earlier.end())
            continue;
        made.push_back(ids[i]);
        madeFor.push_back(recipients[i]);
        if ((states[i] & 0xFF) == JS_SENDING && !(states[i] & JS_NOT_COMPLETED))
            entries.push_back(newTrackEntry(ids[i], task.DeviceName, task.Community, TrackNowMs()));
        else if (stopped && states[i] == JS_CANCELED)
            FailCutJob(package.get(), ids[i]);
    }
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        AddTrackEntries(entries);
    }
    SetTaskJobList(task.TaskID, made, madeFor);
    return stopped ? kCutByStop : hr;
}

bool CFaxRelayModule::CutByStop(HRESULT hr, std::uint32_t taskId)
{
    return hr == S_FALSE && stopWorker_ && !GetTaskCopy(taskId).CancelRequested;
}

void CFaxRelayModule::FailCutJob(IFaxPackage* package, std::uint32_t jobId)
{
    // The device dropped what it got of the job; the journal tells it failed, and its sender may
    // send it again, which takes its place.
    if (FAILED(package->LockJobStorage(jobId, 5000)))
        return;
    JobRecord job;
    if (SUCCEEDED(ReadJobRecord(package, jobId, job)) && job.JobState == JS_CANCELED) {
        job.JobState = JS_FAILED;
        job.head.Flags |= JOB_CUT_BY_END;
        WriteJobRecord(package, jobId, job);
    }
    package->UnlockJobStorage(jobId);
}

void CFaxRelayModule::ReplaceWaitingJobs(IFaxPackage* package, const std::vector<std::uint32_t>& earlier,
                                         const std::vector<std::uint32_t>& ids,
                                         const std::vector<std::wstring>& recipients)
{
    // The send's own jobs of each recipient.
    std::vector<std::wstring> sentTo;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (std::find(earlier.begin(), earlier.end(), ids[i]) == earlier.end())
            sentTo.push_back(recipients[i]);
    if (sentTo.empty() || FAILED(package->LockJobStorage(0, kPortPipeTimeoutMs)))
        return;
    // One journal entry a fax and recipient: a job held for its user, or cut off by a server's end,
    // goes once a send of its fax to its recipient made its own.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        JobRecord job;
        if (std::find(earlier.begin(), earlier.end(), ids[i]) == earlier.end() ||
            FAILED(ReadJobRecord(package, ids[i], job)))
            continue;
        // A fax held before its numbers were given waits for any send of it.
        const bool sent = std::find(sentTo.begin(), sentTo.end(), recipients[i]) != sentTo.end() ||
                          (job.JobState == JS_READY && recipients[i].empty());
        if (sent && (job.JobState == JS_READY || (job.JobState == JS_FAILED && (job.head.Flags & JOB_CUT_BY_END)))) {
            const HRESULT hr = package->DeleteJobRecord(ids[i]);
            Trace("%s(): job %u of fax %u gave way to the fax's send. hr=%.8Xh\n",
                  "CFaxRelayModule::ReplaceWaitingJobs", static_cast<unsigned>(ids[i]),
                  static_cast<unsigned>(job.RefFaxID), static_cast<unsigned>(hr));
        }
    }
    package->UnlockJobStorage(0);
}

HRESULT CFaxRelayModule::HoldForUser(const faxpipe::PipeCaller& caller, std::string& request)
{
    const std::uint32_t faxId = faxpipe::GetU32(request, 4);
    HRESULT hr = CheckFaxOwner(caller, faxId, 0);
    if (FAILED(hr))
        return hr;
    std::array<char, 1500> block{};
    std::memcpy(block.data(), request.data() + kSendRecipientsAt, block.size());
    std::vector<std::wstring> recipients = recipientTexts(block);
    if (recipients.size() > kMaxSendJobs)
        return E_FE_INVALID_FAX_NUMBER;
    // Held before its numbers were given: one job without a recipient.
    if (recipients.empty())
        recipients.emplace_back();
    RequestPackage package;
    if (FAILED(hr = package.open(false)))
        return hr;
    // A fax no longer stored (its user deleted it) is not held.
    FaxRecord fax;
    if (FAILED(hr = ReadFaxRecord(package.get(), faxId, fax)))
        return hr;
    // Held again: the jobs it holds already stay.
    std::vector<std::uint32_t> ids, states;
    std::vector<std::wstring> held;
    CollectJobIds(package.get(), faxId, ids, held, states);
    std::uint32_t made = 0;
    if (FAILED(hr = package->LockJobStorage(0, kPortPipeTimeoutMs)))
        return hr;
    const RecordTime now = localRecordTime();
    for (const std::wstring& recipient : recipients) {
        bool holds = false;
        for (std::size_t i = 0; i < ids.size(); ++i)
            holds = holds || (states[i] == JS_READY && held[i] == recipient);
        ULONG id = 0;
        if (holds || FAILED(hr = package->CreateEmptyJobRecord(&id)))
            continue;
        JobRecord job;
        if (SUCCEEDED(hr = ReadJobRecord(package.get(), id, job))) {
            job.JobState = JS_READY;
            job.RefFaxID = faxId;
            job.TotalPages = static_cast<std::int32_t>(
                std::min<std::uint32_t>(faxpipe::GetU32(request, faxpipe::kHoldPagesAt), 0x7FFFFFFF));
            SetRecordText(job.szRecipient, 512, recipient);
            job.TimePCStart = now;
            std::memset(job.DeviceAddress, 0xFF, sizeof job.DeviceAddress);
            hr = WriteJobRecord(package.get(), id, job);
        }
        if (FAILED(hr))
            package->DeleteJobRecord(id);
        else
            ++made;
    }
    package->UnlockJobStorage(0);
    SetLastChange();
    faxpipe::PutU32(request, 4, made);
    return hr;
}

HRESULT CFaxRelayModule::AddCancelledFax(const faxpipe::PipeCaller& caller, std::string& request)
{
    // The record names its owner as the port's request does: no one else may name one.
    if (!IsPrivileged(caller))
        return E_ACCESSDENIED;
    std::array<char, 1500> block{};
    std::memcpy(block.data(), request.data() + faxpipe::kCancelledRecipientsAt, block.size());
    std::vector<std::wstring> recipients = recipientTexts(block);
    recipients.resize(std::clamp<std::size_t>(recipients.size(), 1, kMaxSendJobs));
    const std::wstring reason = BlockText(request, faxpipe::kCancelledReasonAt, 40);
    const std::int32_t pages = static_cast<std::int32_t>(
        std::min<std::uint32_t>(faxpipe::GetU32(request, faxpipe::kCancelledPagesAt), 0x7FFFFFFF));
    RequestPackage package;
    HRESULT hr = package.open(false);
    ULONG faxId = 0;
    if (FAILED(hr) || FAILED(hr = package->CreateEmptyFaxRecord(&faxId)))
        return hr;
    hr = FillFaxRecord(package.get(), faxId, BlockText(request, 540, 260), BlockText(request, 1060, 260),
                       BlockText(request, 2100, 260), FAX_NOT_STORED);
    std::uint32_t first = 0;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = package->LockJobStorage(0, kPortPipeTimeoutMs))) {
        const RecordTime now = localRecordTime();
        for (const std::wstring& recipient : recipients) {
            ULONG id = 0;
            if (FAILED(hr = package->CreateEmptyJobRecord(&id)))
                break;
            JobRecord job;
            if (SUCCEEDED(hr = ReadJobRecord(package.get(), id, job))) {
                job.JobState = JS_CANCELED;
                job.RefFaxID = faxId;
                job.TotalPages = pages;
                SetRecordText(job.szRecipient, 512, recipient);
                SetRecordText(job.szDeviceModel, 40, reason);
                job.TimePCStart = now;
                std::memset(job.DeviceAddress, 0xFF, sizeof job.DeviceAddress);
                hr = WriteJobRecord(package.get(), id, job);
            }
            if (FAILED(hr)) {
                package->DeleteJobRecord(id);
                break;
            }
            first = first ? first : id;
        }
        package->UnlockJobStorage(0);
    }
    // A record only in part is none: its fax goes with the jobs made of it.
    if (FAILED(hr)) {
        if (SUCCEEDED(package->LockFaxStorage(0, 3000))) {
            package->DeleteFaxRecord(faxId);
            package->UnlockFaxStorage(0);
        }
        return hr;
    }
    SetLastChange();
    faxpipe::PutU32(request, 4, first);
    return S_OK;
}

HRESULT CFaxRelayModule::EndInterruptedSends()
{
    const std::vector<TrackEntry> saved = SavedTrackList();
    const auto tracked = [&](std::uint32_t id) {
        return std::any_of(saved.begin(), saved.end(), [id](const TrackEntry& e) { return e.JobID == id; });
    };
    RequestPackage package;
    HRESULT hr = OpenForWalk(package);
    if (FAILED(hr))
        return hr;
    std::vector<TrackEntry> follow;
    ULONG id = 0;
    const HRESULT first = package->GetFirstJobID(&id);
    for (HRESULT walk = first; walk == S_OK; walk = package->GetNextJobID(id, &id)) {
        if (FAILED(package->LockJobStorage(id, 5000)))
            continue;
        JobRecord job;
        if (SUCCEEDED(ReadJobRecord(package.get(), id, job)) && job.JobState == JS_SENDING && !tracked(id)) {
            if (job.head.Flags & JOB_TAKEN_BY_DEVICE) {
                // The device holds the whole job; the run that sent it ended before it was followed.
                const std::wstring device = deviceOfJob(job);
                if (!device.empty())
                    follow.push_back(newTrackEntry(id, device, L"", TrackNowMs()));
            } else if (SUCCEEDED(package->LockFaxStorage(job.RefFaxID, 0))) {
                // No live send holds the fax: its process ended before the device had the job
                // whole, and a device drops a job it did not get whole.
                job.JobState = JS_FAILED;
                job.head.Flags |= JOB_CUT_BY_END;
                const HRESULT written = WriteJobRecord(package.get(), id, job);
                package->UnlockFaxStorage(job.RefFaxID);
                Trace("%s(): job %u of fax %u was left sending by a run that ended; marked failed. "
                      "hr=%.8Xh\n",
                      "CFaxRelayModule::EndInterruptedSends", static_cast<unsigned>(id),
                      static_cast<unsigned>(job.RefFaxID), static_cast<unsigned>(written));
            }
        }
        package->UnlockJobStorage(id);
    }
    package->UnlockJobStorage(0);
    AddTrackEntries(follow);
    return first;
}

HRESULT CFaxRelayModule::ResendTask(const FaxRelayTask& task)
{
    TaskEnd end{*this};
    RequestPackage package;
    HRESULT hr = package.open(true);
    if (FAILED(hr) || task.JobID == 0)
        return hr;
    // A fax that was never stored has nothing to send.
    JobRecord job;
    FaxRecord fax;
    if (FAILED(hr = ReadJobRecord(package.get(), task.JobID, job)) ||
        FAILED(hr = ReadFaxRecord(package.get(), job.RefFaxID, fax)))
        return hr;
    if (fax.head.Flags & FAX_NOT_STORED)
        return E_FE_RECORD_NOT_FOUND;
    hr = package->SelectDevice(BSTR(task.DeviceName));
    if (FAILED(hr))
        return hr;
    if (!task.UserName.empty() && !task.Password.empty())
        if (auto p3 = package.as<IFaxPackage3>())
            p3->SetCredentials(BSTR(task.UserName), BSTR(task.Password));
    hr = SetCommunity(package.get(), task.Community);
    if (FAILED(hr))
        return hr;
    SAFEARRAY jobs(VT_UI4, 1);
    jobs.putElement(0, VARIANT::fromUI4(task.JobID));
    hr = StartResendingAndWait(package.get(), task.TaskID, &jobs);
    // Tracked with the port's community, as a send's jobs are: a device that answers another one
    // than the default still reports the job's end.
    if (SUCCEEDED(hr))
        AddTrackEntries({newTrackEntry(task.JobID, task.DeviceName, task.Community, TrackNowMs())});
    if (CutByStop(hr, task.TaskID)) {
        FailCutJob(package.get(), task.JobID);
        return kCutByStop;
    }
    return hr;
}

namespace {

// The package's connection point of its events, connected to the sink for one wait.
class SinkConnection {
public:
    SinkConnection(IFaxPackage* package, IDispatch* sink)
    {
        ComPtr<IConnectionPointContainer> container;
        hr_ = package->QueryInterface(IID_IConnectionPointContainer, container.putVoid());
        if (SUCCEEDED(hr_))
            hr_ = container->FindConnectionPoint(DIID__IFaxPackageEvents, point_.put());
        if (SUCCEEDED(hr_) && !point_)
            hr_ = E_UNEXPECTED;
        if (SUCCEEDED(hr_))
            hr_ = point_->Advise(sink, &cookie_);
        if (FAILED(hr_))
            point_.reset();
    }
    ~SinkConnection()
    {
        if (point_)
            point_->Unadvise(cookie_);
    }
    SinkConnection(const SinkConnection&) = delete;
    SinkConnection& operator=(const SinkConnection&) = delete;
    HRESULT result() const { return hr_; }

private:
    HRESULT hr_ = S_OK;
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

} // namespace

// Starts the package's sending with `start` and waits for its end.
template <class Start>
static HRESULT startAndWait(CFaxRelayModule& module, IFaxPackage* package, std::uint32_t taskId, Start start)
{
    CControlEventHandler* sink = module.eventSink();
    if (!sink)
        return E_UNEXPECTED;
    if (!package)
        return E_INVALIDARG;
    SinkConnection connection(package, sink);
    if (FAILED(connection.result()))
        return connection.result();
    sink->Reset();
    HRESULT hr = start();
    if (FAILED(hr))
        return hr;
    switch (module.WaitForSendingFinished(taskId, plat::tickMs() + kSendWaitMs)) {
    case CFaxRelayModule::SendWait::Finished:
        return sink->FinishedResult();
    case CFaxRelayModule::SendWait::Cancelled: {
        package->Cancel();
        // Its end comes once its jobs have their states (a resend's cancel does not wait for it).
        const std::uint64_t step = plat::realClockInForce() ? 1000 : 20;
        for (std::uint64_t waited = 0; waited < kCancelWaitMs && !sink->Wait(step, {}); waited += step)
            ;
        return S_FALSE;
    }
    case CFaxRelayModule::SendWait::TimedOut:
        break;
    }
    // A package that never reports the end: it is cancelled and given a while to stop.
    package->Cancel();
    const std::uint64_t until = plat::tickMs() + kCancelWaitMs;
    while (plat::tickMs() < until && !sink->Wait(plat::realClockInForce() ? 1000 : 20, {}))
        ;
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

HRESULT CFaxRelayModule::StartSendingAndWait(IFaxPackage* package, bool highQuality, std::uint32_t taskId)
{
    return startAndWait(*this, package, taskId, [&] { return package->StartSending(highQuality ? 1 : 0); });
}

HRESULT CFaxRelayModule::StartResendingAndWait(IFaxPackage* package, std::uint32_t taskId, SAFEARRAY* jobIds)
{
    return startAndWait(*this, package, taskId, [&] { return package->StartResending(jobIds); });
}

CFaxRelayModule::SendWait CFaxRelayModule::WaitForSendingFinished(std::uint32_t taskId,
                                                                  std::uint64_t deadlineMs)
{
    const auto cancelled = [&] {
        if (stopWorker_)
            return true;
        const FaxRelayTask t = GetTaskCopy(taskId);
        return t.TaskID == taskId && t.CancelRequested;
    };
    for (;;) {
        if (cancelled())
            return SendWait::Cancelled;
        const std::uint64_t now = plat::tickMs();
        if (now >= deadlineMs)
            return SendWait::TimedOut;
        // Under a test clock time moves only when the test moves it: look often.
        const std::uint64_t slice =
            plat::realClockInForce() ? std::min<std::uint64_t>(deadlineMs - now, 1000) : 20;
        if (sink_->Wait(slice, [this] { return stopWorker_.load(); }))
            return cancelled() ? SendWait::Cancelled : SendWait::Finished;
    }
}

HRESULT CFaxRelayModule::CollectJobIds(IFaxPackage* package, std::uint32_t faxId,
                                       std::vector<std::uint32_t>& ids, std::vector<std::wstring>& recipients,
                                       std::vector<std::uint32_t>& states)
{
    ids.clear();
    recipients.clear();
    states.clear();
    // Another holder of the whole job storage delays the send's end by a bounded time only.
    HRESULT hr = package->LockJobStorage(0, kPortPipeTimeoutMs);
    if (FAILED(hr))
        return hr;
    ULONG id = 0;
    hr = package->GetFirstJobID(&id);
    while (hr == S_OK && ids.size() < kMaxSendJobs) {
        JobRecord job;
        if (SUCCEEDED(ReadJobRecord(package, id, job)) && job.RefFaxID == faxId) {
            ids.push_back(job.head.ID);
            states.push_back(static_cast<std::uint32_t>(job.JobState));
            std::wstring recipient = RecordText(job.szRecipient, 512);
            recipients.push_back(recipient.substr(0, recipient.find(L'\t')));
        }
        hr = package->GetNextJobID(id, &id);
    }
    package->UnlockJobStorage(0);
    return hr;
}

void CFaxRelayModule::SetTaskJobList(std::uint32_t taskId, const std::vector<std::uint32_t>& ids,
                                     const std::vector<std::wstring>& recipients)
{
    std::wstring list;
    for (std::size_t i = 0; i < ids.size() && i < kMaxSendJobs; ++i) {
        if (ids[i] == 0 || ids[i] == 0xFFFFFFFFu)
            break;
        list += std::to_wstring(static_cast<std::int32_t>(ids[i])) + L"\t" +
                (i < recipients.size() ? recipients[i] : std::wstring()) + L"\r\n";
    }
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (FaxRelayTask& t : tasks_)
        if (t.TaskID == taskId) {
            t.JobList = list;
            break;
        }
}

HRESULT CFaxRelayModule::SetCommunity(IFaxPackage* package, const std::wstring& community)
{
    ComPtr<ICommunity> c;
    if (FAILED(package->QueryInterface(IID_ICommunity, c.putVoid())) || !c)
        return S_OK;
    return c->SetCommunityName(BSTR(community));
}

HRESULT CFaxRelayModule::ResolveDeviceAddress(const std::wstring& deviceName, std::uint32_t& address)
{
    return faxaddr::ResolveIPv4Address(deviceName, &address);
}

} // namespace faxrelay
