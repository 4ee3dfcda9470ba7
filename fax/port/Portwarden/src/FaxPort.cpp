// A fax port's settings, its job table and the job path from the first byte to the hand-off.
#include "FaxPort.h"

#include <faxcommon/PipeClient.h>
#include <faxspool/KeptFiles.h>

#include <plat/clock.h>
#include <plat/hex.h>
#include <plat/replacefile.h>
#include <plat/secret.h>
#include <plat/system.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

std::uint32_t u32At(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void putU32At(std::uint8_t* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// The size a device mode declares: dmSize + dmDriverExtra.
std::size_t devModeSize(const std::uint8_t* dm)
{
    std::uint16_t size, extra;
    std::memcpy(&size, dm + 68, 2);
    std::memcpy(&extra, dm + 70, 2);
    return static_cast<std::size_t>(size) + extra;
}

bool isMarker(const std::wstring& document)
{
    return BeginsWith(document, kMarkerPrefix);
}

// The steps of the watch of open compounds, in real time.
constexpr std::uint64_t kRunWatchStepMs = 500;
// The fax server's bound on taking a journal record of a compound given up.
constexpr DWORD kNoteTimeoutMs = 20000;
constexpr std::size_t kDevModeRecipientsAt = 224;
constexpr std::size_t kRecipientsBytes = 1500;

// Whether the document is the end marker (trailer or cancel) of the compound of that tag.
bool isEndOf(const std::wstring& document, const std::wstring& guid)
{
    for (const wchar_t* end : {kTrailerMarker, kCancelMarker})
        if (BeginsWith(document, end) && !guid.empty() && document.substr(std::wcslen(end)) == guid)
            return true;
    return false;
}

} // namespace

std::mutex& PortLock()
{
    static std::mutex lock;
    return lock;
}

bool TellJobEnd(FaxPort& port, faxspool::HANDLE printer, std::uint32_t jobId, bool ok, bool declined)
{
    using namespace faxspool;
    if (declined)
        return SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_CANCEL);
    if (ok)
        return SetJobW(printer, jobId, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
    DWORD needed = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &needed);
    std::vector<std::uint8_t> buffer(needed ? needed : sizeof(JOB_INFO_1W));
    std::wstring reason = port.HoldReason(jobId);
    if (!needed || !GetJobW(printer, jobId, 1, buffer.data(), needed, &needed))
        return false;
    auto* info = reinterpret_cast<JOB_INFO_1W*>(buffer.data());
    info->Status |= JOB_STATUS_PAUSED | JOB_STATUS_ERROR | JOB_STATUS_USER_INTERVENTION;
    // The scheduler shows why the job is held.
    if (!reason.empty())
        info->pStatus = reason.data();
    if (SetJobW(printer, jobId, 1, buffer.data(), 0))
        return true;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE again = nullptr;
    if (!info->pPrinterName || !OpenPrinterW(info->pPrinterName, &again, &admin))
        return false;
    const bool told = SetJobW(again, jobId, 1, buffer.data(), 0);
    ClosePrinter(again);
    return told;
}

bool BeginsWith(const std::wstring& document, const wchar_t* marker)
{
    return document.compare(0, std::wcslen(marker), marker) == 0;
}

FaxPort::FaxPort(const PortSettings& settings) : settings_(settings)
{
    const std::wstring pipe = faxpipe::FaxPipePath(nullptr, plat::fromCodePage(settings_.portName));
    const HRESULT hr = pipe_.Start(pipe);
    if (FAILED(hr))
        plat::tracef("FaxPort: no pipe for port \"%s\". hr=%.8Xh\n", settings_.portName.c_str(),
                     static_cast<unsigned>(hr));
    lastBusyMs_ = plat::tickMs();
    FindLeftCompounds();
    runWatch_ = std::thread([this] { WatchRuns(); });
}

