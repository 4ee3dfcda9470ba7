// The fax server pipe's requests: the dispatcher with its traces, and the handlers that queue work,
// report on it and read the last change. Every handler checks the caller: a task is its owner's.
#include "CFaxRelayModule.h"
#include "FaxRelayBlocks.h"
#include "FaxRelayPackage.h"

#include <faxcommon/PipeClient.h>

#include <plat/clock.h>
#include <plat/com_enum.h>
#include <plat/secret.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace faxrelay {
namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr std::size_t kSendBlockAt = 12;
constexpr std::size_t kSendPortAt = 16;
constexpr std::size_t kRecipientsAt = 536;
constexpr std::size_t kRecipientsSize = 1500;
constexpr std::size_t kSendCredentialsAt = 2036;
constexpr std::size_t kMaxRecipients = 15;
constexpr std::size_t kCheckCredentialsAt = 532;

// The number of texts in a recipient list (ended by an empty text, or by the list's end).
std::size_t recipientCount(const char* list, std::size_t size)
{
    std::size_t count = 0, i = 0;
    while (i + 1 < size) {
        if (list[i] == 0 && list[i + 1] == 0)
            break;
        ++count;
        while (i + 1 < size && (list[i] != 0 || list[i + 1] != 0))
            i += 2;
        i += 2;
    }
    return count;
}

// Whether the start's requester has gone: its start is then dropped, never queued.
bool startAbandoned(const std::function<bool()>& requesterGone, const char* what)
{
    if (!requesterGone || !requesterGone())
        return false;
    plat::tracef("%s: the requester has gone before the answer; the start is dropped.\n", what);
    return true;
}

} // namespace

std::wstring BlockText(const std::string& block, std::size_t at, std::size_t units)
{
    return faxpipe::GetText16(block, at, units);
}

void PutBlockText(std::string& block, std::size_t at, std::size_t bytes, const std::wstring& text)
{
    faxpipe::PutText16(block, at, bytes, text);
}

FaxCredentials CredentialsAt(const std::string& block, std::size_t at)
{
    FaxCredentials r{};
    if (at < block.size())
        std::memcpy(&r, block.data() + at, std::min(sizeof r, block.size() - at));
    return r;
}

bool CFaxRelayModule::IsPrivileged(const faxpipe::PipeCaller& caller)
{
    return caller.uid == 0 || caller.uid == ::geteuid();
}

void CFaxRelayModule::TraceRequestStart(const std::string& request)
{
    if (request.size() < faxpipe::kRequestSize)
        return;
    const std::uint32_t command = GetU32(request, 0);
    const char* name = faxpipe::FaxPipeCommandName(command);
    Trace("\nENTER CFaxRelayModule::OnMessage()\n");
    if (command == faxpipe::FAXWATCH_CMD_FAX_START_SEND)
        Trace("%s=%i PrintJobID=%i\n", name, command, static_cast<int>(GetU32(request, 4)));
    else if (command == faxpipe::FAXWATCH_CMD_FAX_START_RESEND)
        Trace("%s=%i\n JobID=%i Port=\"%s\"\n", name, command, static_cast<int>(GetU32(request, 8)),
              plat::toUtf8(BlockText(request, 12, 260)).c_str());
    else
        Trace("%s=%i\n", name, command);
}

