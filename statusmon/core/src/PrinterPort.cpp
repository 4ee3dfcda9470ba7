#include "statusmon/PrinterPort.h"

#include <cstring>
#include <vector>

#include "UserLog.h"
#include "statusmon/Spooler.h"

namespace {

// A creation argument: kept when not empty and at most 255 characters.
std::wstring fitted(const std::wstring& text)
{
    return text.size() <= PrinterPort::kNameLength ? text : std::wstring();
}

} // namespace

PrinterPort::PrinterPort(const std::wstring& portName, const std::wstring& printerName,
                         const std::wstring& modelName)
    : m_szPortName(fitted(portName)), m_szPrinterName(fitted(printerName)), m_szModelName(fitted(modelName))
{
}

// The process-wide history, zero at start.
std::array<JobEntry, PrinterPort::kJobCount>& PrinterPort::JobHistory()
{
    static std::array<JobEntry, kJobCount> history{};
    return history;
}

// The history entry of a job ID.
JobEntry* PrinterPort::historyEntry(std::int32_t jobId)
{
    for (JobEntry& e : JobHistory())
        if (e.nJobID == jobId)
            return &e;
    return nullptr;
}

// The first job-table entry with the status.
JobEntry* PrinterPort::firstWithStatus(std::uint8_t status)
{
    for (JobEntry& e : m_stJobTable)
        if (e.byStatus == status)
            return &e;
    return nullptr;
}

