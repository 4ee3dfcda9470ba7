// Handing a finished job's page file to the fax server, and the send the port starts itself when
// the job's device mode leaves it to the port.
#include "FaxPort.h"

#include <faxcommon/AddressLookup.h>
#include <faxcommon/FaxJournalEntry.h>
#include <faxcommon/PipeClient.h>

#include <faxcore/FaxRecords.h>
#include <faxcore/TelvoTypes.h>

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/hex.h>
#include <plat/secret.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr DWORD kRelayTimeoutMs = 120000;
constexpr std::uint64_t kDirectSendMs = 180000;
constexpr std::uint64_t kProgressStepMs = 2000;
constexpr char kServerName[] = "Calder Network Fax Server";

// Offsets of the blocks in their request.
constexpr std::size_t kProcessBlockSize = 2608;
constexpr std::size_t kSendBlockSize = 2408;
constexpr std::size_t kSendPortAt = 16;
constexpr std::size_t kSendRecipientsAt = 536;
constexpr std::size_t kSendCredentialsAt = 2036;
constexpr std::size_t kDevModeRecipientsAt = 224;
constexpr std::size_t kDevModeCredentialsAt = 1724;
constexpr std::size_t kDevModeFlagsAt = 3772;
constexpr std::size_t kBlockFlagsAt = 4756;
constexpr std::size_t kBlockRecipientsAt = 1208;
constexpr std::uint32_t kFlagAskBeforeSend = 0x2;
constexpr std::uint32_t kFlagHasCredentials = 0x4;
constexpr std::uint32_t kFlagCredentialsV2 = 0x8;
// A fax server that went away (a restart) is waited for this long, asked in these steps.
constexpr std::uint64_t kServerBackMs = 90000;
constexpr std::uint64_t kServerStepMs = 1000;
constexpr DWORD kServerProbeMs = 5000;
// A send the fax server lost (it ended before the send reached the device) starts again at most so often.
constexpr int kMaxSendStarts = 3;
// A job that asks before it is sent waits this long for the fax monitor of a session to take it.
constexpr std::uint64_t kConfirmWaitMs = 15000;
constexpr std::uint64_t kConfirmStepMs = 250;

// A text into a 260-unit field, cut to 259 units and ended by a zero.
void putText(std::string& block, std::size_t at, const std::wstring& text)
{
    faxpipe::PutText16(block, at, 520, text);
}

// The printer's name from its level-2 information; empty when it cannot be read.
std::wstring printerName(faxspool::HANDLE printer)
{
    DWORD needed = 0;
    faxspool::GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0 || needed > 65536)
        return {};
    std::vector<std::uint8_t> buffer(needed);
    if (!faxspool::GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const faxspool::PRINTER_INFO_2W*>(buffer.data());
    return info->pPrinterName ? info->pPrinterName : L"";
}

// Whether the fax server answers now: a question that changes nothing, asked once; `pid` is the
// answering process.
bool serverAnswers(std::int32_t& pid)
{
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_CHANGES);
    faxpipe::ExchangeEnd end;
    const HRESULT hr = faxpipe::SendMessageReceiveReply(faxpipe::FaxPipePath(nullptr, faxpipe::kFaxServerPipeName),
                                                        request.data(), faxpipe::kRequestSize, reply.data(),
                                                        faxpipe::kRequestSize, nullptr, kServerProbeMs, nullptr, &end);
    pid = end.serverPid;
    return SUCCEEDED(hr);
}

// After a failed exchange: true when the fax server had gone away and is back (a restart), so the
// question may be asked of the new one. The server went away when the exchange ended without its
// reply (the connection broke, or no server was there), or when another process answers now than
// the one that failed it, however soon it is back. False when the one that failed the exchange
// answers (the failure was its own, or a time-out) or the server stays away.
bool serverCameBack(const faxpipe::ExchangeEnd& failed)
{
    std::int32_t pid = 0;
    if (serverAnswers(pid))
        return failed.wentAway || (failed.serverPid != 0 && pid != 0 && pid != failed.serverPid);
    const std::uint64_t start = plat::tickMs();
    while (plat::tickMs() - start < kServerBackMs) {
        plat::sleepMs(kServerStepMs);
        if (serverAnswers(pid))
            return true;
    }
    return false;
}

// A journal state the fax server gives a job before the device took it: the device's refusal.
HRESULT refusalOf(std::uint32_t state)
{
    switch (state & 0xFF) {
    case JS_AUTH_FAILED:
        return E_FE_MFP_AUTH_FAILED;
    case JS_NO_PERMISSION:
        return E_FE_MFP_NO_PERMISSION;
    case JS_QUOTA_EXCEEDED:
        return E_FE_MFP_EXCEEDED_QUOTA;
    case JS_DEVICE_BLOCKED:
        return E_FE_FAX_DEVICE_BLOCKED;
    default:
        return S_OK;
    }
}