void CFaxRelayModule::TraceRequestEnd(std::uint32_t command, std::uint32_t taskId, HRESULT hr,
                                      const faxpipe::PipeReply& reply, const std::string& request)
{
    const char* name = faxpipe::FaxPipeCommandName(command);
    if (reply.kind != faxpipe::PipeReply::Kind::None) {
        Trace("Result of processing %s=%i:\n hrMsg=%.8Xh\n", name, command, static_cast<unsigned>(hr));
        if (SUCCEEDED(hr) && command == faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS) {
            const std::uint32_t state = GetU32(request, 4);
            if (state == 2)
                Trace("Task %Xh completed. hr=%.8Xh\n", taskId, GetU32(request, 8));
            else if (state == 1)
                Trace("Task %Xh is running...\n", taskId);
            else
                Trace("Task %Xh has unknown status.\n", taskId);
        } else if (SUCCEEDED(hr) && (command == faxpipe::FAXWATCH_CMD_FAX_START_SEND ||
                                     command == faxpipe::FAXWATCH_CMD_FAX_START_RESEND)) {
            Trace("%s=%i TaskID=%i\n", name, command, static_cast<int>(GetU32(request, 4)));
        }
    } else {
        Trace("\nError processing message %i. hrMsg=%.8Xh\n\n\n", command, static_cast<unsigned>(hr));
    }
    Trace("\nLEAVE CFaxRelayModule::OnMessage()\n\n");
}

HRESULT CFaxRelayModule::OnMessage(const faxpipe::PipeCaller& caller, std::string& request,
                                   faxpipe::PipeReply& reply)
{
    reply.none();
    if (request.empty())
        return E_INVALIDARG;
    const bool trace = IsTraceMessagesOn();
    const std::uint32_t command = request.size() >= 4 ? GetU32(request, 0) : 0;
    const std::uint32_t taskId = request.size() >= 8 ? GetU32(request, 4) : 0;
    if (trace)
        TraceRequestStart(request);
    HRESULT hr = E_NOTIMPL;
    try {
        if (request.size() < faxpipe::kRequestSize) {
            hr = E_INVALIDARG;
        } else if (request.size() > faxpipe::kRequestSize) {
            if (command == faxpipe::FAXWATCH_CMD_SET_IMAGE || command == faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE) {
                SetImage(caller, request, command == faxpipe::FAXWATCH_CMD_SET_IMAGE_SECURE);
                hr = S_OK;
                reply.useRequest();
            }
        } else {
            switch (command) {
            case faxpipe::FAXWATCH_CMD_FAX_START_SEND:
                hr = StartSend(caller, request, [&reply] { return reply.CallerGone(); });
                if (SUCCEEDED(hr))
                    reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_FAX_START_RESEND:
                hr = StartResend(caller, request, [&reply] { return reply.CallerGone(); });
                if (SUCCEEDED(hr))
                    reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_FAX_START_QUERY_JOURNAL:
                hr = StartQueryJournal(caller, request);
                if (SUCCEEDED(hr))
                    reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS:
                hr = QueryProgress(caller, request);
                reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_FAX_HOLD_FOR_USER:
                hr = HoldForUser(caller, request);
                reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX:
                hr = AddCancelledFax(caller, request);
                reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND:
                CancelSend(caller, GetU32(request, 4));
                hr = S_OK;
                reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_GET_JOURNAL:
                hr = GetJournal(caller, request, reply);
                break;
            case faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES:
                hr = QueryChanges(request);
                reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_FAX_DELETE_JOBS:
                hr = DeleteJobs(caller, request);
                reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_DELETE_FAX:
                hr = DeleteFax(caller, request);
                reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_CHECK_CONNECTION:
                hr = DeviceCall(caller, request, reply,
                                [this](const faxpipe::PipeCaller&, std::string& r) { return CheckConnection(r); });
                break;
            case faxpipe::FAXWATCH_CMD_CHECK_CREDENTIALS:
            case faxpipe::FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2:
                hr = DeviceCall(caller, request, reply,
                                [this, extended = command == faxpipe::FAXWATCH_CMD_CHECK_JOB_CREDENTIALS_2](
                                    const faxpipe::PipeCaller& who, std::string& r) {
                                    CheckCredentials(who, r, extended);
                                    return S_OK;
                                });
                break;
            // A named file's copy holds up none of the other callers.
            case faxpipe::FAXWATCH_CMD_PROCESS_JOB:
            case faxpipe::FAXWATCH_CMD_PROCESS_JOB_2:
                hr = DeviceCall(caller, request, reply,
                                [this, convert = command == faxpipe::FAXWATCH_CMD_PROCESS_JOB](
                                    const faxpipe::PipeCaller& who, std::string& r) {
                                    ProcessJobRequest(who, r, convert);
                                    return S_OK;
                                });
                break;
            case faxpipe::FAXWATCH_CMD_ADD_RECEIVED_FAX:
                hr = DeviceCall(caller, request, reply, [this](const faxpipe::PipeCaller& who, std::string& r) {
                    AddReceivedFaxRequest(who, r);
                    return S_OK;
                });
                break;
            case faxpipe::FAXWATCH_CMD_GET_IMAGE:
            case faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE:
                hr = GetImage(caller, request, reply, command == faxpipe::FAXWATCH_CMD_GET_IMAGE_SECURE);
                break;
            default:
                hr = E_NOTIMPL;
            }
        }
    } catch (...) {
        reply.none();
        hr = E_UNEXPECTED;
    }
    if (trace)
        TraceRequestEnd(command, taskId, hr, reply, request);
    return hr;
}

