// The fax server pipe's requests: the dispatcher with its traces, and the handlers that queue work,
// report on it and read the last change. Every handler checks the caller: a task is its owner's.
#include "CFaxRelayModule.h"

#include <faxcommon/PipeClient.h>

#include <plat/text.h>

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

// A UTF-16 text of at most `units` units at the offset, up to its terminator.
std::wstring textAt(const std::string& block, std::size_t at, std::size_t units)
{
    std::u16string s;
    for (std::size_t i = 0; i < units && at + 2 * i + 1 < block.size(); ++i) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(block[at + 2 * i]) |
                                                 (static_cast<unsigned char>(block[at + 2 * i + 1]) << 8));
        if (c == 0)
            break;
        s.push_back(c);
    }
    return plat::fromUtf16(s);
}

// Writes a text as UTF-16 into a field of `bytes` bytes, cut so that its terminator stays.
void putText(std::string& block, std::size_t at, std::size_t bytes, const std::wstring& text)
{
    std::string utf16 = plat::toUtf16LeBytes(text);
    std::size_t keep = std::min(utf16.size(), bytes - 2);
    keep -= keep % 2;
    std::memset(block.data() + at, 0, bytes);
    std::memcpy(block.data() + at, utf16.data(), keep);
}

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

FaxCredentials recordAt(const std::string& block, std::size_t at)
{
    FaxCredentials r{};
    std::memcpy(&r, block.data() + at, std::min(sizeof r, block.size() - std::min(at, block.size())));
    return r;
}

} // namespace

bool CFaxRelayModule::IsPrivileged(const faxpipe::PipeCaller& caller)
{
    return caller.uid == 0 || caller.uid == ::geteuid();
}

HRESULT CFaxRelayModule::OnMessage(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply)
{
    reply.none();
    if (request.empty())
        return E_INVALIDARG;
    const bool trace = IsTraceMessagesOn();
    const std::uint32_t command = request.size() >= 4 ? GetU32(request, 0) : 0;
    const char* name = faxpipe::FaxPipeCommandName(command);
    const std::uint32_t taskId = request.size() >= 8 ? GetU32(request, 4) : 0;
    if (trace && request.size() >= faxpipe::kRequestSize) {
        Trace("\nENTER CFaxRelayModule::OnMessage()\n");
        if (command == faxpipe::FAXWATCH_CMD_FAX_START_SEND)
            Trace("%s=%i PrintJobID=%i\n", name, command, static_cast<int>(GetU32(request, 4)));
        else if (command == faxpipe::FAXWATCH_CMD_FAX_START_RESEND)
            Trace("%s=%i\n JobID=%i Port=\"%s\"\n", name, command, static_cast<int>(GetU32(request, 8)),
                  plat::toUtf8(textAt(request, 12, 260)).c_str());
        else
            Trace("%s=%i\n", name, command);
    }
    HRESULT hr = E_NOTIMPL;
    try {
        if (request.size() < faxpipe::kRequestSize) {
            hr = E_INVALIDARG;
        } else if (request.size() > faxpipe::kRequestSize) {
            hr = E_NOTIMPL; // image replacements come with the fax package
        } else {
            switch (command) {
            case faxpipe::FAXWATCH_CMD_FAX_START_SEND:
                hr = StartSend(caller, request);
                if (SUCCEEDED(hr))
                    reply.useRequest();
                break;
            case faxpipe::FAXWATCH_CMD_FAX_START_RESEND:
                hr = StartResend(caller, request);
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
            default:
                hr = E_NOTIMPL;
            }
        }
    } catch (...) {
        reply.none();
        hr = E_UNEXPECTED;
    }
    if (trace) {
        if (reply.kind != faxpipe::PipeReply::Kind::None) {
            Trace("Result of processing %s=%i:\n hrMsg=%08.8Xh\n", name, command, static_cast<unsigned>(hr));
            if (SUCCEEDED(hr) && command == faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS) {
                const std::uint32_t state = GetU32(request, 4);
                if (state == 2)
                    Trace("Task %Xh completed. hr=%08.8Xh\n", taskId, GetU32(request, 8));
                else if (state == 1)
                    Trace("Task %Xh is running...\n", taskId);
                else
                    Trace("Task %Xh has unknown status.\n", taskId);
            } else if (SUCCEEDED(hr) && (command == faxpipe::FAXWATCH_CMD_FAX_START_SEND ||
                                          command == faxpipe::FAXWATCH_CMD_FAX_START_RESEND)) {
                Trace("%s=%i TaskID=%i\n", name, command, static_cast<int>(GetU32(request, 4)));
            }
        } else {
            Trace("\nError processing message %i. hrMsg=%08.8Xh\n\n\n", command, static_cast<unsigned>(hr));
        }
        Trace("\nLEAVE CFaxRelayModule::OnMessage()\n\n");
    }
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
    task.DeviceName = textAt(reply, 12, 259);
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_PORT_INFO_2);
    PutU32(request, 4, 1);
    if (SUCCEEDED(CallPortPipe(nullptr, port.c_str(), request, reply, kPortPipeTimeoutMs)))
        task.Community = textAt(reply, 12, 259);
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