// What the fax server's records tell of a send of the fax, asked after the server lost the task that
// sent it: false when the journal cannot be read; else `sent` says whether the send left jobs (the
// device took the fax, or refused its account), with their outcome and their list. A failed job
// never reached the device whole (a send cut off by the server's end is marked so by the next
// server), so it is no send of the fax.
bool sendOfFax(std::uint32_t faxId, bool& sent, HRESULT& result, std::wstring& jobList)
{
    std::string request(faxpipe::kRequestSize, '\0'), reply;
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_GET_JOURNAL);
    if (FAILED(faxpipe::SendFaxRelayRequestLarge(nullptr, request.data(), &reply, kRelayTimeoutMs)) ||
        reply.size() < 4 || GetU32(reply, 0) != sizeof(faxpipe::FaxJournalEntry) ||
        (reply.size() - 4) % sizeof(faxpipe::FaxJournalEntry) != 0)
        return false;
    sent = false;
    result = S_OK;
    jobList.clear();
    for (std::size_t at = 4; at < reply.size(); at += sizeof(faxpipe::FaxJournalEntry)) {
        faxpipe::FaxJournalEntry e;
        std::memcpy(&e, reply.data() + at, sizeof e);
        if (e.RefFaxID != faxId || (e.JobState & 0xFF) == JS_FAILED)
            continue;
        sent = true;
        if (FAILED(refusalOf(e.JobState)))
            result = refusalOf(e.JobState);
        std::u16string recipient(e.Recipient, std::size(e.Recipient));
        recipient.resize(recipient.find(u'\0') == std::u16string::npos ? recipient.size() : recipient.find(u'\0'));
        jobList += std::to_wstring(static_cast<std::int32_t>(e.JobID)) + L"\t" + plat::fromUtf16(recipient) + L"\r\n";
    }
    return true;
}

// A print job's hand-off to the fax server, kept from the server's taking of it to the job's end: a
// faxportd that ended in between (killed) leaves it, and the scheduler's next print of the job asks
// the server about that fax before it is handed again.
std::filesystem::path handoffFile(const std::wstring& printer, std::uint32_t jobId)
{
    return plat::userDataDir() / "CALDER PC Fax Port" / "handoffs" /
           (plat::percentEncode(plat::toUtf8(printer), "-._~") + "-" + std::to_string(jobId));
}

void keepHandoff(const std::filesystem::path& file, std::uint32_t faxId, const std::wstring& user,
                 const std::wstring& document)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << faxId << '\n' << plat::toUtf8(user) << '\n' << plat::toUtf8(document) << '\n';
        if (!out.flush())
            return;
    }
    std::filesystem::rename(part, file, ec);
}

// The fax id of the job's earlier hand-off, when one is kept for the same user and document.
std::optional<std::uint32_t> earlierHandoff(const std::filesystem::path& file, const std::wstring& user,
                                            const std::wstring& document)
{
    std::ifstream in(file);
    std::string id, owner, title;
    if (!std::getline(in, id) || !std::getline(in, owner) || !std::getline(in, title) ||
        owner != plat::toUtf8(user) || title != plat::toUtf8(document))
        return std::nullopt;
    char* end = nullptr;
    const unsigned long faxId = std::strtoul(id.c_str(), &end, 10);
    if (end == id.c_str() || *end != '\0' || faxId == 0 || faxId > 0xFFFFFFFEul)
        return std::nullopt;
    return static_cast<std::uint32_t>(faxId);
}

// Credentials given for the job do not outlive its hand-off, whatever its end.
void forgetCredentials(PortJobRecord& record)
{
    if (record.devMode.size() >= kDevModeFlagsAt + 4) {
        plat::wipeSecret(record.devMode.data() + kDevModeCredentialsAt, sizeof(FaxCredentials));
        std::uint32_t f;
        std::memcpy(&f, record.devMode.data() + kDevModeFlagsAt, 4);
        f &= ~(kFlagHasCredentials | kFlagCredentialsV2);
        std::memcpy(record.devMode.data() + kDevModeFlagsAt, &f, 4);
    }
    if (record.credentials) {
        plat::wipeSecret(&*record.credentials, sizeof(FaxCredentials));
        record.credentials.reset();
    }
}