HRESULT CFaxRelayModule::CallPortPipe(const wchar_t* server, const wchar_t* port, const std::string& request,
                                      std::string& reply, DWORD timeoutMs)
{
    reply.assign(faxpipe::kRequestSize, '\0');
    return faxpipe::SendPortPipeRequest(server, port, request.data(), reply.data(), timeoutMs);
}

HRESULT CFaxRelayModule::ReadPortSettings(const std::wstring& port, FaxRelayTask& task)
{
    std::string request(faxpipe::kRequestSize, '\0'), reply;
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_PORT_INFO);
    HRESULT hr = CallPortPipe(nullptr, port.c_str(), request, reply, kPortPipeTimeoutMs);
    if (FAILED(hr))
        return hr;
    task.DeviceName = BlockText(reply, 12, 259);
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2);
    PutU32(request, 4, 1);
    if (SUCCEEDED(CallPortPipe(nullptr, port.c_str(), request, reply, kPortPipeTimeoutMs)))
        task.Community = BlockText(reply, 12, 259);
    return S_OK;
}

HRESULT CFaxRelayModule::DecodeCredentials(const FaxCredentials& record, bool extended, std::wstring& account,
                                           std::wstring& password)
{
    wchar_t a[260], p[260];
    HRESULT hr;
    if (extended) {
        hr = CFaxCredentials::GetAccountW(&record, a, 260, p, sizeof p);
    } else {
        char n[260], pw[260];
        hr = CFaxCredentials::GetNameAndPassword(&record, n, sizeof n, pw, sizeof pw);
        if (SUCCEEDED(hr)) {
            std::wstring wn = plat::fromCodePage(n), wp = plat::fromCodePage(pw);
            account = wn;
            password = wp;
            wipeText(wn);
            wipeText(wp);
        }
        std::memset(n, 0, sizeof n);
        std::memset(pw, 0, sizeof pw);
        return hr;
    }
    if (SUCCEEDED(hr)) {
        account = a;
        password = p;
    }
    std::wmemset(a, 0, 260);
    std::wmemset(p, 0, 260);
    return hr;
}

