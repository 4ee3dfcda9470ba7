// IFaxStorage of the engine object: every step under the storage mutex and the object's lock, the
// traces, the reservations with their waits, and the deletions that reach across both files.
#include "CFaxCore.h"

#include "CFaxCoreCall.h"
#include "FaxDeviceSend.h"
#include "EngineSupport.h"
#include "RecordDump.h"

#include "plat/clock.h"
#include "plat/path.h"
#include "plat/pendingdelete.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/thread.h"
#include "plat/trace.h"

#include <cstring>

namespace {

constexpr std::size_t kRecordTraceUnits = 20000;
// Between two reservation attempts: long enough not to spin, short against any time-out.
constexpr DWORD kLockRetryMs = 5;

// Pointers in call lines show their low 32 bits.
unsigned Low32(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

// "INFINITE" or "%u ms".
std::string TimeoutText(ULONG ms)
{
    return ms == plat::kInfinite ? std::string("INFINITE") : std::to_string(ms) + " ms";
}

// The caller's process and thread, under a call line.
void TraceOwner(const TraceScope& scope)
{
    TraceLineA(scope, "   ProcessID=%.8Xh ThreadID=%.8Xh\n", plat::currentProcessId(),
               plat::currentThreadId());
}

// A failure outside the engine's facility is damage to the caller.
HRESULT MapError(HRESULT hr)
{
    return FAILED(hr) && !IsFaxCoreResult(hr) ? E_FE_DATA_DAMAGED : hr;
}

// Whether an attempt met another owner's reservation.
bool IsLockedResult(HRESULT hr)
{
    return hr == E_FE_HEADER_LOCKED || hr == E_FE_RECORD_LOCKED;
}

// The job methods' warning when the job file is not reserved whole by this object.
void WarnUnlocked(int wholeCount, const char* method)
{
    if (wholeCount <= 0)
        plat::tracef("CFaxCore::%s: Storage must be locked before call.\n", method);
}

} // namespace

// A new fax record named after its image file, "<data folder>/%09u"; no half-made record stays.
HRESULT CFaxCore::CreateEmptyFaxRecord(ULONG* pID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::CreateEmptyFaxRecord", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::CreateEmptyFaxRecord(pID=%.8Xh)\n", Low32(pID));
    StorageCall call(*this);
    DWORD id = 0;
    hr = m_faxRecs.CreateRecord(&id);
    if (FAILED(hr))
        return hr;
    hr = m_faxRecs.LockRecord(id, m_lockObjectID);
    FaxRecord record{};
    if (SUCCEEDED(hr))
        hr = m_faxRecs.GetRecord(id, &record, FAX_RECORD_SIZE);
    if (SUCCEEDED(hr)) {
        wchar_t name[16];
        std::swprintf(name, 16, L"%.9u", id);
        const std::u16string image = plat::toUtf16(plat::toWide(m_dataFolder / plat::toPath(name)));
        if (!m_dataFolder.empty() && image.size() < std::size(record.ImageFile))
            std::memcpy(record.ImageFile, image.c_str(), (image.size() + 1) * sizeof(char16_t));
        else
            plat::tracef("CFaxCore::CreateEmptyFaxRecord - no image file name for fax %u\n", id);
        hr = m_faxRecs.SetRecord(id, &record, FAX_RECORD_SIZE);
        m_faxRecs.UnlockRecord(id, m_lockObjectID);
    }
    if (FAILED(hr)) {
        m_faxRecs.DeleteRecord(id); // no half-made record stays
        return hr;
    }
    if (pID)
        *pID = id;
    return hr;
}

// A new job record.
HRESULT CFaxCore::CreateEmptyJobRecord(ULONG* pID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::CreateEmptyJobRecord", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::CreateEmptyJobRecord(pID=%.8Xh)\n", Low32(pID));
    StorageCall call(*this);
    WarnUnlocked(m_jobWholeLocks, "CreateEmptyJobRecord");
    DWORD id = 0;
    hr = m_jobRecs.CreateRecord(&id);
    if (pID)
        *pID = id;
    return hr;
}

// The first live fax.
HRESULT CFaxCore::GetFirstFaxID(ULONG* pID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::GetFirstFaxID", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::GetFirstFaxID(pID=%.8Xh)\n", Low32(pID));
    StorageCall call(*this);
    return hr = m_faxRecs.GetFirstID(pID);
}

// The live fax after ID.
HRESULT CFaxCore::GetNextFaxID(ULONG ID, ULONG* pID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::GetNextFaxID", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::GetNextFaxID(pID=%.8Xh, ID=%u)\n", Low32(pID), ID);
    StorageCall call(*this);
    return hr = m_faxRecs.GetNextID(ID, pID);
}