// Why a job is held, for the scheduler's job message: the step that failed, and for a send the
// device's answer at its address.
std::wstring holdReason(HRESULT result, bool reached, bool sent, const PortSettings& settings)
{
    if (!reached)
        return L"The fax was not handed to the fax server.";
    const std::wstring device = settings.network ? plat::fromCodePage(settings.deviceName) : L"USB";
    const std::wstring at = settings.network ? L" at " + device : L" on " + device;
    if (!sent) {
        wchar_t text[128];
        std::swprintf(text, 128, L"The fax server did not take the fax (error 0x%08X).", static_cast<unsigned>(result));
        return text;
    }
    switch (result) {
    case E_FE_DEVICE_IO_ERROR:
        return L"The fax device did not answer" + at + L".";
    case E_FE_BUSY:
        return L"The fax device" + at + L" stayed busy.";
    case E_FE_LOW_MEMORY:
        return L"The fax device" + at + L" has too little memory for the fax.";
    case E_FE_MFP_AUTH_FAILED:
    case E_FE_MFP_WRONG_ID_PASS:
        return L"The fax device" + at + L" refused the account.";
    case E_FE_MFP_NO_PERMISSION:
        return L"The fax device" + at + L" does not let the account send faxes.";
    case E_FE_MFP_EXCEEDED_QUOTA:
        return L"The account's fax quota on the device" + at + L" is used up.";
    case E_FE_JOB_ACCOUNT_DENIED:
        return L"The fax device" + at + L" refused the job account.";
    case E_FE_FAX_DEVICE_BLOCKED:
        return L"The fax device" + at + L" is blocked for faxes.";
    default: {
        wchar_t text[160];
        std::swprintf(text, 160, L"The fax device%ls did not take the fax (error 0x%08X).", at.c_str(),
                      static_cast<unsigned>(result));
        return text;
    }
    }
}

} // namespace

bool FaxPort::AwaitConfirmer(std::uint32_t printJobId)
{
    const std::uint64_t start = plat::tickMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> l(PortLock());
            PortJobRecord& r = FindOrAddJob(printJobId);
            for (const auto& [reportId, uid] : earlyWatchers_)
                if (reportId == r.reportId && OwnsJob(uid, r))
                    r.watched = true;
            if (r.watched)
                return true;
        }
        if (plat::tickMs() - start >= kConfirmWaitMs)
            return false;
        plat::sleepMs(kConfirmStepMs);
    }
}

std::wstring FaxPort::HoldReason(std::uint32_t printJobId)
{
    std::lock_guard<std::mutex> l(PortLock());
    for (const PortJobRecord& r : jobs_)
        if (r.printJobId == printJobId)
            return r.holdReason;
    return {};
}

// Puts a client's credentials into the job's device-mode copy for the send, and forgets them.
void FaxPort::MergeCredentials(PortJobRecord& record)
{
    if (!record.credentials)
        return;
    if (record.devMode.size() >= kDevModeFlagsAt + 4) {
        std::memcpy(record.devMode.data() + kDevModeCredentialsAt, &*record.credentials,
                    sizeof(FaxCredentials));
        std::uint32_t flags;
        std::memcpy(&flags, record.devMode.data() + kDevModeFlagsAt, 4);
        flags |= kFlagHasCredentials;
        flags = record.credentialsWithDomain ? flags | kFlagCredentialsV2 : flags & ~kFlagCredentialsV2;
        std::memcpy(record.devMode.data() + kDevModeFlagsAt, &flags, 4);
    }
    plat::wipeSecret(&*record.credentials, sizeof(FaxCredentials));
    record.credentials.reset();
}