HRESULT CFaxRelayModule::StartSend(const faxpipe::PipeCaller& caller, std::string& request,
                                   const std::function<bool()>& requesterGone)
{
    FaxRelayTask task;
    task.Type = TASK_SEND;
    task.FaxID = GetU32(request, 4);
    task.HighQuality = GetU32(request, 8) != 0;
    task.OwnerUid = caller.uid;
    std::memcpy(task.SendBlock.data(), request.data() + kRecipientsAt, kRecipientsSize);
    const std::uint32_t size = GetU32(request, kSendBlockAt);
    if ((size & 0xFFFF) == 0)
        return E_INVALIDARG;
    // No job record may name a recipient that is never sent to.
    if (recipientCount(task.SendBlock.data(), kRecipientsSize) > kMaxRecipients)
        return E_INVALIDARG;
    // Only the fax's own user sends it, and only once at a time.
    HRESULT hr = CheckFaxOwner(caller, task.FaxID);
    if (FAILED(hr))
        return hr;
    if (SendUnderWay(task.FaxID))
        return faxpipe::kSendUnderWay;
    hr = ReadPortSettings(BlockText(request, kSendPortAt, 260), task);
    if (FAILED(hr))
        return hr;
    const FaxCredentials record = CredentialsAt(request, kSendCredentialsAt);
    if (size >= 2024 && record.NameLength != 0) {
        hr = DecodeCredentials(record, true, task.UserName, task.Password);
        if (FAILED(hr))
            return hr;
        if (task.UserName.size() > 129)
            task.UserName.resize(129);
        if (task.Password.size() > 64)
            task.Password.resize(64);
        task.GroupAccount = (record.Flags & FAX_CREDENTIALS_GROUP) != 0;
    }
    if (startAbandoned(requesterGone, "CFaxRelayModule::StartSend")) {
        wipeText(task.UserName);
        wipeText(task.Password);
        return E_ABORT;
    }
    PutU32(request, 4, QueueTask(std::move(task)));
    return S_OK;
}

bool CFaxRelayModule::SendUnderWay(std::uint32_t faxId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    return std::any_of(tasks_.begin(), tasks_.end(), [faxId](const FaxRelayTask& t) {
        return t.Type == TASK_SEND && t.FaxID == faxId && t.State != TASK_DONE;
    });
}

HRESULT CFaxRelayModule::StartResend(const faxpipe::PipeCaller& caller, std::string& request,
                                     const std::function<bool()>& requesterGone)
{
    FaxRelayTask task;
    task.Type = TASK_RESEND;
    task.JobID = GetU32(request, 8);
    task.OwnerUid = caller.uid;
    if ((GetU32(request, 4) & 1) && GetU32(request, 532) >= 908) {
        // A record that does not unscramble resends without an account.
        if (FAILED(DecodeCredentials(CredentialsAt(request, 536), true, task.UserName, task.Password))) {
            wipeText(task.UserName);
            wipeText(task.Password);
        }
        task.UserName.resize(std::min<std::size_t>(task.UserName.size(), 129));
        task.Password.resize(std::min<std::size_t>(task.Password.size(), 64));
    }
    HRESULT hr = CheckFaxOwner(caller, 0, task.JobID);
    if (SUCCEEDED(hr))
        hr = ReadPortSettings(BlockText(request, 12, 260), task);
    if (SUCCEEDED(hr) && startAbandoned(requesterGone, "CFaxRelayModule::StartResend"))
        hr = E_ABORT;
    if (FAILED(hr)) {
        wipeText(task.UserName);
        wipeText(task.Password);
        return hr;
    }
    PutU32(request, 4, QueueTask(std::move(task)));
    return S_OK;
}

HRESULT CFaxRelayModule::StartQueryJournal(const faxpipe::PipeCaller& caller, std::string& request)
{
    FaxRelayTask task;
    task.Type = TASK_QUERY_JOURNAL;
    task.OwnerUid = caller.uid;
    const std::wstring port = BlockText(request, 12, 260);
    if (port.empty())
        return E_INVALIDARG;
    const HRESULT hr = ReadPortSettings(port, task);
    if (FAILED(hr))
        return hr;
    PutU32(request, 4, QueueTask(std::move(task)));
    return S_OK;
}

HRESULT CFaxRelayModule::QueryProgress(const faxpipe::PipeCaller& caller, std::string& request)
{
    const FaxRelayTask task = GetTaskCopy(GetU32(request, 4));
    // Another user's task is no task of this caller's.
    if (task.TaskID == 0 || (task.OwnerUid != caller.uid && !IsPrivileged(caller))) {
        PutU32(request, 4, 0);
        PutU32(request, 8, 0);
        return S_OK;
    }
    const bool done = task.State == TASK_DONE;
    // A journal query's outcome is its journal, read by its own request.
    if (done && task.Type != TASK_QUERY_JOURNAL)
        NoteOutcomeRead(task.TaskID);
    PutU32(request, 4, done ? 2 : 1);
    PutU32(request, 8, done ? static_cast<std::uint32_t>(task.Result) : 0);
    if (task.Type == TASK_SEND)
        PutBlockText(request, 12, faxpipe::kRequestDataSize, done ? task.JobList : std::wstring());
    return S_OK;
}