// The first live job.
HRESULT CFaxCore::GetFirstJobID(ULONG* pID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::GetFirstJobID", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::GetFirstJobID(pID=%.8Xh)\n", Low32(pID));
    StorageCall call(*this);
    WarnUnlocked(m_jobWholeLocks, "GetFirstJobID");
    return hr = m_jobRecs.GetFirstID(pID);
}

// The live job after ID.
HRESULT CFaxCore::GetNextJobID(ULONG ID, ULONG* pID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::GetNextJobID", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::GetNextJobID(pID=%.8Xh, ID=%u)\n", Low32(pID), ID);
    StorageCall call(*this);
    WarnUnlocked(m_jobWholeLocks, "GetNextJobID");
    return hr = m_jobRecs.GetNextID(ID, pID);
}

// The record trace of one read or write: the dump of a whole record, an empty text for any other size.
static void TraceRecord(const char* method, const char* what, bool fax, const void* buffer, ULONG size)
{
    TraceScope records(nullptr, nullptr, true);
    std::wstring dump;
    if (fax && size == FAX_RECORD_SIZE)
        dump = DumpFaxRecord(*static_cast<const FaxRecord*>(buffer), kRecordTraceUnits);
    else if (!fax && size == JOB_RECORD_SIZE)
        dump = DumpJobRecord(*static_cast<const JobRecord*>(buffer), kRecordTraceUnits);
    TraceLineW(records, L"%hs %hs:\n%ls", method, what, dump.c_str());
}

// A fax or job record into the caller's buffer, dumped when the record trace is on.
HRESULT CFaxCore::GetRecordOf(CRecords& file, bool fax, ULONG ID, LONG_PTR p, ULONG size)
{
    const char* method = fax ? "CFaxCore::GetFaxRecord" : "CFaxCore::GetJobRecord";
    HRESULT hr = S_OK;
    TraceScope scope(method, nullptr, m_traceStorage, &hr);
    auto* buffer = reinterpret_cast<void*>(p);
    TraceLineA(scope, "%s(ID=%i p=%.8Xh)\n", method, static_cast<int>(ID), Low32(buffer));
    StorageCall call(*this);
    hr = file.GetRecord(ID, buffer, size);
    if (m_traceRecords && hr == S_OK)
        TraceRecord(method, "loaded", fax, buffer, size);
    return hr;
}

// Stores a fax or job record from the caller's buffer, dumped first when the record trace is on.
HRESULT CFaxCore::SetRecordOf(CRecords& file, bool fax, ULONG ID, LONG_PTR p, ULONG size)
{
    const char* method = fax ? "CFaxCore::SetFaxRecord" : "CFaxCore::SetJobRecord";
    HRESULT hr = S_OK;
    TraceScope scope(method, nullptr, m_traceStorage, &hr);
    auto* buffer = reinterpret_cast<void*>(p);
    TraceLineA(scope, "%s(ID=%i p=%.8Xh)\n", method, static_cast<int>(ID), Low32(buffer));
    if (m_traceRecords && buffer)
        TraceRecord(method, "storing", fax, buffer, size);
    StorageCall call(*this);
    return hr = file.SetRecord(ID, buffer, size);
}

// The fax record into the caller's buffer.
HRESULT CFaxCore::GetFaxRecord(ULONG ID, LONG_PTR p, ULONG size)
{
    return GetRecordOf(m_faxRecs, true, ID, p, size);
}

// Stores the fax record from the caller's buffer.
HRESULT CFaxCore::SetFaxRecord(ULONG ID, LONG_PTR p, ULONG size)
{
    return SetRecordOf(m_faxRecs, true, ID, p, size);
}

// The job record into the caller's buffer.
HRESULT CFaxCore::GetJobRecord(ULONG ID, LONG_PTR p, ULONG size)
{
    return GetRecordOf(m_jobRecs, false, ID, p, size);
}

// Stores the job record from the caller's buffer.
HRESULT CFaxCore::SetJobRecord(ULONG ID, LONG_PTR p, ULONG size)
{
    return SetRecordOf(m_jobRecs, false, ID, p, size);
}

// A record's reservation, or the whole file's for ID 0.
HRESULT CFaxCore::LockAttempt(CRecords& file, ULONG ID)
{
    return ID != 0 ? file.LockRecord(ID, m_lockObjectID) : file.LockHeader(m_lockObjectID);
}