FaxPort::~FaxPort()
{
    {
        std::lock_guard<std::mutex> w(watchLock_);
        watchEnd_ = true;
    }
    watchWake_.notify_all();
    runWatch_.join();
    followsEnd_ = true;
    EndFollows();
    pipe_.Stop();
    runs_.clear();
    std::lock_guard<std::mutex> l(PortLock());
    for (PortJobRecord& r : jobs_)
        if (r.credentials)
            plat::wipeSecret(&*r.credentials, sizeof *r.credentials);
    jobs_.clear();
    for (EarlyAccount& a : earlyAccounts_)
        plat::wipeSecret(&a.credentials, sizeof a.credentials);
}

std::string FaxPort::Name() const
{
    std::lock_guard<std::mutex> l(settingsLock_);
    return settings_.portName;
}

PortSettings FaxPort::Settings() const
{
    std::lock_guard<std::mutex> l(settingsLock_);
    return settings_;
}

// Stored first: settings that could not be kept are not used either, so the port after a restart
// is the port now.
HRESULT FaxPort::ApplySettings(const PortSettings& settings)
{
    std::lock_guard<std::mutex> apply(applyLock_);
    PortSettings copy = Settings();
    copy.deviceName = settings.deviceName;
    copy.community = settings.community;
    copy.network = settings.network;
    const HRESULT hr = copy.Save();
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> l(settingsLock_);
    settings_ = copy;
    return S_OK;
}

bool FaxPort::HasCurrentJob() const
{
    std::lock_guard<std::mutex> l(PortLock());
    return current_ != nullptr;
}

void FaxPort::DropCurrentJob()
{
    std::wstring user;
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (current_)
            user = current_->user;
        current_.reset();
    }
    EndRunIfIdle(user);
}

std::uint32_t FaxPort::CurrentJobId() const
{
    std::lock_guard<std::mutex> l(PortLock());
    return current_ ? current_->jobId : 0;
}

faxspool::HANDLE FaxPort::CurrentPrinter() const
{
    std::lock_guard<std::mutex> l(PortLock());
    return current_ ? current_->printer : nullptr;
}

PortJobRecord& FaxPort::FindOrAddJob(std::uint32_t printJobId)
{
    for (PortJobRecord& r : jobs_)
        if (r.printJobId == printJobId)
            return r;
    PortJobRecord r;
    r.printJobId = r.reportId = printJobId;
    jobs_.push_back(std::move(r));
    return jobs_.back();
}

PortJobRecord* FaxPort::FindJobByReportId(std::uint32_t reportId)
{
    for (PortJobRecord& r : jobs_)
        if (r.reportId == reportId)
            return &r;
    return nullptr;
}

std::vector<PortJobRecord> FaxPort::JobsCopy() const
{
    std::lock_guard<std::mutex> l(PortLock());
    return {jobs_.begin(), jobs_.end()};
}

bool FaxPort::HasOpenRun(const std::wstring& user) const
{
    std::lock_guard<std::mutex> l(PortLock());
    const auto it = runs_.find(user);
    return it != runs_.end() && (it->second->compoundActive || it->second->writer.IsOpen());
}

bool FaxPort::RunEnded(std::uint32_t headerJob)
{
    const PortJobRecord* header = nullptr;
    for (const PortJobRecord& r : jobs_)
        if (r.printJobId == headerJob)
            header = &r;
    bool followed = false;
    for (const EarlyWatcher& w : headerRuns_) {
        if (w.reportId != headerJob || !header || !OwnsJob(w.uid, *header))
            continue;
        if (w.process.running())
            return false;
        followed = true;
    }
    return followed;
}

bool FaxPort::NamedByRun(std::uint32_t jobId, std::uint32_t headerJob) const
{
    for (const EarlyWatcher& header : headerRuns_)
        if (header.reportId == headerJob)
            for (const EarlyWatcher& named : headerRuns_)
                if (named.reportId == jobId && named.uid == header.uid &&
                    named.process.pid() == header.process.pid())
                    return true;
    return false;
}