void CFaxRelayModule::CancelSend(const faxpipe::PipeCaller& caller, std::uint32_t taskId)
{
    bool running = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        for (FaxRelayTask& t : tasks_)
            if (t.TaskID == taskId) {
                if (t.OwnerUid == caller.uid || IsPrivileged(caller)) {
                    t.CancelRequested = true;
                    running = t.State == TASK_RUNNING;
                }
                break;
            }
    }
    // Only the running send's wait is woken: a cancel of a queued task or of none leaves it be.
    if (running && sink_)
        sink_->Signal();
}

HRESULT CFaxRelayModule::GetJournal(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply)
{
    const std::uint32_t taskId = GetU32(request, 4);
    std::string out(4, '\0');
    PutU32(out, 0, sizeof(FaxJournalEntry));
    const auto append = [&out](const std::vector<FaxJournalEntry>& entries) {
        out.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(FaxJournalEntry));
    };
    if (taskId != 0) {
        const FaxRelayTask task = GetTaskCopy(taskId);
        if (task.TaskID != 0 && (task.OwnerUid == caller.uid || IsPrivileged(caller))) {
            append(task.Journal);
            NoteOutcomeRead(taskId);
        }
        reply.set(std::move(out));
        return S_OK;
    }
    ComScope com;
    if (FAILED(com.result())) {
        reply.useRequest();
        return com.result();
    }
    // The caller's own faxes' jobs only.
    std::vector<FaxJournalEntry> journal;
    const HRESULT hr = BuildJournal(journal, [&caller](const FaxRecord& fax) { return OwnsFax(caller, fax); });
    append(journal);
    reply.set(std::move(out));
    return hr;
}

HRESULT CFaxRelayModule::CheckFaxOwner(const faxpipe::PipeCaller& caller, std::uint32_t faxId, std::uint32_t jobId)
{
    if (IsPrivileged(caller))
        return S_OK;
    RequestPackage package;
    HRESULT hr = package.open(false);
    if (FAILED(hr))
        return hr;
    if (jobId != 0) {
        JobRecord job;
        if (FAILED(hr = ReadJobRecord(package.get(), jobId, job)))
            return hr;
        faxId = job.RefFaxID;
    }
    FaxRecord fax;
    if (FAILED(hr = ReadFaxRecord(package.get(), faxId, fax)))
        return hr;
    return OwnsFax(caller, fax) ? S_OK : E_ACCESSDENIED;
}

HRESULT CFaxRelayModule::DeleteJobs(const faxpipe::PipeCaller& caller, std::string& request)
{
    const std::uint32_t count = GetU32(request, 8);
    if (count < 1 || count > 2047)
        return E_INVALIDARG;
    std::vector<std::uint32_t> ids(count);
    std::memcpy(ids.data(), request.data() + 12, count * sizeof(std::uint32_t));
    RequestPackage package;
    const HRESULT hr = package.open(false);
    if (FAILED(hr))
        return hr;
    if (IsPrivileged(caller))
        return DeleteJobs(package.get(), ids.data(), count);
    // Another user's job stays; one already gone may leave the track list.
    IFaxPackage* p = package.get();
    return DeleteJobs(p, ids.data(), count, [&caller, p](std::uint32_t id) {
        JobRecord job;
        FaxRecord fax;
        const HRESULT read = ReadJobRecord(p, id, job);
        if (read == E_FE_RECORD_NOT_FOUND)
            return true;
        return SUCCEEDED(read) && SUCCEEDED(ReadFaxRecord(p, job.RefFaxID, fax)) && OwnsFax(caller, fax);
    });
}