// Time-out 0: one attempt. Otherwise attempts under the storage mutex, which is let go between
// them (so the holder can release), with a short pause, until the time-out.
HRESULT CFaxCore::LockStorageOf(CRecords& file, int& wholeCount, ULONG ID, ULONG dwTimeoutMS)
{
    HRESULT hr = S_OK;
    if (dwTimeoutMS == 0) {
        std::lock_guard g(m_cs);
        hr = LockAttempt(file, ID);
    } else {
        const std::uint64_t start = plat::tickMs();
        for (;;) {
            {
                StorageCall call(*this);
                hr = LockAttempt(file, ID);
            }
            if (!IsLockedResult(hr))
                break;
            const std::uint64_t elapsed = plat::tickMs() - start;
            // Ticks are whole milliseconds: past the time-out, so the wait is never shorter.
            if (dwTimeoutMS != plat::kInfinite && elapsed > dwTimeoutMS)
                break;
            std::uint64_t pause = kLockRetryMs;
            if (dwTimeoutMS != plat::kInfinite)
                pause = std::min<std::uint64_t>(pause, dwTimeoutMS - elapsed + 1);
            plat::sleepMs(pause);
        }
    }
    if (SUCCEEDED(hr) && ID == 0) {
        std::lock_guard g(m_cs);
        ++wholeCount;
    }
    return MapError(hr);
}

// One level of the reservation fewer; the whole-file count goes down whatever the result.
HRESULT CFaxCore::UnlockStorageOf(CRecords& file, int& wholeCount, ULONG ID)
{
    StorageCall call(*this);
    if (ID != 0)
        return file.UnlockRecord(ID, m_lockObjectID);
    const HRESULT hr = file.UnlockHeader(m_lockObjectID);
    --wholeCount;
    return hr;
}

// A reservation call with its traces.
HRESULT CFaxCore::LockTraced(const char* method, CRecords& file, int& wholeCount, ULONG ID, ULONG dwTimeoutMS)
{
    HRESULT hr = S_OK;
    TraceScope scope(method, nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "%s(ID=%i Timeout=%s)\n", method, static_cast<int>(ID),
               TimeoutText(dwTimeoutMS).c_str());
    TraceOwner(scope);
    return hr = LockStorageOf(file, wholeCount, ID, dwTimeoutMS);
}

// A release call with its traces.
HRESULT CFaxCore::UnlockTraced(const char* method, CRecords& file, int& wholeCount, ULONG ID)
{
    HRESULT hr = S_OK;
    TraceScope scope(method, nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "%s(ID=%i)\n", method, static_cast<int>(ID));
    TraceOwner(scope);
    return hr = UnlockStorageOf(file, wholeCount, ID);
}

// Reserves a fax record, or the whole fax file for ID 0.
HRESULT CFaxCore::LockFaxStorage(ULONG ID, ULONG dwTimeoutMS)
{
    return LockTraced("CFaxCore::LockFaxStorage", m_faxRecs, m_faxWholeLocks, ID, dwTimeoutMS);
}

// Releases one level of a fax reservation.
HRESULT CFaxCore::UnlockFaxStorage(ULONG ID)
{
    return UnlockTraced("CFaxCore::UnlockFaxStorage", m_faxRecs, m_faxWholeLocks, ID);
}

// Reserves a job record, or the whole job file for ID 0.
HRESULT CFaxCore::LockJobStorage(ULONG ID, ULONG dwTimeoutMS)
{
    return LockTraced("CFaxCore::LockJobStorage", m_jobRecs, m_jobWholeLocks, ID, dwTimeoutMS);
}

// Releases one level of a job reservation.
HRESULT CFaxCore::UnlockJobStorage(ULONG ID)
{
    return UnlockTraced("CFaxCore::UnlockJobStorage", m_jobRecs, m_jobWholeLocks, ID);
}

// LockFaxStorage.
HRESULT CFaxCore::LockStorage(ULONG ID, ULONG dwTimeoutMS)
{
    return LockFaxStorage(ID, dwTimeoutMS);
}

// UnlockFaxStorage.
HRESULT CFaxCore::UnlockStorage(ULONG ID)
{
    return UnlockFaxStorage(ID);
}

// Walks the job file from its first live record.
HRESULT CFaxCore::JobsOfFax(DWORD fax, std::vector<DWORD>& jobs)
{
    StorageCall call(*this);
    DWORD id = 0;
    HRESULT hr = m_jobRecs.GetFirstID(&id);
    JobRecord job{};
    while (hr == S_OK) {
        if (SUCCEEDED(m_jobRecs.GetRecord(id, &job, JOB_RECORD_SIZE)) && job.RefFaxID == fax)
            jobs.push_back(id);
        hr = m_jobRecs.GetNextID(id, &id);
    }
    return FAILED(hr) ? hr : S_OK;
}