HRESULT CFaxRelayModule::StartSend(const faxpipe::PipeCaller& caller, std::string& request)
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
    HRESULT hr = ReadPortSettings(textAt(request, kSendPortAt, 260), task);
    if (FAILED(hr))
        return hr;
    const FaxCredentials record = recordAt(request, kSendCredentialsAt);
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
    PutU32(request, 4, QueueTask(std::move(task)));
    return S_OK;
}

HRESULT CFaxRelayModule::StartResend(const faxpipe::PipeCaller& caller, std::string& request)
{
    FaxRelayTask task;
    task.Type = TASK_RESEND;
    task.JobID = GetU32(request, 8);
    task.OwnerUid = caller.uid;
    if ((GetU32(request, 4) & 1) && GetU32(request, 532) >= 908) {
        // A record that does not unscramble resends without an account.
        if (FAILED(DecodeCredentials(recordAt(request, 536), true, task.UserName, task.Password))) {
            wipeText(task.UserName);
            wipeText(task.Password);
        }
        task.UserName.resize(std::min<std::size_t>(task.UserName.size(), 129));
        task.Password.resize(std::min<std::size_t>(task.Password.size(), 64));
    }
    const HRESULT hr = ReadPortSettings(textAt(request, 12, 260), task);
    if (FAILED(hr))
        return hr;
    PutU32(request, 4, QueueTask(std::move(task)));
    return S_OK;
}

HRESULT CFaxRelayModule::StartQueryJournal(const faxpipe::PipeCaller& caller, std::string& request)
{
    FaxRelayTask task;
    task.Type = TASK_QUERY_JOURNAL;
    task.OwnerUid = caller.uid;
    const std::wstring port = textAt(request, 12, 260);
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
    PutU32(request, 4, done ? 2 : 1);
    PutU32(request, 8, done ? static_cast<std::uint32_t>(task.Result) : 0);
    if (task.Type == TASK_SEND)
        putText(request, 12, faxpipe::kRequestDataSize, done ? task.JobList : std::wstring());
    return S_OK;
}

void CFaxRelayModule::CancelSend(const faxpipe::PipeCaller& caller, std::uint32_t taskId)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (FaxRelayTask& t : tasks_)
        if (t.TaskID == taskId) {
            if (t.OwnerUid == caller.uid || IsPrivileged(caller))
                t.CancelRequested = true;
            return;
        }
}

HRESULT CFaxRelayModule::GetJournal(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply)
{
    const std::uint32_t taskId = GetU32(request, 4);
    if (taskId == 0)
        return E_NOTIMPL; // the journal of the fax package's job records comes with the package
    const FaxRelayTask task = GetTaskCopy(taskId);
    std::string out(4, '\0');
    PutU32(out, 0, sizeof(FaxJournalEntry));
    if (task.TaskID != 0 && (task.OwnerUid == caller.uid || IsPrivileged(caller)))
        out.append(reinterpret_cast<const char*>(task.Journal.data()), task.Journal.size() * sizeof(FaxJournalEntry));
    reply.set(std::move(out));
    return S_OK;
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
