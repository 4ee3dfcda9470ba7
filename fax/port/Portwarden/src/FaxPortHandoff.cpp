// Handing a finished job's page file to the fax server, and the send the port starts itself when
// the job's device mode leaves it to the port.
#include "FaxPort.h"

#include <faxcommon/AddressLookup.h>
#include <faxcommon/FaxJournalEntry.h>
#include <faxcommon/HeldForUser.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/StoredFax.h>

#include <faxcore/FaxRecords.h>

#include <faxcore/TelvoTypes.h>
#include <faxspool/KeptFiles.h>

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/hex.h>
#include <plat/replacefile.h>
#include <plat/secret.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr DWORD kRelayTimeoutMs = 120000;
constexpr std::uint64_t kDirectSendMs = 180000;
constexpr std::uint64_t kProgressStepMs = 2000;
// The steps in which a wait looks for the scheduler's cancel.
constexpr std::uint64_t kCancelStepMs = 250;
// How long a job's follow of its fax's jobs bears a journal that cannot be read (the fax server away).
constexpr std::uint64_t kFollowMs = 900000;
// How long after a send's start the journal may not list one of its jobs yet.
constexpr std::uint64_t kListedMs = 30000;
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
// How long a held fax released to its user waits for its send from Fax Options, looked at so often.
constexpr std::uint64_t kUsersSendMs = 1800000;
constexpr std::uint64_t kUsersSendStepMs = 500;
// How long a fax handed to its user's fax monitor waits once no monitor of theirs runs, before it is
// held for them (a send the monitor began shows in the journal meanwhile).
constexpr std::uint64_t kMonitorGoneMs = 1500;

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

// The fax server's journal as its pipe gives it to the port's user: false when it cannot be read.
bool readJournal(std::vector<faxpipe::FaxJournalEntry>& entries)
{
    return faxpipe::ReadFaxJournal(entries, kRelayTimeoutMs);
}

std::wstring recipientOf(const faxpipe::FaxJournalEntry& e)
{
    std::u16string recipient(e.Recipient, std::size(e.Recipient));
    recipient.resize(recipient.find(u'\0') == std::u16string::npos ? recipient.size() : recipient.find(u'\0'));
    return plat::fromUtf16(recipient);
}

// What the fax server's records tell of a send of the fax, asked after the server lost the task that
// sent it: false when the journal cannot be read; else `sent` says whether the send left jobs (the
// device took the fax, or refused its account), with their outcome and their list. A failed job
// never reached the device whole (a send cut off by the server's end is marked so by the next
// server), so it is no send of the fax.
bool sendOfFax(std::uint32_t faxId, bool& sent, HRESULT& result, std::wstring& jobList)
{
    std::vector<faxpipe::FaxJournalEntry> journal;
    if (!readJournal(journal))
        return false;
    sent = false;
    result = S_OK;
    jobList.clear();
    for (const faxpipe::FaxJournalEntry& e : journal) {
        if (e.RefFaxID != faxId || (e.JobState & 0xFF) == JS_FAILED || e.JobState == JS_READY)
            continue;
        sent = true;
        if (FAILED(refusalOf(e.JobState)))
            result = refusalOf(e.JobState);
        jobList += std::to_wstring(static_cast<std::int32_t>(e.JobID)) + L"\t" + recipientOf(e) + L"\r\n";
    }
    return true;
}

// The job identifiers of a send's job list ("id\trecipient" lines).
std::vector<std::uint32_t> jobsOfList(const std::wstring& list)
{
    std::vector<std::uint32_t> ids;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = std::min(list.find(L'\n', at), list.size());
        const std::wstring line = list.substr(at, end - at);
        wchar_t* stop = nullptr;
        const unsigned long id = std::wcstoul(line.c_str(), &stop, 10);
        if (stop != line.c_str() && id != 0 && id <= 0xFFFFFFFEul)
            ids.push_back(static_cast<std::uint32_t>(id));
        at = end + 1;
    }
    return ids;
}

// A state the journal will not change any more: stopped, or completed and not sending.
bool finalState(std::uint32_t state)
{
    const std::uint32_t low = state & 0xFF;
    return low == JS_STOPPED || ((state & JS_NOT_COMPLETED) == 0 && low != JS_SENDING);
}

// The journal's text of a final state, as its list shows it.
const wchar_t* stateText(std::uint32_t state)
{
    switch (state & 0xFF) {
    case JS_SENT:
        return L"Sent";
    case JS_CANCELED:
        return L"Cancelled";
    case JS_STOPPED:
        return L"Stop pressed";
    case JS_NO_ANSWER:
        return L"No answer";
    case JS_LINE_ERROR:
        return L"Line error";
    case JS_MEMORY_FULL:
        return L"No memory";
    case JS_LINE_BUSY:
        return L"Line busy";
    case JS_AUTH_FAILED:
        return L"Logon failed";
    case JS_NO_PERMISSION:
        return L"No permission";
    case JS_QUOTA_EXCEEDED:
        return L"Exceeded quota";
    case JS_PERMISSION_FAIL:
        return L"Permission fail";
    default:
        return L"Error";
    }
}

// A print job's hand-off to the fax server, kept from the server's taking of it to the job's end: a
// faxportd that ended in between (killed) leaves it, and the scheduler's next print of the job asks
// the server about that fax before it is handed again. It names the job by the scheduler's id that
// never repeats too: a new job of a scheduler whose job ids started again is not that job.
std::filesystem::path handoffFile(const std::wstring& printer, std::uint32_t jobId)
{
    return faxspool::KeptFile(faxspool::Kept::Handoff, printer, jobId);
}

