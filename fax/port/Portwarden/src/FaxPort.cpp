// A fax port's settings, its job table and the job path from the first byte to the hand-off.
#include "FaxPort.h"

#include <faxcommon/PipeClient.h>

#include <plat/secret.h>
#include <plat/system.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cstring>
#include <filesystem>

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
        plat::tracef("FaxPort: no pipe for port \"%s\". hr=%08.8Xh\n", settings_.portName.c_str(),
                     static_cast<unsigned>(hr));
}

FaxPort::~FaxPort()
{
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
    return runs_.count(user) != 0;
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
    bool runEnded = false;
    {
        // The job's record is ready in the moment it shows as printing: a cancel, an account or a
        // device mode its owner sends once it is seen is this print's, never undone by its start.
        std::lock_guard<std::mutex> l(PortLock());
        runEnded =
            run.compoundActive && run.headerJob != 0 && run.headerJob != jobId && RunEnded(run.headerJob);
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
    if (runEnded) {
        // Nothing else would end it, and this job is none of its parts: its pages go.
        plat::tracef("FaxPort: the print run of the compound fax \"%s\" (header job %u) ended before its end "
                     "marker; the compound is cancelled and job %u is a fax of its own.\n",
                     plat::toUtf8(run.compoundName).c_str(), run.headerJob, jobId);
        run.writer.Discard();
        run.compoundActive = run.trailerSeen = false;
        run.compoundName.clear();
        run.guid.clear();
        run.headerJob = 0;
    }
    run.block.fill(0);
    if (!run.compoundActive)
        run.compoundName.clear();
    HRESULT hr = S_OK;
    if (!run.writer.IsOpen() && !isMarker(document))
        hr = run.writer.Open();
    run.abort = FAILED(hr);
    if (FAILED(hr))
        plat::tracef("Error code %08.8Xh. (0 is normal)\n", static_cast<unsigned>(hr));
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
    std::wstring document, user;
    std::uint32_t jobId = 0;
    {
        std::lock_guard<std::mutex> l(PortLock());
        if (!current_)
            return FALSE;
        document = current_->document;
        user = current_->user;
        jobId = current_->jobId;
    }
    CompoundRun& run = RunOf(user);
    ParseJobMarkers(run, document);
    if (BeginsWith(document, kHeaderMarker))
        run.headerJob = jobId;
    bool cancel = false;
    {
        std::lock_guard<std::mutex> l(PortLock());
        PortJobRecord& record = FindOrAddJob(jobId);
        cancel = record.cancelRequested;
        record.result = cancel ? S_FALSE : E_FAIL;
    }
    const bool marker = isMarker(document);
    const bool handOff = !((marker || run.compoundActive) && (!run.compoundActive || !run.trailerSeen));
    const bool closeFile = handOff || run.abort;
    BOOL result = TRUE;
    if (!cancel && !run.abort) {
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
    {
        std::lock_guard<std::mutex> l(PortLock());
        current_.reset();
    }
    EndRunIfIdle(user);
    return result;
}