HRESULT FaxPort::ProcessFaxData()
{
    const PortSettings settings = Settings();
    std::uint32_t address = 0;
    if (settings.network &&
        FAILED(faxaddr::ResolveIPv4Address(plat::fromCodePage(settings.deviceName), &address)))
        address = 0;

    std::uint32_t jobId = 0;
    std::wstring machine, account, document, user;
    faxspool::HANDLE printer = nullptr;
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (!current_)
            return E_UNEXPECTED;
        jobId = current_->jobId;
        machine = current_->machine;
        account = current_->account;
        document = current_->document;
        user = current_->user;
        printer = current_->printer;
    }
    CompoundRun& run = RunOf(user);
    std::string request(faxpipe::kRequestSize, '\0');
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    PutU32(request, 12, kProcessBlockSize);
    PutU32(request, 16, jobId);
    putText(request, 20, run.writer.PagePath());
    putText(request, 540, machine);
    putText(request, 1060, account);
    putText(request, 1580, printerName(printer));
    putText(request, 2100, run.compoundActive ? run.compoundName : document);

    std::uint32_t flags;
    std::memcpy(&flags, run.block.data() + kBlockFlagsAt, 4);
    const bool direct = !(flags & kFlagAskBeforeSend) &&
                        (run.block[kBlockRecipientsAt] != 0 || run.block[kBlockRecipientsAt + 1] != 0);

    // A job that asks before it is sent is shown by the fax monitor of its owner's session; without
    // one nobody would ever see it, so it is held unless a monitor took it.
    const bool confirm = (flags & kFlagAskBeforeSend) != 0;
    if (confirm && !AwaitConfirmer(jobId)) {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord& record = FindOrAddJob(jobId);
        record.completed = true;
        record.result = HRESULT_FROM_WIN32(ERROR_NO_SUCH_LOGON_SESSION);
        record.holdReason = L"No one was there to confirm the fax before it is sent (no fax monitor of its "
                            L"user ran). Release it while its user is signed in, or with the option "
                            L"FaxAskBeforeSend=False.";
        forgetCredentials(record);
        return record.result;
    }

    // Handed before by a faxportd that ended during its send: the fax server's records of that fax
    // tell whether it was sent (then the job ends as it did) or not (then it is handed again).
    const std::filesystem::path kept = handoffFile(printerName(printer), jobId);
    if (direct) {
        if (const std::optional<std::uint32_t> earlier = earlierHandoff(kept, user, document)) {
            bool sent = false;
            HRESULT outcome = S_OK;
            std::wstring jobs;
            if (sendOfFax(*earlier, sent, outcome, jobs) && sent) {
                plat::tracef("%s(): print job %u was sent before as fax %u; it is not handed again.\n",
                             "FaxPort::ProcessFaxData", jobId, *earlier);
                std::error_code ec;
                std::filesystem::remove(kept, ec);
                std::lock_guard<std::mutex> l(PortLock());
                PortJobRecord& record = FindOrAddJob(jobId);
                record.completed = true;
                record.result = outcome;
                record.faxId = *earlier;
                record.text = jobs.substr(0, kResultTextUnits - 1);
                record.deviceAddress = address;
                if (FAILED(outcome))
                    record.holdReason = holdReason(outcome, true, true, settings);
                forgetCredentials(record);
                return outcome;
            }
        }
    }

    std::string reply(faxpipe::kRequestSize, '\0');
    faxpipe::ExchangeEnd end;
    HRESULT result =
        faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kRelayTimeoutMs, nullptr, &end);
    // A fax server that went away while it was asked (a restart) is asked again once it is back,
    // told so: what the ended one stored of this job is then taken, not stored twice.
    if (FAILED(result) && serverCameBack(end)) {
        PutU32(request, 4, faxpipe::kIntakeAskedBefore);
        reply.assign(faxpipe::kRequestSize, '\0');
        result = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kRelayTimeoutMs);
    }
    const bool reached = SUCCEEDED(result);
    bool taken = false;
    std::uint32_t faxId = 0;
    if (FAILED(result)) {
        plat::tracef("%s(): Failed to connect to %s while processing print job %u. hr=%08.8Xh\n",
                     "FaxPort::ProcessFaxData", kServerName, jobId, static_cast<unsigned>(result));
    } else {
        result = static_cast<HRESULT>(GetU32(reply, 8));
        faxId = GetU32(reply, 4);
        taken = SUCCEEDED(result);
        {
            std::lock_guard<std::mutex> l(PortLock());
            PortJobRecord& record = FindOrAddJob(jobId);
            record.result = result;
            if (SUCCEEDED(result))
                record.faxId = faxId;
        }
        if (FAILED(result))
            plat::tracef("%s(): %s failed to process raster data of print job %u. hr=%08.8Xh\n",
                         "FaxPort::ProcessFaxData", kServerName, jobId, static_cast<unsigned>(result));
    }
    if (SUCCEEDED(result) && direct) {
        keepHandoff(kept, faxId, user, document);
        std::wstring text;
        HRESULT sendResult = result;
        const HRESULT started = StartDirectSend(faxId, sendResult, text);
        result = FAILED(started) ? started : sendResult;
        if (SUCCEEDED(started) && SUCCEEDED(result)) {
            std::lock_guard<std::mutex> l(PortLock());
            PortJobRecord& record = FindOrAddJob(jobId);
            record.text = text;
            record.deviceAddress = address;
        }
    }
    {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord& record = FindOrAddJob(jobId);
        record.completed = true;
        record.result = result;
        if (FAILED(result))
            record.holdReason = holdReason(result, reached, taken && direct, settings);
        std::error_code ec;
        std::filesystem::remove(kept, ec);
        forgetCredentials(record);
    }
    return result;
}