GivenUpCompound FaxPort::Describe(const CompoundRun& run, const wchar_t* why)
{
    GivenUpCompound given;
    given.machine = run.machine;
    given.account = run.account;
    given.document = run.compoundName.empty() ? L"PC fax" : run.compoundName;
    given.reason = why;
    given.pages = run.writer.PageCount();
    given.headerJob = run.headerJob;
    for (const PortJobRecord& r : jobs_)
        if (r.printJobId == run.headerJob && r.devMode.size() >= kDevModeRecipientsAt + kRecipientsBytes)
            given.recipients.assign(reinterpret_cast<const char*>(r.devMode.data()) + kDevModeRecipientsAt,
                                    kRecipientsBytes);
    return given;
}

GivenUpCompound FaxPort::GiveUp(CompoundRun& run, const wchar_t* why)
{
    GivenUpCompound given = Describe(run, why);
    plat::tracef("FaxPort: the compound fax \"%s\" (header job %u) is cancelled before its end marker: %s.\n",
                 plat::toUtf8(run.compoundName).c_str(), run.headerJob, plat::toUtf8(why).c_str());
    run.writer.Discard();
    run.compoundActive = run.trailerSeen = false;
    run.compoundName.clear();
    run.guid.clear();
    run.headerJob = 0;
    std::error_code ec;
    if (!run.kept.empty())
        std::filesystem::remove(std::exchange(run.kept, {}), ec);
    return given;
}

bool FaxPort::NoteGivenUp(const GivenUpCompound& given)
{
    std::string request(faxpipe::kRequestSize, '\0'), reply(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_ADD_CANCELLED_FAX);
    faxpipe::PutText16(request, 540, 520, given.machine);
    faxpipe::PutText16(request, 1060, 520, given.account);
    faxpipe::PutText16(request, 2100, 520, given.document);
    std::memcpy(request.data() + faxpipe::kCancelledRecipientsAt, given.recipients.data(),
                std::min(given.recipients.size(), kRecipientsBytes));
    faxpipe::PutU32(request, faxpipe::kCancelledPagesAt, given.pages);
    faxpipe::PutText16(request, faxpipe::kCancelledReasonAt, 80, given.reason);
    const HRESULT hr = faxpipe::SendFaxRelayRequest(nullptr, request.data(), reply.data(), kNoteTimeoutMs);
    plat::tracef(
        "FaxPort: the cancelled compound fax of header job %u is in the journal as job %u. hr=%.8Xh\n",
        given.headerJob, SUCCEEDED(hr) ? faxpipe::GetU32(reply, 4) : 0u, static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

namespace {

// A kept compound's fields, one a line: texts as the hexadecimal digits of their UTF-8.
std::string hexText(const std::wstring& text)
{
    const std::string utf8 = plat::toUtf8(text);
    return plat::hexEncode(utf8.data(), utf8.size());
}

bool readHexLine(std::istream& in, std::string& bytes)
{
    std::string line;
    bytes.clear();
    return std::getline(in, line) && plat::hexDecode(line, bytes) == std::string::npos;
}

} // namespace

void FaxPort::KeepCompound(CompoundRun& run)
{
    std::filesystem::path file;
    GivenUpCompound given;
    std::string printRun; // the process that printed it, as it named its header: "pid uid"
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (run.compoundActive && run.headerJob != 0) {
            file = faxspool::KeptFile(faxspool::Kept::Compound, plat::fromCodePage(Name()), run.headerJob);
            given = Describe(run, L"");
            // Its last document's pages may still be on their way to the page file.
            given.pages = std::max(given.pages, run.writer.PagesTaken());
            for (const EarlyWatcher& w : headerRuns_)
                if (w.reportId == run.headerJob && w.process.running())
                    printRun = std::to_string(w.process.pid()) + ' ' + std::to_string(w.uid);
        }
    }
    std::error_code ec;
    // A compound that ended, or gave way to another one, leaves nothing.
    if (!run.kept.empty() && run.kept != file)
        std::filesystem::remove(std::exchange(run.kept, {}), ec);
    if (file.empty())
        return;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::string text = hexText(given.machine) + '\n' + hexText(given.account) + '\n' +
                             hexText(given.document) + '\n' + std::to_string(given.pages) + '\n' +
                             plat::hexEncode(given.recipients.data(), given.recipients.size()) + '\n' +
                             hexText(run.guid) + '\n' + printRun + '\n';
    int error = 0;
    if (!ec && plat::replaceFile(file, text, plat::kKeepFileMode, &error))
        run.kept = file;
    else
        plat::tracef("FaxPort: the compound fax of header job %u could not be kept (error %d).\n",
                     run.headerJob, ec ? ec.value() : error);
}

void FaxPort::FindLeftCompounds()
{
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(faxspool::KeptFolder(faxspool::Kept::Compound), ec)) {
        const std::uint32_t headerJob = faxspool::KeptJobId(entry.path());
        if (headerJob == 0 ||
            entry.path().filename() !=
                faxspool::KeptFile(faxspool::Kept::Compound, plat::fromCodePage(Name()), headerJob)
                    .filename())
            continue;
        LeftCompound left;
        left.file = entry.path();
        left.given.headerJob = headerJob;
        left.given.reason = L"The port service ended before its end";
        std::ifstream in(entry.path());
        std::string machine, account, document, pages, recipients, guid;
        if (readHexLine(in, machine) && readHexLine(in, account) && readHexLine(in, document) &&
            std::getline(in, pages) && readHexLine(in, recipients)) {
            left.given.machine = plat::fromUtf8(machine);
            left.given.account = plat::fromUtf8(account);
            left.given.document = plat::fromUtf8(document);
            left.given.pages = static_cast<std::uint32_t>(std::strtoul(pages.c_str(), nullptr, 10));
            left.given.recipients = recipients;
            // Its print run may go on: what it prints from now on is a part of the cancelled compound.
            CancelledRun cancelled;
            std::uint32_t uid = 0;
            if (readHexLine(in, guid) && in >> cancelled.pid >> uid && cancelled.pid > 0) {
                cancelled.uid = uid;
                cancelled.guid = plat::fromUtf8(guid);
                std::lock_guard<std::mutex> l(PortLock());
                cancelledRuns_.push_back(std::move(cancelled));
            }
        } else {
            // Unreadable, it is cancelled all the same, under the name a compound without one has.
            left.given.document = L"PC fax";
        }
        leftCompounds_.push_back(std::move(left));
    }
}

