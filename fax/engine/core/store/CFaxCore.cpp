// The engine object's life: its identity, switches, named objects, data folder and record files;
// the methods that sending, the journal and print jobs call on it.
#include "CFaxCore.h"

#include "CFaxCoreCall.h"
#include "EngineGlobal.h"
#include "EngineSupport.h"

#include "plat/pendingdelete.h"
#include "plat/secret.h"
#include "plat/trace.h"

#include <algorithm>
#include <utility>

// Steps 1 to 9 of the construction.
CFaxCore::CFaxCore()
{
    ModuleAddRef();
    m_lockObjectID = NewLockObjectID();
    m_traceStorage = ReadRegDword(HKEY_LOCAL_MACHINE, kFaxCoreKey, L"Trace.Storage", 0) != 0;
    m_traceRecords = ReadRegDword(HKEY_LOCAL_MACHINE, kFaxCoreKey, L"Trace.Storage.Records", 0) != 0;
    m_storageMutex.create(L"CALDER_Storage_Call");
    m_printQueue.create(L"CALDER_Print_Queue");
    {
        StorageCall call(*this);
        // Files that could not be deleted before go now.
        plat::runPendingDeletes();
        if (FAILED(GetDataFolder(m_dataFolder))) {
            plat::trace("\nCFaxCore::CFaxCore() : CANNOT obtain path to %AppData%\n\n");
        } else if (FAILED(CreateDataFolder(m_dataFolder))) {
            plat::tracef("CFaxCore::CFaxCore() : cannot create %s\n", m_dataFolder.c_str());
        } else {
            const DWORD lastId = CRecords::InitialLastID();
            if (SUCCEEDED(PrepareStore(m_faxRecs, "FaxRecs.bin", FAX_RECORD_SIZE, lastId)))
                PrepareStore(m_jobRecs, "JobRecs.bin", JOB_RECORD_SIZE, lastId);
        }
    }
    m_faxWholeLocks = 0;
    m_jobWholeLocks = 0;
    AddLiveEngine(m_lockObjectID);
}

// Opens the file; writes a fresh header into an empty one and converts an old one.
HRESULT CFaxCore::PrepareStore(CRecords& file, const char* name, DWORD recordSize, DWORD lastId)
{
    HRESULT hr = file.Open(m_dataFolder / name, RECORD_FILE_HEADER_SIZE, recordSize);
    if (hr == S_FE_EMPTY)
        hr = file.WriteFreshHeader(lastId);
    else if (hr == S_FE_OLD_HEADER || hr == S_FE_OLD_RECORD)
        hr = file.Upgrade();
    return hr;
}

// Stops and joins the workers, then leaves the live list, so this object's reservations count as
// stale from now on.
CFaxCore::~CFaxCore()
{
    StopWorkers();
    RemoveLiveEngine(m_lockObjectID);
    if (m_heldSelection)
        m_selection.Release(std::exchange(m_heldSelection, 0));
    WipeCredentials();
    ModuleRelease();
}

// One more selection of the fax by this process.
bool CFaxCore::AcquireFaxSelection(DWORD fax)
{
    return m_selection.Acquire(fax);
}

// Whether a living process has the fax selected.
bool CFaxCore::IsFaxSelected(DWORD fax)
{
    return m_selection.IsSelected(fax);
}

// One selection of this process fewer.
void CFaxCore::ReleaseFaxSelection(DWORD fax)
{
    m_selection.Release(fax);
}

// The package handles the file list and the cover page itself.
HRESULT CFaxCore::ClearFileList()
{
    return E_NOTIMPL;
}

// Not the engine's: the package keeps its file list.
HRESULT CFaxCore::AddFile(const BSTR&)
{
    return E_NOTIMPL;
}

// Not the engine's: the package keeps its cover page.
HRESULT CFaxCore::SetCoverPage(LONG_PTR)
{
    return E_NOTIMPL;
}

// Not the engine's: the package keeps its cover page.
HRESULT CFaxCore::RemoveCoverPage()
{
    return E_NOTIMPL;
}

// Keeps the package's callback without a reference; once this returns, a notification under way
// has ended and none reaches the callback it replaced.
HRESULT CFaxCore::SetCallback(IFaxPackageCallback* pinf)
{
    std::unique_lock l(m_callbackLock);
    m_callback = pinf;
    // A callback on this very thread (one that changes the callback from inside) is not waited for.
    const std::thread::id self = std::this_thread::get_id();
    m_callbackIdle.wait(l, [&] {
        return std::all_of(m_callbackCallers.begin(), m_callbackCallers.end(),
                           [&](std::thread::id caller) { return caller == self; });
    });
    return S_OK;
}
