// The fax monitor: the job's account to the port, the wait for the port's end of the job, the send
// dialog.
#include "faxwatch/FaxWatch.h"

#include <faxcommon/DevModeCredentials.h>
#include <faxcommon/FaxDialogsExports.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PrinterInfo.h>

#include <plat/clock.h>
#include <plat/com.h>
#include <plat/folders.h>
#include <plat/library.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace faxwatch {
namespace {

using faxpipe::GetU32;
using faxpipe::PutU32;

constexpr std::size_t kStateAt = 4;
constexpr std::size_t kBlockAt = 12;
constexpr std::size_t kBlockSize = 3364;
constexpr std::size_t kFaxIdAt = kBlockAt + 4;
constexpr std::size_t kFlagsAt = kBlockAt + 8;
constexpr std::size_t kRecipientsAt = kBlockAt + 1864;

std::filesystem::path folderOf(const Hooks& hooks)
{
    return hooks.programFolder.empty() ? plat::programDir() : hooks.programFolder;
}

void report(const Hooks& hooks, DWORD command, HRESULT hr, DWORD state = 0)
{
    if (hooks.onExchange)
        hooks.onExchange(command, hr, state);
}

// The hexadecimal number at the start of the text (after blanks, with an optional "0x"), as
// "%X%n" reads it: false when none is there; `used` gets the characters read.
bool readHex(std::string_view text, DWORD& value, std::size_t& used)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    const std::size_t first = i;
    unsigned long long v = 0;
    while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        v = std::min<unsigned long long>(v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10),
                                         0xFFFFFFFFull + 1);
        ++i;
    }
    if (i == first)
        return false;
    value = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(v); // an overflow reads as the largest
    used = i;
    return true;
}

// An 8204-byte request of the command for the job, with a record behind it when given.
std::string request(DWORD command, DWORD jobId, const FaxCredentials* record = nullptr)
{
    std::string r(faxpipe::kRequestSize, '\0');
    PutU32(r, 0, command);
    PutU32(r, 4, jobId);
    if (record)
        std::memcpy(r.data() + 12, record, sizeof *record);
    return r;
}

// Wipes a buffer that held an account.
void wipe(void* p, std::size_t n)
{
    volatile auto* b = static_cast<volatile unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = 0;
}

// The job's record, asked until the scheduler has it or the budget is spent.
faxutil::JOB_INFO_2W* readJob(const std::wstring& printer, DWORD jobId)
{
    faxutil::JOB_INFO_2W* job = nullptr;
    const std::uint64_t start = plat::tickMs();
    while (FAILED(faxutil::QueryJobInfo2(&job, printer, jobId))) {
        if (plat::tickMs() - start >= kJobReadBudgetMs)
            return nullptr;
        plat::sleepMs(kJobReadRetryMs);
    }
    return job;
}

// The account of the job's device mode, else of the printer's (the user's own, else its default).
HRESULT credentialsOf(const faxutil::JOB_INFO_2W* job, const std::wstring& printer, FaxCredentials& record)
{
    if (job)
        return faxcred::GetCredentialsFromDevMode(job->pDevMode, &record);
    faxutil::PRINTER_INFO_9W* own = nullptr;
    HRESULT hr = faxutil::QueryPrinterInfo9(&own, printer, faxutil::PRINTER_ACCESS_USE);
    if (SUCCEEDED(hr) && own->pDevMode) {
        hr = faxcred::GetCredentialsFromDevMode(own->pDevMode, &record);
    } else if (SUCCEEDED(hr)) {
        faxutil::PRINTER_INFO_2W* info = nullptr;
        hr = faxutil::QueryPrinterInfo2(&info, printer, faxutil::PRINTER_ACCESS_USE);
        if (SUCCEEDED(hr))
            hr = faxcred::GetCredentialsFromDevMode(info->pDevMode, &record);
        faxutil::FreePrinterInfo(info);
    }
    // The blocks held the user's account in the clear.
    if (own && own->pDevMode)
        wipe(own->pDevMode,
             sizeof(FaxCredentials) + faxcred::kDevModePublicSize + faxcred::kPrivateCredentialsAt);
    faxutil::FreePrinterInfo(own);
    return hr;
}