bool FaxPort::PartOfCancelled(std::uint32_t jobId, const std::wstring& document)
{
    for (auto it = cancelledRuns_.begin(); it != cancelledRuns_.end(); ++it) {
        // Its end marker ends it.
        if (isEndOf(document, it->guid)) {
            cancelledRuns_.erase(it);
            return true;
        }
        for (const EarlyWatcher& w : headerRuns_)
            if (w.reportId == jobId && w.uid == it->uid && w.process.pid() == it->pid)
                return true;
    }
    return false;
}

void FaxPort::NoteLeftCompounds()
{
    for (auto it = leftCompounds_.begin(); it != leftCompounds_.end();) {
        if (!NoteGivenUp(it->given)) {
            ++it;
            continue;
        }
        std::error_code ec;
        std::filesystem::remove(it->file, ec);
        it = leftCompounds_.erase(it);
    }
}

bool FaxPort::FollowsUnderWay()
{
    std::lock_guard<std::mutex> l(followsLock_);
    return std::any_of(follows_.begin(), follows_.end(),
                       [](const FollowThread& f) { return !f.done->load(); });
}

void FaxPort::WatchRuns()
{
    std::uint64_t lastTick = plat::tickMs();
    std::unique_lock<std::mutex> w(watchLock_);
    while (
        !watchWake_.wait_for(w, std::chrono::milliseconds(kRunWatchStepMs), [this] { return watchEnd_; })) {
        w.unlock();
        if (!leftCompounds_.empty())
            NoteLeftCompounds();
        const bool following = FollowsUnderWay();
        std::vector<GivenUpCompound> given;
        {
            // A run is changed here only while no job prints on the port: the job path changes its
            // user's run only while that job is the port's. It stays in the table (a job starting may
            // hold it), idle, until its user's next job ends.
            std::lock_guard<std::mutex> l(PortLock());
            const std::uint64_t now = plat::tickMs();
            // A clock that jumped (a test's clock set or taken away) counts the port's time anew.
            if (now < lastBusyMs_ || now < lastTick || now - lastTick > 4 * kRunSilentMs || current_ ||
                following)
                lastBusyMs_ = now;
            lastTick = now;
            const std::uint64_t idle = now - lastBusyMs_;
            for (auto& [user, owned] : runs_) {
                CompoundRun& run = *owned;
                if (current_ || !run.compoundActive)
                    continue;
                if (run.headerJob != 0 && idle >= kRunGoneGraceMs && RunEnded(run.headerJob))
                    given.push_back(GiveUp(run, L"Its printing ended before its end"));
                else if (idle >= kRunSilentMs)
                    given.push_back(GiveUp(run, L"No part came for 10 minutes"));
            }
        }
        for (const GivenUpCompound& g : given)
            NoteGivenUp(g);
        w.lock();
    }
}