// The wall clock's seconds, which the fax server's file times follow.
std::int64_t wallSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A hand-off of fax 0 is pending: written before the fax server was asked to take the job, with the
// time it was asked. Written whole or not at all; the next faxportd's print of the job reads it.
void keepHandoff(const std::filesystem::path& file, std::uint32_t faxId, const std::wstring& user,
                 const std::wstring& document, const std::wstring& uuid)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string text = std::to_string(faxId) + '\n' + plat::toUtf8(user) + '\n' + plat::toUtf8(document) +
                       '\n' + plat::toUtf8(uuid) + '\n';
    if (faxId == 0)
        text += std::to_string(wallSeconds()) + '\n';
    int error = 0;
    if (ec || !plat::replaceFile(file, text, plat::kKeepFileMode, &error))
        plat::tracef("%s(): the hand-off %s could not be kept (error %d).\n", "FaxPort::ProcessFaxData",
                     file.filename().c_str(), ec ? ec.value() : error);
}

// The fax id of the job's earlier hand-off, when one is kept for the same job: user, document and
// the scheduler's id that never repeats (none in a hand-off of a job without one).
std::optional<std::uint32_t> earlierHandoff(const std::filesystem::path& file, const std::wstring& user,
                                            const std::wstring& document, const std::wstring& uuid)
{
    std::ifstream in(file);
    std::string id, owner, title, kept;
    if (!std::getline(in, id) || !std::getline(in, owner) || !std::getline(in, title) ||
        owner != plat::toUtf8(user) || title != plat::toUtf8(document))
        return std::nullopt;
    std::getline(in, kept);
    if (kept != plat::toUtf8(uuid))
        return std::nullopt;
    char* end = nullptr;
    const unsigned long faxId = std::strtoul(id.c_str(), &end, 10);
    if (end == id.c_str() || *end != '\0' || faxId == 0 || faxId > 0xFFFFFFFEul)
        return std::nullopt;
    return static_cast<std::uint32_t>(faxId);
}

// How many seconds ago the job's pending hand-off asked the fax server to take the job, when one is
// kept for the same job.
std::optional<std::uint32_t> pendingHandoff(const std::filesystem::path& file, const std::wstring& user,
                                            const std::wstring& document, const std::wstring& uuid)
{
    std::ifstream in(file);
    std::string id, owner, title, kept;
    std::int64_t asked = 0;
    if (!std::getline(in, id) || id != "0" || !std::getline(in, owner) || !std::getline(in, title) ||
        !std::getline(in, kept) || owner != plat::toUtf8(user) || title != plat::toUtf8(document) ||
        kept != plat::toUtf8(uuid) || !(in >> asked))
        return std::nullopt;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(wallSeconds() - asked, 1, 86400));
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
std::wstring holdReason(HRESULT result, bool reached, bool sent, const PortSettings& settings,
                        bool accountOffered = true)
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
        if (!accountOffered)
            return L"The fax device" + at + L" asks for an account: no account set (the fax queue's printing "
                                            L"preferences, Advanced page).";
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

std::atomic<bool> g_waitsEnded{false};

} // namespace

void EndPortWaits(bool ended)
{
    g_waitsEnded = ended;
}

bool PortWaitsEnded()
{
    return g_waitsEnded.load();
}