// Only a file in the data folder, named there by the engine, is the engine's to delete.
void CFaxCore::DeleteImageFile(const FaxRecord& fax)
{
    std::size_t n = 0;
    while (n < std::size(fax.ImageFile) && fax.ImageFile[n] != 0)
        ++n;
    if (n == 0 || n == std::size(fax.ImageFile))
        return;
    const std::filesystem::path image = plat::toPath(plat::fromUtf16(std::u16string_view(fax.ImageFile, n)));
    const std::filesystem::path name = image.filename();
    if (m_dataFolder.empty() || image.lexically_normal() != (m_dataFolder / name).lexically_normal() ||
        name.empty() || name == "." || name == "..") {
        plat::tracef("CFaxCore - the image file %s lies outside the data folder and is left in place.\n",
                     image.c_str());
        return;
    }
    if (!plat::deleteFileOrAtRestart(image))
        plat::tracef("CFaxCore - the image file %s cannot be deleted.\n", image.c_str());
    // The debug copies of its pages go with it.
    RemoveDebugPageFiles(image);
}

// The reservations are waited for without holding the storage mutex, so the callers holding them can
// let them go; each step then runs under the mutex on its own.
HRESULT CFaxCore::DeleteFaxRecord(ULONG ID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::DeleteFaxRecord", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::DeleteFaxRecord(ID=%i)\n", static_cast<int>(ID));
    if (ID == 0 || ID == 0xFFFFFFFFu)
        return hr = E_FE_RECORD_NOT_FOUND;
    if (IsFaxSelected(ID))
        return hr = E_FE_RECORD_PROTECTED;
    hr = LockFaxStorage(ID, plat::kInfinite);
    if (FAILED(hr))
        return hr;
    hr = LockJobStorage(0, plat::kInfinite);
    if (FAILED(hr)) {
        UnlockFaxStorage(ID);
        return hr;
    }
    std::vector<DWORD> jobs;
    hr = JobsOfFax(ID, jobs);
    std::vector<DWORD> reserved;
    for (DWORD job : jobs) {
        if (FAILED(hr))
            break;
        const HRESULT locked = LockJobStorage(job, plat::kInfinite);
        if (locked == E_FE_RECORD_NOT_FOUND)
            continue; // gone meanwhile
        if (FAILED(locked))
            hr = E_FE_RECORD_LOCKED;
        else
            reserved.push_back(job);
    }
    if (FAILED(hr)) {
        for (auto it = reserved.rbegin(); it != reserved.rend(); ++it)
            UnlockJobStorage(*it);
    } else {
        StorageCall call(*this);
        for (DWORD job : reserved)
            m_jobRecs.DeleteRecord(job);
        FaxRecord fax{};
        hr = m_faxRecs.GetRecord(ID, &fax, FAX_RECORD_SIZE);
        if (SUCCEEDED(hr)) {
            hr = m_faxRecs.DeleteRecord(ID);
            if (SUCCEEDED(hr))
                DeleteImageFile(fax);
        }
    }
    UnlockJobStorage(0);
    UnlockFaxStorage(ID);
    return hr;
}

// The job goes; when it was its fax's last job and no process has the fax selected, the fax and its
// image file go too.
HRESULT CFaxCore::DeleteJobRecord(ULONG ID)
{
    HRESULT hr = S_OK;
    TraceScope scope("CFaxCore::DeleteJobRecord", nullptr, m_traceStorage, &hr);
    TraceLineA(scope, "CFaxCore::DeleteJobRecord(ID=%i)\n", static_cast<int>(ID));
    StorageCall call(*this);
    WarnUnlocked(m_jobWholeLocks, "DeleteJobRecord");
    JobRecord job{};
    const DWORD fax = SUCCEEDED(m_jobRecs.GetRecord(ID, &job, JOB_RECORD_SIZE)) ? job.RefFaxID : 0;
    hr = m_jobRecs.DeleteRecord(ID);
    if (FAILED(hr) || fax == 0)
        return hr;
    DWORD id = 0;
    HRESULT walk = m_jobRecs.GetFirstID(&id);
    while (walk == S_OK) {
        if (SUCCEEDED(m_jobRecs.GetRecord(id, &job, JOB_RECORD_SIZE)) && job.RefFaxID == fax)
            return hr; // another job still refers to it
        walk = m_jobRecs.GetNextID(id, &id);
    }
    if (IsFaxSelected(fax))
        return hr;
    if (SUCCEEDED(m_faxRecs.LockHeader(m_lockObjectID))) {
        FaxRecord record{};
        if (SUCCEEDED(m_faxRecs.GetRecord(fax, &record, FAX_RECORD_SIZE)) &&
            SUCCEEDED(m_faxRecs.DeleteRecord(fax)))
            DeleteImageFile(record);
        m_faxRecs.UnlockHeader(m_lockObjectID);
    }
    return hr;
}