CompoundRun& FaxPort::RunOf(const std::wstring& user)
{
    std::lock_guard<std::mutex> l(PortLock());
    std::unique_ptr<CompoundRun>& run = runs_[user];
    if (!run)
        run = std::make_unique<CompoundRun>();
    return *run;
}

void FaxPort::EndRunIfIdle(const std::wstring& user)
{
    std::unique_ptr<CompoundRun> idle;
    {
        std::lock_guard<std::mutex> l(PortLock());
        auto it = runs_.find(user);
        if (it != runs_.end() && !it->second->compoundActive && !it->second->writer.IsOpen()) {
            idle = std::move(it->second);
            runs_.erase(it);
        }
    }
}

BOOL FaxPort::ParseJobMarkers(CompoundRun& run, const std::wstring& document)
{
    if (!isMarker(document))
        return TRUE;
    if (BeginsWith(document, kHeaderMarker)) {
        // Another compound fax than the open one: its pages are not this one's, and go.
        const std::wstring guid = document.substr(std::wcslen(kHeaderMarker));
        if (run.compoundActive && !run.guid.empty() && guid != run.guid) {
            run.writer.Discard();
            run.compoundName.clear();
        }
        run.guid = guid;
        run.compoundActive = true;
        run.trailerSeen = false;
        run.abort = false;
    } else if (BeginsWith(document, kTrailerMarker)) {
        run.trailerSeen = run.compoundActive;
    } else if (BeginsWith(document, kCancelMarker)) {
        run.abort = true;
        run.compoundActive = false;
        run.trailerSeen = false;
    }
    return TRUE;
}

// The job's level-2 information: machine, account, user and a copy of its device mode.
void FaxPort::GetJobInfo(faxspool::HANDLE printer, std::uint32_t jobId, PortJobContext& context,
                         std::vector<std::uint8_t>& devMode, bool& haveInfo)
{
    haveInfo = false;
    DWORD needed = 0;
    faxspool::GetJobW(printer, jobId, 2, nullptr, 0, &needed);
    if (needed == 0 || needed > (1u << 20))
        return;
    std::vector<std::uint8_t> buffer(needed, 0);
    if (!faxspool::GetJobW(printer, jobId, 2, buffer.data(), needed, &needed))
        return;
    const auto* info = reinterpret_cast<const faxspool::JOB_INFO_2W*>(buffer.data());
    haveInfo = true;
    context.machine = info->pMachineName ? info->pMachineName : L"";
    context.user = info->pUserName ? info->pUserName : L"";
    context.uuid = info->pParameters ? info->pParameters : L"";
    context.account =
        context.user.empty() ? L"N/A" : plat::fromUtf8(plat::computerName()) + L"\\" + context.user;
    if (info->pDevMode) {
        const auto* dm = static_cast<const std::uint8_t*>(info->pDevMode);
        const std::size_t size = std::min<std::size_t>(devModeSize(dm), 65536);
        devMode.assign(dm, dm + size);
    }
}