HRESULT FaxPort::StartDirectSend(std::uint32_t faxId, HRESULT& result, std::wstring& text)
{
    std::string request(faxpipe::kRequestSize, '\0');
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_START_SEND);
    PutU32(request, 4, faxId);
    PutU32(request, 8, 1);
    PutU32(request, 12, kSendBlockSize);
    putText(request, kSendPortAt, plat::fromCodePage(Name()));
    {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord& record = FindOrAddJob(CurrentJobIdLocked());
        MergeCredentials(record);
        if (record.devMode.size() >= kDevModeFlagsAt + 4) {
            std::memcpy(request.data() + kSendRecipientsAt, record.devMode.data() + kDevModeRecipientsAt,
                        1500);
            std::uint32_t flags;
            std::memcpy(&flags, record.devMode.data() + kDevModeFlagsAt, 4);
            if (flags & kFlagHasCredentials)
                std::memcpy(request.data() + kSendCredentialsAt,
                            record.devMode.data() + kDevModeCredentialsAt, sizeof(FaxCredentials));
        }
    }
    // The credentials leave this process only in the start request, kept here only while a send the
    // fax server lost may have to start again.
    struct Wipe {
        std::string& request;
        ~Wipe() { plat::wipeSecret(request.data() + kSendCredentialsAt, sizeof(FaxCredentials)); }
    } wipe{request};
    const auto start = [&](std::string& reply) {
        reply.assign(faxpipe::kRequestSize, '\0');
        faxpipe::ExchangeEnd end;
        HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kRelayTimeoutMs, nullptr,
                                                  &end);
        if (FAILED(hr) && serverCameBack(end)) {
            // Asked again only when the server that went away left no send of the fax behind.
            bool sent = false;
            HRESULT outcome = S_OK;
            std::wstring jobs;
            if (sendOfFax(faxId, sent, outcome, jobs) && !sent) {
                reply.assign(faxpipe::kRequestSize, '\0');
                hr = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kRelayTimeoutMs);
            }
        }
        return hr;
    };
    std::string reply;
    HRESULT hr = start(reply);
    if (FAILED(hr))
        return hr;
    std::string progressRequest = request;
    plat::wipeSecret(progressRequest.data() + kSendCredentialsAt, sizeof(FaxCredentials));
    PutU32(progressRequest, 0, faxpipe::FAXWATCH_CMD_FAX_QUERY_PROGRESS);
    PutU32(progressRequest, 4, GetU32(reply, 4));
    std::uint64_t begun = plat::tickMs();
    std::string last;
    int starts = 1;
    while (plat::tickMs() - begun < kDirectSendMs) {
        std::string progress(faxpipe::kRequestSize, '\0');
        const HRESULT exchange =
            faxpipe::SendFaxRelayRequest(nullptr, progressRequest.data(), progress.data(), kRelayTimeoutMs);
        if (SUCCEEDED(exchange))
            last = progress;
        const std::uint32_t state = SUCCEEDED(exchange) ? GetU32(progress, 4) : 1;
        if (state == 1) {
            plat::sleepMs(kProgressStepMs);
            continue;
        }
        if (state == 2) {
            result = static_cast<HRESULT>(GetU32(progress, 8));
            break;
        }
        // The server does not know the task: it ended and a new one runs. Its records tell whether the
        // send reached the device (then it is not sent again) or was lost with it (then it starts anew).
        bool sent = false;
        HRESULT outcome = S_OK;
        std::wstring jobs;
        if (!sendOfFax(faxId, sent, outcome, jobs)) {
            result = E_FAIL;
            break;
        }
        if (sent) {
            result = outcome;
            last.assign(faxpipe::kRequestSize, '\0');
            faxpipe::PutText16(last, 12, faxpipe::kRequestDataSize, jobs);
            break;
        }
        if (starts == kMaxSendStarts) {
            result = E_FAIL;
            break;
        }
        ++starts;
        plat::tracef("%s(): %s lost the send of fax %u; it starts again.\n", "FaxPort::StartDirectSend",
                     kServerName, faxId);
        if (FAILED(hr = start(reply)))
            return hr;
        PutU32(progressRequest, 4, GetU32(reply, 4));
        begun = plat::tickMs();
    }
    if (SUCCEEDED(result) && !last.empty()) {
        text = faxpipe::GetText16(last, 12, kResultTextUnits);
        if (text.size() > kResultTextUnits - 1)
            text.resize(kResultTextUnits - 1);
    }
    return hr;
}