HRESULT CFaxRelayModule::DeleteFax(const faxpipe::PipeCaller& caller, std::string& request)
{
    const std::uint32_t faxId = GetU32(request, 4);
    const bool evenReferenced = (GetU32(request, 8) & 1) != 0;
    if (faxId == 0 || faxId == 0xFFFFFFFFu)
        return E_INVALIDARG;
    HRESULT hr = CheckFaxOwner(caller, faxId);
    if (FAILED(hr))
        return hr;
    RequestPackage package;
    if (FAILED(hr = package.open(false)))
        return hr;
    if (!evenReferenced) {
        // A fax a send of which is queued or under way stays.
        {
            std::lock_guard<std::recursive_mutex> l(lock_);
            for (const FaxRelayTask& t : tasks_)
                if (t.Type == TASK_SEND && t.FaxID == faxId && t.State != TASK_DONE)
                    return S_FALSE;
        }
        // Without the job storage nobody can tell whether a job still needs the fax: it stays. A
        // job that holds it for its user (never sent) goes with it: its user chose not to send it.
        if (FAILED(hr = package->LockJobStorage(0, 5000)))
            return hr;
        bool referenced = false;
        std::vector<ULONG> held;
        ULONG id = 0;
        for (HRESULT walk = package->GetFirstJobID(&id); walk == S_OK && !referenced;
             walk = package->GetNextJobID(id, &id)) {
            JobRecord job;
            if (FAILED(ReadJobRecord(package.get(), id, job)) || job.RefFaxID != faxId)
                continue;
            if (job.JobState == JS_READY)
                held.push_back(id);
            else
                referenced = true;
        }
        for (std::size_t i = 0; !referenced && i < held.size(); ++i) {
            const HRESULT r = package->DeleteJobRecord(held[i]);
            if (FAILED(r) && r != E_FE_RECORD_NOT_FOUND)
                hr = r;
        }
        package->UnlockJobStorage(0);
        if (referenced)
            return S_FALSE;
        if (!held.empty())
            SetLastChange();
        if (FAILED(hr))
            return hr;
    }
    if (FAILED(hr = package->LockFaxStorage(0, 3000)))
        return hr;
    hr = package->DeleteFaxRecord(faxId);
    package->UnlockFaxStorage(0);
    return hr;
}

HRESULT CFaxRelayModule::DeviceCall(const faxpipe::PipeCaller& caller, std::string& request,
                                    faxpipe::PipeReply& reply,
                                    std::function<HRESULT(const faxpipe::PipeCaller&, std::string&)> call)
{
    if (!reply.canDefer()) {
        reply.useRequest();
        return call(caller, request);
    }
    // A handle let go unanswered (the server stopping) answers the caller with a failure.
    std::shared_ptr<faxpipe::DeferredReply> later = reply.defer();
    deviceCalls_.Post(caller.uid, [call = std::move(call), caller, block = request, later]() mutable {
        const HRESULT hr = call(caller, block);
        later->Complete(hr, block);
        plat::wipeSecret(block.data(), block.size());
    });
    return S_OK;
}