BOOL FaxPort::StartJob(std::uint32_t jobId, faxspool::HANDLE printer, const std::wstring& document)
{
    auto context = std::make_unique<PortJobContext>();
    context->jobId = jobId;
    context->document = document;
    context->printer = printer;
    std::vector<std::uint8_t> devMode;
    bool haveInfo = false;
    GetJobInfo(printer, jobId, *context, devMode, haveInfo);
    const std::wstring user = context->user;
    CompoundRun& run = RunOf(user);
    std::optional<GivenUpCompound> given;
    {
        // The job's record is ready in the moment it shows as printing: a cancel, an account or a
        // device mode its owner sends once it is seen is this print's, never undone by its start.
        std::lock_guard<std::mutex> l(PortLock());
        // A compound whose run ended is given up at its user's next job, which is none of its parts
        // and a fax of its own; a document the run named, and its own end marker, are its parts.
        if (run.compoundActive && run.headerJob != 0 && run.headerJob != jobId &&
            !isEndOf(document, run.guid) && !NamedByRun(jobId, run.headerJob) && RunEnded(run.headerJob))
            given = GiveUp(run, L"Its printing ended before its end");
        lastBusyMs_ = plat::tickMs();
        current_ = std::move(context);
        if (jobId != 0) {
            PortJobRecord& record = FindOrAddJob(jobId);
            // A cancel of an earlier print of the job is not this one's.
            record.cancelRequested = false;
            if (haveInfo) {
                record.devMode = std::move(devMode);
                record.owner = user;
            }
            // An account its owner gave before the job came.
            for (auto it = earlyAccounts_.begin(); it != earlyAccounts_.end();) {
                if (it->reportId != record.reportId) {
                    ++it;
                    continue;
                }
                if (!record.credentials && MayUseJob(faxpipe::PipeCaller{it->uid, 0, 0}, record)) {
                    record.credentials = it->credentials;
                    record.credentialsWithDomain = it->withDomain;
                }
                plat::wipeSecret(&it->credentials, sizeof it->credentials);
                it = earlyAccounts_.erase(it);
            }
        }
    }
    if (given)
        NoteGivenUp(*given);
    run.block.fill(0);
    if (!run.compoundActive)
        run.compoundName.clear();
    HRESULT hr = S_OK;
    if (!run.writer.IsOpen() && !isMarker(document))
        hr = run.writer.Open();
    run.abort = FAILED(hr);
    if (FAILED(hr))
        plat::tracef("Error code %.8Xh. (0 is normal)\n", static_cast<unsigned>(hr));
    if (run.compoundActive && run.compoundName.empty())
        run.compoundName = document.substr(0, 260);
    return SUCCEEDED(hr);
}

BOOL FaxPort::WriteJobData(const void* data, std::uint32_t size)
{
    std::wstring document, user;
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (!current_)
            return FALSE;
        document = current_->document;
        user = current_->user;
    }
    if (isMarker(document))
        return TRUE;
    return SUCCEEDED(RunOf(user).writer.Write(data, size));
}