// The communication-error pattern.
void PrinterPort::SetCommunicationError(int code)
{
    SMLOG(L"IN SetCommunicationError()");
    const std::uint8_t pattern[8] = {
        0x0C, 0x00, static_cast<std::uint8_t>(code == 10 ? 0x11 : 0x01), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(m_byStatus, pattern, 8);
    m_bStatusShort = false;
    SMLOG(L"OUT SetCommunicationError()");
}

// A stopped queue is offline; then a paused, offline or blocked job pends and a spooling one spools.
int PrinterPort::GetSpoolerStatus()
{
    if (m_szPrinterName.empty())
        return 0;
    Spooler::Printer printer;
    if (!spoolerPrinter(printer)) {
        SMLOG(L"GetPrinter() error");
        return 0;
    }
    SMLOG(L"Printer Spooler Status : %x %x %x %x", printer.status & 0xFF, (printer.status >> 8) & 0xFF,
          (printer.status >> 16) & 0xFF, printer.status >> 24);
    int result = 0;
    if (printer.attributes & Spooler::kAttributeWorkOffline) {
        result = SPOOLER_JOB_PENDING;
    } else {
        std::vector<Spooler::Job> jobs;
        if (!spoolerJobs(jobs)) {
            SMLOG(L"EnumJobs() error");
            return 0;
        }
        bool spooling = false;
        for (const Spooler::Job& job : jobs) {
            if (job.status & (Spooler::kJobOffline | Spooler::kJobPaused | Spooler::kJobBlocked)) {
                result = SPOOLER_JOB_PENDING;
                break;
            }
            spooling = spooling || (job.status & Spooler::kJobSpooling);
        }
        if (result == 0 && spooling)
            result = SPOOLER_JOB_SPOOLING;
    }
    SMLOG(L"OUT PrinterPort::GetSpoolerStatus() return : %d", result);
    return result;
}

// Every spooler question from now on reads one snapshot.
void PrinterPort::BeginSpoolerSnapshot()
{
    m_bSpoolerSnapshot = true;
    m_snapshotPrinter.reset();
    m_snapshotJobs.reset();
    // The queue is asked now; its answer is read when the poll first needs it.
    m_pendingQuery.reset();
    if (!m_szPrinterName.empty())
        m_pendingQuery = std::make_unique<Spooler::PrinterQuery>(m_szPrinterName);
}

// The spooler is asked anew again.
void PrinterPort::EndSpoolerSnapshot()
{
    m_bSpoolerSnapshot = false;
    m_snapshotPrinter.reset();
    m_snapshotJobs.reset();
    m_pendingQuery.reset();
}

// The queue, read once per snapshot.
bool PrinterPort::spoolerPrinter(Spooler::Printer& printer)
{
    if (!m_bSpoolerSnapshot)
        return Spooler::GetPrinter(m_szPrinterName, printer);
    if (!m_snapshotPrinter) {
        Spooler::Printer read;
        const bool ok =
            m_pendingQuery ? m_pendingQuery->Read(read) : Spooler::GetPrinter(m_szPrinterName, read);
        m_pendingQuery.reset();
        m_snapshotPrinter.emplace(ok, read);
    }
    printer = m_snapshotPrinter->second;
    return m_snapshotPrinter->first;
}

// The queue's jobs, read once per snapshot (not at all when the queue read holds none).
bool PrinterPort::spoolerJobs(std::vector<Spooler::Job>& jobs)
{
    if (!m_bSpoolerSnapshot)
        return Spooler::EnumJobs(m_szPrinterName, jobs);
    if (!m_snapshotJobs) {
        // A queue the snapshot found without unfinished jobs has none to list.
        std::vector<Spooler::Job> read;
        const bool none = m_snapshotPrinter && m_snapshotPrinter->first &&
                          m_snapshotPrinter->second.jobsKnown && m_snapshotPrinter->second.jobs == 0;
        const bool ok = none || Spooler::EnumJobs(m_szPrinterName, read);
        m_snapshotJobs.emplace(ok, std::move(read));
    }
    jobs = m_snapshotJobs->second;
    return m_snapshotJobs->first;
}

// Jobs whose status is not exactly printed, deleted or complete.
int PrinterPort::GetSpoolerJobCount()
{
    if (m_szPrinterName.empty())
        return -1;
    std::vector<Spooler::Job> jobs;
    if (!spoolerJobs(jobs)) {
        SMLOG(L"EnumJobs() error");
        return 0;
    }
    int count = 0;
    for (const Spooler::Job& job : jobs)
        if (job.status != Spooler::kJobPrinted && job.status != Spooler::kJobDeleted &&
            job.status != Spooler::kJobComplete)
            ++count;
    SMLOG(L"Job Count (%d)\n", count);
    return count;
}

// No job on the device and none unfinished in the queue.
int PrinterPort::CheckNoJob()
{
    for (const JobEntry& e : m_stJobTable) {
        if (e.byStatus != 0) {
            SMLOG(L"CheckNoJob() returns FALSE.");
            return 0;
        }
    }
    const int result = GetSpoolerJobCount() == 0 ? 1 : 0;
    SMLOG(result ? L"CheckNoJob() returns TRUE." : L"CheckNoJob() returns FALSE.");
    return result;
}

// The first preparing job, marked as started in the history.
int PrinterPort::IsPreparing()
{
    JobEntry* e = firstWithStatus(8);
    if (!e)
        return 0;
    SMLOG(L"IsPreparing Job -->ID:%d,", e->nJobID);
    if (JobEntry* h = historyEntry(e->nJobID))
        h->bPrintingStarted = 1;
    return 1;
}

// The first printing job, marked as started in the history.
int PrinterPort::IsPrinting()
{
    JobEntry* e = firstWithStatus(1);
    if (!e)
        return 0;
    SMLOG(L"IsPrinting Job -->ID:%d,", e->nJobID);
    if (JobEntry* h = historyEntry(e->nJobID))
        h->bPrintingStarted = 1;
    return 1;
}

// A cancelled job that was seen printing and not yet reported, reported once.
int PrinterPort::IsCancelled()
{
    for (const JobEntry& e : m_stJobTable) {
        if (e.byStatus != 3)
            continue;
        JobEntry* h = historyEntry(e.nJobID);
        if (h && h->bPrintingStarted == 1 && h->bCancelHandled == 0) {
            h->bCancelHandled = 1;
            SMLOG(L"IsCancelled Job SUCCESS ==========================================-->ID:%d,", e.nJobID);
            return 1;
        }
        SMLOG(L"IsCancelled Job FAIL -->ID:%d, printingStarted = %d, cancelHandled = %d", e.nJobID,
              h ? h->bPrintingStarted : 0, h ? h->bCancelHandled : 0);
    }
    return 0;
}

// A finished job while no other job prepares or prints.
int PrinterPort::IsCompleted(int& bIsCancel)
{
    bIsCancel = IsCancelled();
    for (const JobEntry& e : m_stJobTable) {
        if (e.byStatus != 2 && e.byStatus != 3 && e.byStatus != 4)
            continue;
        if (IsPreparing() || IsPrinting())
            return 0;
        SMLOG(L"IsCompleted Job -->ID:%d,", e.nJobID);
        return 1;
    }
    return 0;
}

// Whether any job prepares or prints.
int PrinterPort::IsMultipleJobs()
{
    for (const JobEntry& e : m_stJobTable) {
        if (e.byStatus == 8 || e.byStatus == 1) {
            SMLOG(L"IsMultipleJobs Job -->ID:%d,", e.nJobID);
            return 1;
        }
    }
    return 0;
}

// An account error starting: the job's started mark is cleared.
int PrinterPort::IsJobAccountErrorStart()
{
    JobEntry* e = firstWithStatus(6);
    if (!e) {
        SMLOG(L"IsJobAccountErrorStart NO Job Acc Error ");
        return 0;
    }
    if (JobEntry* h = historyEntry(e->nJobID))
        h->bPrintingStarted = 0;
    return 1;
}

// An account error ending for a started job, counted once.
int PrinterPort::IsJobAccountErrorEnd()
{
    for (const JobEntry& e : m_stJobTable) {
        if (e.byStatus != 7)
            continue;
        if (JobEntry* h = historyEntry(e.nJobID); h && h->bPrintingStarted == 1) {
            h->bPrintingStarted = 0;
            return 1;
        }
    }
    SMLOG(L"IsJobAccountErrorEnd NO Job Acc Error ");
    return 0;
}

// An account error starting, else one ending.
int PrinterPort::IsCurrentJobAccountError()
{
    if (IsJobAccountErrorStart()) {
        SMLOG(L"IsJobAccountErrorStart Error ==========================================-");
        return 1;
    }
    const int end = IsJobAccountErrorEnd();
    SMLOG(end ? L"IsJobAccountErrorEnd Error ==========================================--"
              : L"IsCurrentJobAccountError NO Job Acc Error ");
    return end;
}

// Preparing on the device, or jobs in the queue while the device prints nothing.
int PrinterPort::CheckConditionPreparing()
{
    SMLOG(L"[%d]CheckConditionPreparing()", __LINE__);
    int result = 0;
    if (IsPreparing() && !IsPrinting())
        result = 1;
    else if (GetSpoolerJobCount() != 0 && !IsPrinting() && !CheckNoJob())
        result = 1;
    SMLOG(result ? L"[%d]CheckConditionPreparing()-- TRUE" : L"[%d]CheckConditionPreparing()-- FALSE",
          __LINE__);
    return result;
}

// The completion condition.
int PrinterPort::CheckConditionComplete(int& bIsCancel)
{
    return IsCompleted(bIsCancel) ? 1 : 0;
}

// A new job takes the first free entry; with none free the oldest goes.
int PrinterPort::RegisterJob(std::int32_t jobId)
{
    auto& history = JobHistory();
    if (historyEntry(jobId))
        return 1;
    for (JobEntry& e : history) {
        if (e.nJobID == 0) {
            e = JobEntry{};
            e.nJobID = jobId;
            return 1;
        }
    }
    for (int i = 0; i + 1 < kJobCount; ++i)
        history[i] = history[i + 1];
    history[kJobCount - 1] = JobEntry{};
    history[kJobCount - 1].nJobID = jobId;
    return 1;
}

// The text of a job status code.
const std::wstring& PrinterPort::GetJobStatusName(int code)
{
    static const wchar_t* const names[] = {L"",
                                           L"Process",
                                           L"Complete",
                                           L"Cancel",
                                           L"Saved",
                                           L"Pending",
                                           L"Account error start",
                                           L"Account error end",
                                           L"Preparing"};
    m_szJobStatusName = code >= 0 && code <= 8 ? names[code] : L"N/A";
    return m_szJobStatusName;
}

// The job table to the log.
void PrinterPort::DumpJobTable()
{
    SMLOG(L"Job Table From printer [%ls/%ls]", m_szPortName.c_str(), m_szModelName.c_str());
    SMLOG(L"==================================================");
    for (int i = 0; i < kJobCount; ++i)
        SMLOG(L" [%d] Job ID = %d, Status = %d\n", i, m_stJobTable[i].nJobID, m_stJobTable[i].byStatus);
    SMLOG(L"==================================================");
}