bool FaxPort::AwaitConfirmer(std::uint32_t printJobId)
{
    const std::uint64_t start = plat::tickMs();
    for (;;) {
        {
            std::lock_guard<std::mutex> l(PortLock());
            if (Watched(FindOrAddJob(printJobId)))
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

// What the steps of a job's hand-off share: the job, its request to the fax server and its kept
// hand-off.
struct FaxPort::HandOff {
    PortSettings settings;
    std::uint32_t address = 0; // the device's, network byte order
    std::uint32_t jobId = 0;
    std::wstring document, user, uuid;
    std::wstring printer; // the printer's name
    std::string request;
    bool direct = false;  // the port sends it (numbers given, not asking before the send)
    bool confirm = false; // it asks before it is sent
    std::filesystem::path kept;
    std::uint32_t waiting = 0; // a fax stored before for the job that waits for its send
    // The journal's jobs of that fax before it was handed to its user: those that hold it, and any of
    // earlier sends that never reached the device.
    std::vector<std::uint32_t> waitingJobs;
    // An earlier print of it awaited its user's choice in Fax Options when its faxportd ended: that
    // choice is awaited again, made in the Fax Options still open.
    bool resumed = false;
};

// How a job's hand-off ended, which the end of the job writes in one place.
struct FaxPort::JobEnd {
    // Where the job's fax is: one state, each step moving it on.
    enum class State {
        Nothing, // nothing of it stored (the fax server not reached, or it did not take the fax)
        Stored,  // stored for this job and nothing sent of it yet
        // Stored and held in the journal for its user (no one confirmed it): the hand-off stays for
        // the release.
        Held,
        Dropped,   // stored, and nothing would show or send it: it goes
        Cancelled, // cancelled before anything of it was sent: its stored fax was deleted
        // The device has the fax: its jobs (followList) are followed in the journal without the port.
        Following,
        // A held fax released to its user: the follow awaits the user's send of it in Fax Options.
        AwaitingUser,
        // Handed to a fax monitor of its user that shows it in Fax Options: the follow awaits their
        // choice while one of their monitors runs.
        Shown,
        Sent, // its send began: the port's, or its user's from Fax Options
        // Not sent from Fax Options, it waits in the journal for its user again (the fax server's,
        // no longer this job's alone): the hand-off stays for the release.
        HeldUnsent,
        Declined, // its user chose not to send it
    };
    State state = State::Nothing;
    HRESULT result = S_OK;
    std::wstring reason; // why it is held; empty: told from the result and the step
    bool reached = true; // the fax server was reached
    bool accountOffered = true;
    std::uint32_t faxId = 0; // the job's stored fax
    std::wstring jobs;       // the send's job list
    std::wstring followList;

    // Its stored fax is the job's alone: a cancel deletes it.
    bool StoredFax() const
    {
        return state == State::Stored || state == State::Held || state == State::Dropped ||
               state == State::AwaitingUser || state == State::Shown;
    }
    bool HoldsForUser() const { return state == State::Held || state == State::HeldUnsent; }
    // A follow of the job ends it.
    bool Followed() const
    {
        return state == State::Following || state == State::AwaitingUser || state == State::Shown;
    }
};

namespace {

// Why a job whose fax the fax server did not hold for its user is held.
std::wstring notHeldReason(HRESULT held)
{
    wchar_t text[200];
    std::swprintf(
        text, 200,
        L"The fax server did not hold the fax for its user (error 0x%08X). Release the job to hand it again.",
        static_cast<unsigned>(held));
    return text;
}

// Asks the fax server to delete a stored fax nothing was sent of, with the jobs that hold it for
// its user; traced when it stays.
void deleteStoredFax(std::uint32_t faxId)
{
    const HRESULT hr = faxpipe::DeleteStoredFax(faxId, kRelayTimeoutMs);
    plat::tracef("%s(): fax %u of a cancelled job is deleted. hr=%.8Xh\n", "FaxPort::ProcessFaxData", faxId,
                 static_cast<unsigned>(hr));
}

} // namespace

HRESULT FaxPort::ProcessFaxData()
{
    HandOff h;
    h.settings = Settings();
    if (h.settings.network &&
        FAILED(faxaddr::ResolveIPv4Address(plat::fromCodePage(h.settings.deviceName), &h.address)))
        h.address = 0;
    std::wstring machine, account;
    faxspool::HANDLE printer = nullptr;
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (!current_)
            return E_UNEXPECTED;
        h.jobId = current_->jobId;
        machine = current_->machine;
        account = current_->account;
        h.document = current_->document;
        h.user = current_->user;
        h.uuid = current_->uuid;
        printer = current_->printer;
    }
    CompoundRun& run = RunOf(h.user);
    {
        std::lock_guard<std::mutex> l(PortLock());
        FindOrAddJob(h.jobId).pages = run.writer.PageCount();
    }
    h.request.assign(faxpipe::kRequestSize, '\0');
    PutU32(h.request, 0, faxpipe::FAXWATCH_CMD_PROCESS_JOB_2);
    PutU32(h.request, 12, kProcessBlockSize);
    PutU32(h.request, 16, h.jobId);
    putText(h.request, 20, run.writer.PagePath());
    putText(h.request, 540, machine);
    putText(h.request, 1060, account);
    putText(h.request, 1580, printerName(printer));
    putText(h.request, 2100, run.compoundActive ? run.compoundName : h.document);
    std::uint32_t flags;
    std::memcpy(&flags, run.block.data() + kBlockFlagsAt, 4);
    h.direct = !(flags & kFlagAskBeforeSend) &&
               (run.block[kBlockRecipientsAt] != 0 || run.block[kBlockRecipientsAt + 1] != 0);
    h.confirm = (flags & kFlagAskBeforeSend) != 0;
    h.printer = printerName(printer);
    h.kept = handoffFile(h.printer, h.jobId);
    h.resumed = faxspool::KeptAwaited(h.printer, h.jobId, h.uuid) == faxspool::Awaits::User;

    // Each step either gives the job's end or leaves the job to the next.
    JobEnd end;
    if (!RecoverEarlier(h, end)) {
        // A job that asks before it is sent is shown by the fax monitor of its owner's session;
        // without one nobody would ever see it, so it is held unless a monitor took it.
        const bool unconfirmed = h.confirm && !(h.resumed && h.waiting != 0) && !AwaitConfirmer(h.jobId);
        if (!Intake(h, end) && !CurrentJobCancelled()) {
            if (unconfirmed)
                HoldUnconfirmed(h, end);
            else if (h.direct)
                SendDirect(h, end);
            else if (h.waiting != 0)
                end.state = JobEnd::State::AwaitingUser;
        }
    }
    // Handed to the fax monitor that shows it in Fax Options: the job ends with its user's choice.
    if (h.confirm && h.waiting == 0 && end.state == JobEnd::State::Stored && SUCCEEDED(end.result) &&
        !CurrentJobCancelled())
        end.state = JobEnd::State::Shown;
    const HRESULT result = FinishJob(h, end);
    if (end.Followed())
        StartFollow([this, h, end] { Follow(h, end); });
    return result;
}

void FaxPort::StartFollow(std::function<void()> work)
{
    std::lock_guard<std::mutex> l(followsLock_);
    for (auto it = follows_.begin(); it != follows_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = follows_.erase(it);
        } else {
            ++it;
        }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    follows_.push_back(FollowThread{std::thread([work = std::move(work), done] {
                                        work();
                                        *done = true;
                                    }),
                                    done});
}

void FaxPort::EndFollows()
{
    std::list<FollowThread> follows;
    {
        std::lock_guard<std::mutex> l(followsLock_);
        follows.swap(follows_);
    }
    for (FollowThread& f : follows)
        f.thread.join();
}

// The job's end once its fax's jobs ended in the journal (or its cancel, or an outcome not known),
// told to the spooler; its hand-off goes once the spooler has it. A monitor's shutdown leaves both
// for the next faxportd's print of the job, which follows the fax again.
void FaxPort::Follow(HandOff h, JobEnd end)
{
    const bool device = end.state == JobEnd::State::Following;
    end.result = device ? FollowSend(h.jobId, end.followList, end.reason)
                        : AwaitUsersSend(h.jobId, h.waitingJobs, end);
    if (end.result == kWaitEnded)
        return;
    // The device's outcome ends the send; a wait for its user that told no other end (a cancel)
    // leaves the fax stored.
    if (device)
        end.state = JobEnd::State::Sent;
    else if (end.Followed())
        end.state = JobEnd::State::Stored;
    const HRESULT result = FinishJob(h, end, true);
    if (PortWaitsEnded())
        return;
    faxspool::HANDLE printer = nullptr;
    if (!faxspool::OpenPrinterW(h.printer.c_str(), &printer, nullptr))
        return;
    const bool told =
        TellJobEnd(*this, printer, h.jobId, SUCCEEDED(result), end.state == JobEnd::State::Declined);
    faxspool::ClosePrinter(printer);
    // Until the spooler has the end, what was awaited stays, so that a faxportd that ends first
    // leaves the job for the next one to release and follow again.
    if (told)
        faxspool::DropAwaited(h.printer, h.jobId);
    if (told && !end.HoldsForUser()) {
        std::error_code ec;
        std::filesystem::remove(h.kept, ec);
    }
}

// Handed before (by a faxportd that ended during its send, or held for its user): the fax server's
// journal of that fax tells whether it was sent (then the job ends as it did), waits for a send
// (then that fax is sent, no second one stored) or is gone (then it is handed again).
bool FaxPort::RecoverEarlier(HandOff& h, JobEnd& end)
{
    const std::optional<std::uint32_t> earlier = earlierHandoff(h.kept, h.user, h.document, h.uuid);
    if (!earlier)
        return false;
    bool sent = false, listed = false;
    std::vector<std::uint32_t> jobs;
    const auto listJobs = [&] {
        std::vector<faxpipe::FaxJournalEntry> journal;
        if (!readJournal(journal))
            return false;
        sent = listed = false;
        jobs.clear();
        for (const faxpipe::FaxJournalEntry& e : journal)
            if (e.RefFaxID == *earlier) {
                listed = true;
                const bool send = e.JobState != JS_READY && (e.JobState & 0xFF) != JS_FAILED;
                sent = sent || send;
                // A send its user made from the Fax Options still open is theirs, not an earlier one.
                if (!h.resumed || !send)
                    jobs.push_back(e.JobID);
            }
        return true;
    };
    // Shown in Fax Options by a faxportd killed before it held the fax for its user in the journal, as
    // one that stops does on its way out: it is held now, the choice in the Fax Options still open
    // awaited again; a fax its user deleted there meanwhile ends the job as their choice not to send it.
    if (listJobs() && !listed && h.resumed) {
        const HRESULT held = HoldForUser(*earlier);
        plat::tracef(
            "%s(): print job %u was shown in Fax Options as fax %u, not held for its user; held now. "
            "hr=%.8Xh\n",
            "FaxPort::ProcessFaxData", h.jobId, *earlier, static_cast<unsigned>(held));
        if (held == E_FE_RECORD_NOT_FOUND) {
            Declined(end);
            return true;
        }
        // Held all the same when the journal cannot be read again: its holding jobs are not known then.
        if (SUCCEEDED(held) && !listJobs())
            listed = true;
    }
    if (listed && (!sent || h.resumed)) {
        h.waiting = *earlier;
        h.waitingJobs = std::move(jobs);
    }
    bool sentBefore = false;
    HRESULT outcome = S_OK;
    std::wstring list;
    if (!h.direct || !sent || !sendOfFax(*earlier, sentBefore, outcome, list) || !sentBefore)
        return false;
    plat::tracef("%s(): print job %u was sent before as fax %u; it is not handed again.\n",
                 "FaxPort::ProcessFaxData", h.jobId, *earlier);
    // The job ends as the journal tells the send's end.
    end.faxId = *earlier;
    end.state =
        SUCCEEDED(outcome) && !jobsOfList(list).empty() ? JobEnd::State::Following : JobEnd::State::Sent;
    end.jobs = list.substr(0, kResultTextUnits - 1);
    end.result = outcome;
    end.followList = list;
    return true;
}

// The job's fax stored by the fax server (or the one stored before that waits): true when that
// ended the job (the server not reached, or it did not take the fax).
bool FaxPort::Intake(HandOff& h, JobEnd& end)
{
    if (h.waiting != 0) {
        plat::tracef("%s(): print job %u waits as fax %u; that fax is taken.\n", "FaxPort::ProcessFaxData", h.jobId,
                     h.waiting);
        end.faxId = h.waiting;
        end.state = JobEnd::State::Stored;
        std::lock_guard<std::mutex> l(PortLock());
        FindOrAddJob(h.jobId).faxId = h.waiting;
        return false;
    }
    // Kept pending before the ask: a faxportd that ends before it keeps the answer leaves it, and the
    // job's next print asks the fax server for the copy it stored since, not a second one.
    if (const std::optional<std::uint32_t> asked = pendingHandoff(h.kept, h.user, h.document, h.uuid)) {
        PutU32(h.request, 4, faxpipe::kIntakeSenderEnded);
        PutU32(h.request, 8, *asked);
    } else {
        keepHandoff(h.kept, 0, h.user, h.document, h.uuid);
    }
    std::string reply(faxpipe::kRequestSize, '\0');
    faxpipe::ExchangeEnd exchange;
    HRESULT result =
        faxpipe::SendFaxRelayRequest(nullptr, h.request.data(), reply.data(), kRelayTimeoutMs, nullptr, &exchange);
    // A fax server that went away while it was asked (a restart) is asked again once it is back,
    // told so: what the ended one stored of this job is then taken, not stored twice.
    if (FAILED(result) && serverCameBack(exchange)) {
        PutU32(h.request, 4, faxpipe::kIntakeAskedBefore);
        reply.assign(faxpipe::kRequestSize, '\0');
        result = faxpipe::SendFaxRelayRequest(nullptr, h.request.data(), reply.data(), kRelayTimeoutMs);
    }
    if (FAILED(result)) {
        plat::tracef("%s(): Failed to connect to %s while processing print job %u. hr=%.8Xh\n",
                     "FaxPort::ProcessFaxData", kServerName, h.jobId, static_cast<unsigned>(result));
        end.reached = false;
        end.result = result;
        return true;
    }
    end.result = static_cast<HRESULT>(GetU32(reply, 8));
    if (FAILED(end.result)) {
        plat::tracef("%s(): %s failed to process raster data of print job %u. hr=%.8Xh\n",
                     "FaxPort::ProcessFaxData", kServerName, h.jobId, static_cast<unsigned>(end.result));
        return true;
    }
    end.faxId = GetU32(reply, 4);
    end.state = JobEnd::State::Stored;
    if (IntakeAnsweredHook() && IntakeAnsweredHook()()) {
        end.result = kWaitEnded;
        return true;
    }
    keepHandoff(h.kept, end.faxId, h.user, h.document, h.uuid);
    std::lock_guard<std::mutex> l(PortLock());
    FindOrAddJob(h.jobId).faxId = end.faxId;
    return false;
}

std::function<bool()>& IntakeAnsweredHook()
{
    static std::function<bool()> hook;
    return hook;
}

// The stored fax waits in the journal for its user, the job held until it is released.
void FaxPort::HoldUnconfirmed(HandOff& h, JobEnd& end)
{
    const HRESULT held = HoldForUser(end.faxId);
    if (FAILED(held)) {
        // Nothing would show or send the stored fax: it goes, and the job's next print hands it anew.
        end.result = held;
        end.reason = notHeldReason(held);
        end.state = JobEnd::State::Dropped;
        return;
    }
    end.state = JobEnd::State::Held;
    end.result = HRESULT_FROM_WIN32(ERROR_NO_SUCH_LOGON_SESSION);
    end.reason =
        std::wstring(L"No one was there to confirm the fax before it is sent (no fax monitor of its user "
                     L"ran). Release it while its user is signed in, or with the option "
                     L"FaxAskBeforeSend=False.") +
        faxutil::kHeldForUserNote;
}

// The port's own send of the stored fax, followed in the journal to its end.
void FaxPort::SendDirect(HandOff& h, JobEnd& end)
{
    {
        std::lock_guard<std::mutex> l(PortLock());
        const PortJobRecord& record = FindOrAddJob(h.jobId);
        std::uint32_t f = 0;
        if (record.devMode.size() >= kDevModeFlagsAt + 4)
            std::memcpy(&f, record.devMode.data() + kDevModeFlagsAt, 4);
        end.accountOffered = record.credentials.has_value() || (f & kFlagHasCredentials) != 0;
    }
    std::wstring text;
    HRESULT sendResult = end.result;
    const HRESULT started = StartDirectSend(end.faxId, sendResult, text);
    // A port that ends meanwhile leaves the hand-off for the next one, which asks the journal.
    if (started == kWaitEnded) {
        end.result = started;
        return;
    }
    end.state = JobEnd::State::Sent;
    end.result = FAILED(started) ? started : sendResult;
    if (SUCCEEDED(started) && SUCCEEDED(end.result)) {
        end.jobs = text;
        // The device has the fax: the job ends as the journal tells each of its jobs' ends.
        if (!jobsOfList(text).empty())
            end.state = JobEnd::State::Following;
        end.followList = text;
    }
}

// The job's end, written once: its record, its kept hand-off, its credentials, and a cancel that
// came before anything of its fax was sent (its stored fax deleted).
HRESULT FaxPort::FinishJob(const HandOff& h, JobEnd& end, bool followEnded)
{
    // A port that ends meanwhile leaves the hand-off for the next one, which asks the journal.
    if (end.result == kWaitEnded)
        return end.result;
    const bool cancelled = JobCancelled(h.jobId);
    // What the next faxportd needs to follow the job again is kept before the fax is handed on. A
    // fax for Fax Options whose wait could not be kept is not shown: it waits in the journal for its
    // user, the job held, so that no end of this faxportd loses it or has it stored again.
    if (end.Followed()) {
        const faxspool::Awaits awaits =
            end.state != JobEnd::State::Following ? faxspool::Awaits::User : faxspool::Awaits::Device;
        if (!faxspool::KeepAwaited(h.printer, h.jobId, h.uuid, awaits)) {
            plat::tracef("%s(): what print job %u awaits could not be kept.\n", "FaxPort::FinishJob",
                         h.jobId);
            if (end.state == JobEnd::State::Shown && !cancelled)
                end.result = HoldShown(
                    h.jobId, end,
                    L"The fax was not shown in Fax Options: the fax port could not keep what the job "
                    L"awaits. It waits in the fax journal for its user.");
        }
    }
    if ((cancelled || end.state == JobEnd::State::Dropped) && end.StoredFax()) {
        deleteStoredFax(end.faxId);
        if (cancelled) {
            end.result = S_FALSE;
            end.reason.clear();
            // A cancel that came as the fax was handed to its user leaves the follow to end the job.
            if (!end.Followed())
                end.state = JobEnd::State::Cancelled;
        }
    }
    std::lock_guard<std::mutex> l(PortLock());
    PortJobRecord& record = FindOrAddJob(h.jobId);
    // The hand-off goes once the spooler has the job's end (DropHandoff): until then the job's next
    // print finds it.
    record.handoff =
        !end.HoldsForUser() && !end.Followed() && !followEnded ? h.kept : std::filesystem::path();
    record.declined = end.state == JobEnd::State::Declined;
    if (end.Followed()) {
        // The port lets go of the job; its follow ends it. A fax handed to its user is the fax
        // monitor's to show now. The scheduler holds the job meanwhile: what is awaited was kept, so
        // that the next faxportd releases it and follows it again should this one end first.
        record.following = true;
        const bool awaitUser = end.state != JobEnd::State::Following;
        const std::wstring at = h.settings.network ? L" at " + plat::fromCodePage(h.settings.deviceName)
                                                   : std::wstring(L" on USB");
        record.awaitedReason =
            (awaitUser
                 ? std::wstring(L"The fax waits in Fax Options for its user to send it or not.")
                 : L"The fax device" + at + L" took the fax: it may send it even if this job is cancelled.") +
            faxutil::kAwaitedNote;
        if (awaitUser) {
            record.completed = true;
            record.result = S_OK;
        }
        record.faxId = end.faxId;
        record.text = end.jobs;
        record.deviceAddress = h.address;
        forgetCredentials(record);
        endFollows_ = true;
        return S_OK;
    }
    record.following = false;
    record.awaitedReason.clear();
    // Told with this print's answer: nothing is awaited any more. The follow's end drops it once told.
    if (!followEnded)
        faxspool::DropAwaited(h.printer, h.jobId);
    record.completed = true;
    record.result = end.result;
    if (end.faxId != 0)
        record.faxId = end.faxId;
    if (!end.jobs.empty()) {
        record.text = end.jobs;
        record.deviceAddress = h.address;
    }
    if (FAILED(end.result))
        record.holdReason = !end.reason.empty()
                                ? end.reason
                                : holdReason(end.result, end.reached, end.state == JobEnd::State::Sent,
                                             h.settings, end.accountOffered || !h.direct);
    forgetCredentials(record);
    return end.result;
}

HRESULT FaxPort::HoldForUser(std::uint32_t faxId, std::uint32_t printJobId)
{
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    PutU32(request, 0, faxpipe::FAXWATCH_CMD_FAX_HOLD_FOR_USER);
    PutU32(request, 4, faxId);
    PutU32(request, 12, kSendBlockSize);
    putText(request, kSendPortAt, plat::fromCodePage(Name()));
    {
        std::lock_guard<std::mutex> l(PortLock());
        const PortJobRecord& record = FindOrAddJob(printJobId != 0 ? printJobId : CurrentJobIdLocked());
        if (record.devMode.size() >= kDevModeRecipientsAt + 1500)
            std::memcpy(request.data() + kSendRecipientsAt, record.devMode.data() + kDevModeRecipientsAt, 1500);
        PutU32(request, faxpipe::kHoldPagesAt, record.pages);
    }
    const HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kRelayTimeoutMs);
    plat::tracef("%s(): fax %u is held for its user. hr=%.8Xh\n", "FaxPort::HoldForUser", faxId,
                 static_cast<unsigned>(hr));
    return hr;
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
    bool cancelSent = false, ended = false;
    while (plat::tickMs() - begun < kDirectSendMs && !PortWaitsEnded()) {
        // The scheduler's cancel of the job cancels the send, as the send dialog's cancel does: the
        // device takes no page after the one it has.
        if (!cancelSent && CurrentJobCancelled()) {
            std::string cancel(faxpipe::kRequestSize, '\0'), answer(faxpipe::kRequestSize, '\0');
            PutU32(cancel, 0, faxpipe::FAXWATCH_CMD_FAX_CANCEL_SEND);
            PutU32(cancel, 4, GetU32(progressRequest, 4));
            cancelSent = SUCCEEDED(faxpipe::SendFaxRelayRequest(nullptr, cancel.data(), answer.data(), kRelayTimeoutMs));
            plat::tracef("%s(): the print job of fax %u was cancelled; so is its send.\n", "FaxPort::StartDirectSend",
                         faxId);
        }
        std::string progress(faxpipe::kRequestSize, '\0');
        const HRESULT exchange =
            faxpipe::SendFaxRelayRequest(nullptr, progressRequest.data(), progress.data(), kRelayTimeoutMs);
        if (SUCCEEDED(exchange))
            last = progress;
        const std::uint32_t state = SUCCEEDED(exchange) ? GetU32(progress, 4) : 1;
        if (state == 1) {
            WaitStep(kProgressStepMs, cancelSent ? 0 : CurrentJobId());
            continue;
        }
        if (state == 2) {
            result = static_cast<HRESULT>(GetU32(progress, 8));
            ended = true;
            break;
        }
        // The server does not know the task: it ended and a new one runs. Its records tell whether the
        // send reached the device (then it is not sent again) or was lost with it (then it starts anew).
        bool sent = false;
        HRESULT outcome = S_OK;
        std::wstring jobs;
        if (!sendOfFax(faxId, sent, outcome, jobs)) {
            result = E_FAIL;
            ended = true;
            break;
        }
        if (sent) {
            result = outcome;
            last.assign(faxpipe::kRequestSize, '\0');
            faxpipe::PutText16(last, 12, faxpipe::kRequestDataSize, jobs);
            ended = true;
            break;
        }
        // A cancelled fax is never started again: the task the cancel reached is gone with the server.
        if (CurrentJobCancelled()) {
            plat::tracef("%s(): %s lost the cancelled send of fax %u; it is not started again.\n",
                         "FaxPort::StartDirectSend", kServerName, faxId);
            result = HRESULT_FROM_WIN32(ERROR_CANCELLED);
            ended = true;
            break;
        }
        if (starts == kMaxSendStarts) {
            result = E_FAIL;
            ended = true;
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
    if (!ended && PortWaitsEnded())
        return kWaitEnded;
    if (!ended) {
        // A send still under way when the wait ends goes on at the fax server: its jobs as the
        // journal lists them are followed.
        bool sent = false;
        HRESULT outcome = S_OK;
        std::wstring jobs;
        if (sendOfFax(faxId, sent, outcome, jobs) && sent) {
            last.assign(faxpipe::kRequestSize, '\0');
            faxpipe::PutText16(last, 12, faxpipe::kRequestDataSize, jobs);
        }
    }
    if (SUCCEEDED(result) && !last.empty()) {
        text = faxpipe::GetText16(last, 12, kResultTextUnits);
        if (text.size() > kResultTextUnits - 1)
            text.resize(kResultTextUnits - 1);
    }
    return hr;
}

HRESULT FaxPort::AwaitUsersSend(std::uint32_t printJobId, const std::vector<std::uint32_t>& before,
                                JobEnd& end)
{
    const std::uint64_t begun = plat::tickMs();
    std::uint64_t gone = 0; // since when no fax monitor of its user that was shown it runs
    for (;;) {
        std::vector<faxpipe::FaxJournalEntry> journal;
        const bool read = readJournal(journal);
        if (read) {
            bool held = false, sent = false;
            std::vector<std::uint32_t> holding; // the jobs that held it for its user
            for (const faxpipe::FaxJournalEntry& e : journal) {
                if (e.RefFaxID != end.faxId)
                    continue;
                held = held || e.JobState == JS_READY;
                const bool earlier = std::find(before.begin(), before.end(), e.JobID) != before.end();
                sent = sent || (e.JobState != JS_READY && !earlier);
                if (e.JobState == JS_READY && earlier)
                    holding.push_back(e.JobID);
            }
            // A send of it made its jobs: the job ends as an ask-before-send job does once handed.
            // The jobs that held it go, also those of numbers its user changed in Fax Options.
            if (sent) {
                if (!holding.empty()) {
                    const HRESULT hr = faxpipe::DeleteJournalJobs(holding, kRelayTimeoutMs);
                    plat::tracef(
                        "%s(): fax %u was sent from Fax Options; its %zu jobs that held it go. hr=%.8Xh\n",
                        "FaxPort::AwaitUsersSend", end.faxId, holding.size(), static_cast<unsigned>(hr));
                }
                end.state = JobEnd::State::Sent;
                return S_OK;
            }
            // Gone with the jobs that held it: its user closed Fax Options without sending it.
            if (!held && end.state != JobEnd::State::Shown)
                return Declined(end);
        }
        if (PortWaitsEnded()) {
            // Kept for the next faxportd's print of the job, which takes it from the journal.
            if (end.state == JobEnd::State::Shown)
                HoldShown(printJobId, end, L"");
            return kWaitEnded;
        }
        // The scheduler's cancel deletes the fax (FinishJob), unless a send of it began.
        if (JobCancelled(printJobId))
            return S_FALSE;
        // The monitors shown it ended (killed, or Fax Options closed) with no send of it listed: what
        // the fax server has of it tells whether its user deleted it.
        if (end.state == JobEnd::State::Shown && read) {
            bool watched = false;
            {
                std::lock_guard<std::mutex> l(PortLock());
                watched = Watched(FindOrAddJob(printJobId));
            }
            if (watched)
                gone = 0;
            else if (gone == 0)
                gone = std::max<std::uint64_t>(plat::tickMs(), 1);
            else if (plat::tickMs() - gone >= kMonitorGoneMs)
                return HoldShown(printJobId, end,
                                 L"The fax was not sent: its fax monitor ended before its user chose in Fax "
                                 L"Options. It waits in the fax journal for its user.");
        }
        if (followsEnd_ || plat::tickMs() - begun >= kUsersSendMs) {
            const std::wstring why =
                L"The fax was not sent from Fax Options: it waits in the fax journal for its "
                L"user. Release the job to show it again.";
            if (end.state == JobEnd::State::Shown)
                return HoldShown(printJobId, end, why);
            end.state = JobEnd::State::HeldUnsent;
            end.reason = why + faxutil::kHeldForUserNote;
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        }
        WaitStep(kUsersSendStepMs, printJobId);
    }
}

bool FaxPort::DeclinedByUser(std::uint32_t printJobId)
{
    std::lock_guard<std::mutex> l(PortLock());
    for (const PortJobRecord& r : jobs_)
        if (r.printJobId == printJobId)
            return r.declined;
    return false;
}

std::wstring FaxPort::AwaitedReason(std::uint32_t printJobId)
{
    std::lock_guard<std::mutex> l(PortLock());
    for (const PortJobRecord& r : jobs_)
        if (r.printJobId == printJobId)
            return r.awaitedReason;
    return {};
}

void FaxPort::DropHandoff(std::uint32_t printJobId)
{
    std::filesystem::path kept;
    {
        std::lock_guard<std::mutex> l(PortLock());
        kept = std::exchange(FindOrAddJob(printJobId).handoff, {});
    }
    std::error_code ec;
    if (!kept.empty())
        std::filesystem::remove(kept, ec);
}

HRESULT FaxPort::Declined(JobEnd& end)
{
    end.state = JobEnd::State::Declined;
    end.reason = L"Its user chose not to send the fax.";
    return HRESULT_FROM_WIN32(ERROR_CANCELLED);
}

HRESULT FaxPort::HoldShown(std::uint32_t printJobId, JobEnd& end, const std::wstring& why)
{
    const HRESULT held = HoldForUser(end.faxId, printJobId);
    plat::tracef("%s(): fax %u of print job %u was not sent from Fax Options; it is held for its user. "
                 "hr=%.8Xh\n",
                 "FaxPort::AwaitUsersSend", end.faxId, printJobId, static_cast<unsigned>(held));
    // Its user deleted it in Fax Options.
    if (held == E_FE_RECORD_NOT_FOUND)
        return Declined(end);
    if (FAILED(held)) {
        // Nothing would show or send the stored fax: it goes, and the job's release hands it anew.
        end.state = JobEnd::State::Dropped;
        end.reason = notHeldReason(held);
        return held;
    }
    end.state = JobEnd::State::HeldUnsent;
    end.reason = why + faxutil::kHeldForUserNote;
    return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
}

bool FaxPort::JobCancelled(std::uint32_t printJobId)
{
    std::lock_guard<std::mutex> l(PortLock());
    return printJobId != 0 && FindOrAddJob(printJobId).cancelRequested;
}

bool FaxPort::CurrentJobCancelled()
{
    return JobCancelled(CurrentJobId());
}

void FaxPort::WaitStep(std::uint64_t ms, std::uint32_t untilCancelOf)
{
    const std::uint64_t until = plat::tickMs() + ms;
    for (std::uint64_t now = plat::tickMs(); now < until && !WaitsEnded(); now = plat::tickMs()) {
        if (untilCancelOf != 0 && JobCancelled(untilCancelOf))
            return;
        plat::sleepMs(std::min<std::uint64_t>(until - now, kCancelStepMs));
    }
}

HRESULT FaxPort::FollowSend(std::uint32_t printJobId, const std::wstring& jobList, std::wstring& reason)
{
    reason.clear();
    const std::vector<std::uint32_t> ids = jobsOfList(jobList);
    if (ids.empty())
        return S_OK;
    // The journal's entry of each job is its outcome: the port ends the print job once each is final,
    // following it for as long as the journal shows a job pending (a device redialling a busy line).
    // A journal that cannot be read for as long as kFollowMs, or no longer lists a job, leaves the
    // outcome unknown: the job is held saying so, never told sent.
    std::map<std::uint32_t, faxpipe::FaxJournalEntry> last;
    const std::uint64_t begun = plat::tickMs();
    std::uint64_t readAt = begun;
    for (;;) {
        std::vector<faxpipe::FaxJournalEntry> journal;
        if (readJournal(journal)) {
            readAt = plat::tickMs();
            std::map<std::uint32_t, faxpipe::FaxJournalEntry> now;
            for (const faxpipe::FaxJournalEntry& e : journal)
                if (std::find(ids.begin(), ids.end(), e.JobID) != ids.end())
                    now[e.JobID] = e;
            // A job listed before and gone, or never listed a while after its send's start.
            const bool gone = std::any_of(last.begin(), last.end(), [&](const auto& e) { return !now.count(e.first); });
            if (gone || (now.size() != ids.size() && readAt - begun >= kListedMs)) {
                reason = L"The fax's outcome is not known: the fax server's journal no longer lists its jobs. "
                         L"The fax journal shows what it has of them.";
                return E_FAIL;
            }
            for (auto& [id, e] : now)
                last[id] = e;
        } else if (plat::tickMs() - readAt >= kFollowMs) {
            plat::tracef("%s(): the journal could not be read for %u s.\n", "FaxPort::FollowSend",
                         static_cast<unsigned>(kFollowMs / 1000));
            reason = L"The fax's outcome is not known: the fax server's journal could not be read while the fax "
                     L"was sent. The fax journal shows its end once the fax server is back.";
            return E_FAIL;
        }
        const bool final = last.size() == ids.size() &&
                           std::all_of(last.begin(), last.end(), [](const auto& e) { return finalState(e.second.JobState); });
        if (final)
            break;
        if (PortWaitsEnded())
            return kWaitEnded;
        if (followsEnd_) {
            reason = L"The fax's outcome is not known: its fax port went while the fax was sent. The fax journal "
                     L"shows its end.";
            return E_FAIL;
        }
        // The scheduler's cancel ends the follow: the device has the fax already, which the cancel
        // cannot take back.
        if (JobCancelled(printJobId)) {
            reason = L"The fax job was cancelled after the fax device took the fax: the device may still send it. "
                     L"The fax journal shows its end.";
            return HRESULT_FROM_WIN32(ERROR_CANCELLED);
        }
        WaitStep(kProgressStepMs, printJobId);
    }
    const PortSettings settings = Settings();
    const std::wstring at = settings.network ? L" at " + plat::fromCodePage(settings.deviceName) : L" on USB";
    // Each job that was not sent, with the journal's text of its end.
    HRESULT outcome = S_OK;
    for (const std::uint32_t id : ids) {
        const faxpipe::FaxJournalEntry& e = last[id];
        if ((e.JobState & 0xFF) == JS_SENT)
            continue;
        std::wstring text = stateText(e.JobState);
        if ((e.JobState & 0xFF) == JS_PERMISSION_FAIL)
            text += L" (the number was refused)";
        else if ((e.JobState & 0xFF) == JS_FAILED && e.DeviceResult != 0)
            text += L" (device result " + std::to_wstring(e.DeviceResult) + L")";
        reason += (SUCCEEDED(outcome) ? L"The fax device" + at + L" ended the fax to " : std::wstring(L"; to ")) +
                  recipientOf(e) + L": " + text;
        if (SUCCEEDED(outcome))
            outcome = FAILED(refusalOf(e.JobState)) ? refusalOf(e.JobState) : E_FAIL;
    }
    if (!reason.empty())
        reason += L".";
    if (reason.size() > 500)
        reason = reason.substr(0, 496) + L" ...";
    return outcome;
}