BOOL FaxPort::EndJob(bool* follows)
{
    if (follows)
        *follows = false;
    endFollows_ = false;
    std::wstring document, user, machine, account;
    std::uint32_t jobId = 0;
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (!current_)
            return FALSE;
        document = current_->document;
        user = current_->user;
        jobId = current_->jobId;
        machine = current_->machine;
        account = current_->account;
    }
    CompoundRun& run = RunOf(user);
    ParseJobMarkers(run, document);
    if (BeginsWith(document, kHeaderMarker)) {
        run.headerJob = jobId;
        run.machine = machine;
        run.account = account;
    }
    bool cancel = false;
    {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord& record = FindOrAddJob(jobId);
        cancel = record.cancelRequested;
        record.result = cancel ? S_FALSE : E_FAIL;
    }
    const bool marker = isMarker(document);
    const bool handOff = !((marker || run.compoundActive) && (!run.compoundActive || !run.trailerSeen));
    // A part of a compound an ended faxportd left open, which the port's start cancelled: it goes
    // with it.
    bool dropped = false;
    {
        std::lock_guard<std::mutex> l(PortLock());
        dropped = !run.compoundActive && PartOfCancelled(jobId, document);
        if (dropped && !marker)
            FindOrAddJob(jobId).partOfCompound = true;
    }
    if (dropped)
        plat::tracef("FaxPort: print job %u is a part of a cancelled compound fax; it goes with it.\n",
                     jobId);
    const bool closeFile = handOff || run.abort || dropped;
    BOOL result = TRUE;
    if (!cancel && !run.abort && !dropped) {
        if (handOff) {
            run.writer.Finish();
            HRESULT status = run.writer.Status();
            if (SUCCEEDED(status)) {
                run.block.fill(0);
                const std::string& captured = run.writer.Block();
                if (!captured.empty()) {
                    const std::size_t n = std::min<std::size_t>(
                        std::min<std::size_t>(u32At(reinterpret_cast<const std::uint8_t*>(captured.data())),
                                              kJobParameterBlockSize),
                        captured.size());
                    std::memcpy(run.block.data(), captured.data(), n);
                    putU32At(run.block.data(),
                             std::min<std::uint32_t>(u32At(run.block.data()), kJobParameterBlockSize));
                    putU32At(run.block.data() + kBlockFaxParamAt,
                             std::min<std::uint32_t>(u32At(run.block.data() + kBlockFaxParamAt), 3556));
                } else {
                    status = E_FAIL;
                }
            }
            if (SUCCEEDED(status) && !marker) {
                std::lock_guard<std::mutex> l(PortLock());
                PortJobRecord& record = FindOrAddJob(jobId);
                const std::uint32_t reportId = u32At(run.block.data() + kBlockReportIdAt);
                if (reportId != 0)
                    record.reportId = reportId;
                // A device mode changed through the port pipe wins over the stream's.
                if (record.devMode.size() >= kDevModeFaxParamAt + 3556 &&
                    u32At(record.devMode.data() + kDevModeFaxParamAt) >= 3556)
                    std::memcpy(run.block.data() + kBlockFaxParamAt,
                                record.devMode.data() + kDevModeFaxParamAt, 3556);
            }
            if (SUCCEEDED(status)) {
                std::error_code ec;
                if (std::filesystem::exists(plat::toUtf8(run.writer.PagePath()), ec)) {
                    try {
                        status = ProcessFaxData();
                    } catch (...) {
                        status = E_UNEXPECTED;
                    }
                } else {
                    status = E_FAIL;
                }
            }
            if (FAILED(status)) {
                std::lock_guard<std::mutex> l(PortLock());
                PortJobRecord& record = FindOrAddJob(jobId);
                if (!record.completed || SUCCEEDED(record.result))
                    record.result = status;
            }
            run.compoundActive = false;
            run.trailerSeen = false;
            result = SUCCEEDED(status);
        } else {
            std::lock_guard<std::mutex> l(PortLock());
            FindOrAddJob(jobId).partOfCompound = true;
        }
    }
    // A job whose follow goes on is completed by it.
    const bool followed = endFollows_;
    endFollows_ = false;
    if (follows)
        *follows = followed;
    if (!followed) {
        std::lock_guard<std::mutex> l(PortLock());
        FaxPort::FindOrAddJob(jobId).completed = true;
    }
    if (closeFile) {
        // Nothing reads a page file once its run ends: the fax server keeps its own copy of one it
        // took, and a job held or printed again is written anew.
        run.writer.Discard();
    }
    if (!run.compoundActive)
        run.compoundName.clear();
    // While the job is the port's, so the watch of the runs leaves its run alone.
    KeepCompound(run);
    {
        std::lock_guard<std::mutex> l(PortLock());
        current_.reset();
        lastBusyMs_ = plat::tickMs();
    }
    EndRunIfIdle(user);
    return result;
}