// Opens the send dialog of the completed job.
void openSendDialog(const std::wstring& printer, DWORD jobId, const faxutil::JOB_INFO_2W* job,
                    const JobInfo& info, const Hooks& hooks)
{
    const std::filesystem::path file = folderOf(hooks) / faxdlg::kFaxDialogsFile;
    if (!std::filesystem::is_regular_file(file))
        return;
    plat::SharedLibrary dialogs;
    if (!dialogs.load(file)) {
        plat::tracef("FaxWatch: %s\n", dialogs.error().c_str());
        return;
    }
    const auto show = dialogs.function<faxdlg::ShowDialogFn>("ShowDialog");
    const auto showEx = dialogs.function<faxdlg::ShowDialogExFn>("ShowDialogEx");
    const auto showJob = dialogs.function<faxdlg::ShowDialogJI2Fn>("ShowDialogJI2");
    if (!show)
        return;
    if (hooks.beforeDialog)
        hooks.beforeDialog();
    const HRESULT com = CoInitialize(nullptr);
    const unsigned char notify = (info.flags & kJobNoDeliveryNotify) ? 0 : 1;
    try {
        if (showJob && job)
            showJob(nullptr, printer.c_str(), job, info.faxId, notify, info.recipients.c_str());
        else if (showEx)
            showEx(nullptr, printer.c_str(), jobId, info.faxId, notify, info.recipients.c_str());
        else
            show(nullptr, printer.c_str(), info.faxId, notify, info.recipients.c_str());
    } catch (...) {
        plat::trace("FaxWatch: the send dialog ended with an exception");
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace

Command ParseCommand(const std::vector<std::string>& args)
{
    Command c;
    if (args.empty())
        return c;
    if (args.size() == 1 && plat::equalsNoCaseAscii(plat::trim(std::string_view(args[0])), "-ShowJournal")) {
        c.kind = Command::Kind::Journal;
        return c;
    }
    std::size_t used = 0;
    if (!readHex(args[0], c.jobId, used))
        return c;
    std::string printer;
    if (args.size() >= 2) {
        printer = args[1];
    } else {
        printer = args[0].substr(used);
        printer.erase(0, printer.find_first_not_of(' '));
    }
    c.printer = printer.empty() ? std::wstring(kDefaultPrinter) : plat::fromCodePage(printer);
    c.kind = Command::Kind::Job;
    return c;
}

bool ReadJobInfoReply(std::string_view reply, JobInfo& info)
{
    info = JobInfo{};
    if (reply.size() < kStateAt + 4)
        return false;
    info.state = GetU32(reply, kStateAt);
    if (info.state != kJobCompleted)
        return true;
    if (reply.size() < kBlockAt + kBlockSize)
        return false;
    info.faxId = GetU32(reply, kFaxIdAt);
    info.flags = GetU32(reply, kFlagsAt);
    // The numbers up to the empty one, within the block; a number cut at the block's end is dropped.
    std::u16string units(kRecipientUnits, u'\0');
    std::memcpy(units.data(), reply.data() + kRecipientsAt, kRecipientUnits * 2);
    std::size_t at = 0;
    while (at < units.size() && units[at] != u'\0') {
        const std::size_t end = units.find(u'\0', at);
        if (end == std::u16string::npos)
            break;
        info.recipients += plat::fromUtf16(std::u16string_view(units).substr(at, end - at));
        info.recipients += L'\0';
        at = end + 1;
    }
    info.recipients += L'\0';
    return true;
}

int RunJournalMode(const Hooks& hooks)
{
    const std::filesystem::path file = folderOf(hooks) / faxdlg::kFaxDialogsFile;
    plat::SharedLibrary dialogs;
    if (!std::filesystem::is_regular_file(file) || !dialogs.load(file))
        return 0;
    const auto journal = dialogs.function<faxdlg::ShowLocalJournalFn>("ShowLocalJournal");
    if (!journal)
        return 0;
    if (hooks.beforeDialog)
        hooks.beforeDialog();
    const HRESULT com = CoInitialize(nullptr);
    try {
        journal(nullptr);
    } catch (...) {
        plat::trace("FaxWatch: the journal ended with an exception");
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

int RunJobMode(DWORD jobId, const std::wstring& printer, const Hooks& hooks)
{
    std::wstring server = L"\\\\.";
    std::wstring port = kDefaultPort;
    faxutil::PRINTER_INFO_2W* info = nullptr;
    if (SUCCEEDED(faxutil::QueryPrinterInfo2(&info, printer, faxutil::PRINTER_ACCESS_USE))) {
        if (info->pServerName)
            server = info->pServerName;
        if (info->pPortName)
            port = info->pPortName;
    }
    faxutil::FreePrinterInfo(info);
    if (jobId == 0 || jobId == 0xFFFFFFFF)
        return 0;

    faxutil::JOB_INFO_2W* job = readJob(printer, jobId);
    struct JobFree {
        faxutil::JOB_INFO_2W*& job;
        ~JobFree()
        {
            if (job && job->pDevMode)
                wipe(job->pDevMode,
                     sizeof(FaxCredentials) + faxcred::kDevModePublicSize + faxcred::kPrivateCredentialsAt);
            faxutil::FreePrinterInfo(job);
        }
    } jobFree{job};

    // The job's account to the port; the older command, with an empty record when there is none.
    FaxCredentials record{};
    const HRESULT found = credentialsOf(job, printer, record);
    std::string reply(faxpipe::kRequestSize, '\0');
    HRESULT sent = E_FAIL;
    if (SUCCEEDED(found)) {
        std::string r = request(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2, jobId, &record);
        sent = faxpipe::SendPortPipeRequest(server.c_str(), port.c_str(), r.data(), reply.data(),
                                            kReplyTimeoutMs);
        wipe(r.data(), r.size());
        report(hooks, faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS_2, sent);
    }
    if (FAILED(sent)) {
        if (FAILED(found))
            std::memset(&record, 0, sizeof record);
        std::string r = request(faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS, jobId, &record);
        const HRESULT hr = faxpipe::SendPortPipeRequest(server.c_str(), port.c_str(), r.data(), reply.data(),
                                                        kReplyTimeoutMs);
        wipe(r.data(), r.size());
        report(hooks, faxpipe::FAXWATCH_CMD_SET_JOB_CREDENTIALS, hr);
    }
    wipe(&record, sizeof record);
    wipe(reply.data(), reply.size());

    // The port's state of the job: failures and unknown jobs a limited number of times, a running
    // job for as long as it runs.
    // A port that could not be asked, or whose answers could not be read, to the end of the budget is
    // told to the user: the job's fax would otherwise go without a word.
    // One that has not answered for a few seconds is told at once, and asked on.
    JobInfo jobInfo;
    int budget = kPollFailureBudget;
    std::uint64_t failingSince = 0;
    bool noticed = false;
    const auto pause = [&hooks](std::uint64_t ms) {
        if (hooks.pause)
            hooks.pause(ms);
        else
            plat::sleepMs(ms);
    };
    const auto endNotice = [&] {
        if (std::exchange(noticed, false) && hooks.notice)
            hooks.notice({});
    };
    for (;;) {
        const std::string r = request(faxpipe::FAXWATCH_CMD_GET_JOB_INFO, jobId);
        reply.assign(faxpipe::kRequestSize, '\0');
        const HRESULT hr = faxpipe::SendPortPipeRequest(server.c_str(), port.c_str(), r.data(), reply.data(),
                                                        kReplyTimeoutMs);
        const bool read = SUCCEEDED(hr) && ReadJobInfoReply(reply, jobInfo) && jobInfo.state <= kJobCompoundPart;
        report(hooks, faxpipe::FAXWATCH_CMD_GET_JOB_INFO, hr, read ? jobInfo.state : kJobNone);
        if (!read) {
            if (failingSince == 0)
                failingSince = std::max<std::uint64_t>(plat::tickMs(), 1);
            else if (!noticed && plat::tickMs() - failingSince >= kPortNoticeMs && hooks.notice) {
                hooks.notice(kPortNotYetAskedText);
                noticed = true;
            }
        } else {
            failingSince = 0;
            endNotice();
        }
        if (!read || jobInfo.state == kJobNone) {
            if (budget == 0) {
                endNotice();
                if (!read && hooks.tell)
                    hooks.tell(kPortNotAskedText);
                return 0;
            }
            --budget;
            pause(kPollRetryMs);
            continue;
        }
        if (jobInfo.state == kJobRunning) {
            pause(kPollRunningMs);
            continue;
        }
        if (jobInfo.state == kJobCompleted)
            break;
        return 0; // completed without a hand-off of its own (a marker of a compound fax)
    }
    if (jobInfo.flags & kJobAskBeforeSend)
        openSendDialog(printer, jobId, job, jobInfo, hooks);
    return 0;
}

int RunFaxWatch(const std::vector<std::string>& args, const Hooks& hooks)
{
    const Command c = ParseCommand(args);
    switch (c.kind) {
    case Command::Kind::Journal:
        return RunJournalMode(hooks);
    case Command::Kind::Job:
        return RunJobMode(c.jobId, c.printer, hooks);
    case Command::Kind::Invalid:
        break;
    }
    return 0;
}

} // namespace faxwatch