HRESULT CFaxRelayModule::CheckConnection(std::string& request)
{
    const std::uint32_t mode = GetU32(request, 4);
    if (mode > 1)
        return E_INVALIDARG;
    const std::wstring address = BlockText(request, 12, faxpipe::kRequestDataSize / 2);
    std::wstring deviceId;
    HRESULT hr;
    {
        ComScope com;
        if (FAILED(hr = com.result())) {
            PutU32(request, 8, static_cast<std::uint32_t>(hr));
            return hr;
        }
        ComPtr<ILocFaxManager> local;
        ComPtr<ITelvoManager> network;
        hr = CoCreateInstance(CLSID_DeviceEngine, nullptr, CLSCTX_ALL, local);
        if (SUCCEEDED(hr))
            hr = local.as(network);
        if (SUCCEEDED(hr) && mode == 0) {
            ComPtr<IEnumString> faxes;
            wchar_t* first = nullptr;
            ULONG fetched = 0;
            hr = local->EnumLocalFaxes(faxes.put());
            if (SUCCEEDED(hr) && faxes && faxes->Next(1, &first, &fetched) == S_OK && fetched == 1 && first) {
                BSTR manufacturer, model, id, port;
                unsigned short vid = 0, pid = 0;
                hr = local->GetLocalFaxInfo(BSTR(first), &manufacturer, &model, &id, &port, &vid, &pid);
                deviceId = id.str();
            } else {
                hr = E_FAIL;
            }
            CoTaskMemFree(first);
        } else if (SUCCEEDED(hr)) {
            BSTR model, id;
            hr = network->QueryDeviceInfo(BSTR(address), &model, &id);
            deviceId = id.str();
        }
    }
    // A failure reads as no fax device, not as the mode asked for.
    PutU32(request, 4, 0);
    if (SUCCEEDED(hr)) {
        PutBlockText(request, 12, faxpipe::kRequestDataSize, deviceId);
        const std::size_t mark = deviceId.find(L"MODE:");
        PutU32(request, 4, mark != std::wstring::npos && deviceId.find(L"FAX", mark + 5) != std::wstring::npos);
    }
    PutU32(request, 8, static_cast<std::uint32_t>(hr));
    return hr;
}

bool CFaxRelayModule::CredentialChecksLeft(std::uint32_t uid)
{
    std::lock_guard<std::mutex> l(credentialLock_);
    const std::uint64_t now = plat::tickMs();
    auto it = credentialFailures_.find(uid);
    if (it == credentialFailures_.end())
        return true;
    std::deque<std::uint64_t>& failures = it->second;
    while (!failures.empty() && now - failures.front() >= kCredentialWindowMs)
        failures.pop_front();
    if (failures.empty()) {
        credentialFailures_.erase(it);
        return true;
    }
    return failures.size() < kCredentialFailures;
}

void CFaxRelayModule::NoteCredentialFailure(std::uint32_t uid)
{
    std::lock_guard<std::mutex> l(credentialLock_);
    credentialFailures_[uid].push_back(plat::tickMs());
}

void CFaxRelayModule::CheckCredentials(const faxpipe::PipeCaller& caller, std::string& request, bool extended)
{
    HRESULT hr;
    // A caller that failed too often lately waits before it may guess again.
    if (!CredentialChecksLeft(caller.uid)) {
        hr = HRESULT_FROM_WIN32(ERROR_RETRY);
    } else {
        const FaxCredentials record = CredentialsAt(request, kCheckCredentialsAt);
        std::wstring account, password;
        hr = DecodeCredentials(record, extended, account, password);
        if (SUCCEEDED(hr)) {
            RequestPackage package;
            hr = package.open(false);
            const BSTR device(BlockText(request, 12, 260)), name(account), pass(password);
            if (SUCCEEDED(hr) && extended) {
                ComPtr<IFaxPackage4> p4;
                if (SUCCEEDED(hr = package.as(p4)))
                    hr = p4->CheckCredentials2(device, name, pass, (record.Flags & FAX_CREDENTIALS_GROUP) ? 1 : 0);
            } else if (SUCCEEDED(hr)) {
                ComPtr<IFaxPackage3> p3;
                if (SUCCEEDED(hr = package.as(p3)))
                    hr = p3->CheckCredentials(device, name, pass);
            }
            // Only a refused account counts: a device without accounts or one out of reach tells
            // nothing of the password.
            if (hr == E_FE_MFP_AUTH_FAILED || hr == E_FE_MFP_WRONG_ID_PASS)
                NoteCredentialFailure(caller.uid);
        }
        wipeText(account);
        wipeText(password);
    }
    PutU32(request, 8, static_cast<std::uint32_t>(hr));
}

HRESULT CFaxRelayModule::QueryChanges(std::string& request)
{
    const SYSTEMTIME t = LastChange();
    PutU32(request, 12, 24);
    std::memcpy(request.data() + 16, &t, sizeof t);
    PutU32(request, 32, 1);
    return S_OK;
}

} // namespace faxrelay
