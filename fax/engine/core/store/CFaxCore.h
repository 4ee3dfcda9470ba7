// The fax engine object (class FaxCore): the record storage of fax and job records with its
// reservations, the shared table of selected faxes, the send context (selected fax, recipients,
// quality, device, community and account), sending and resending on threads of their own, the job
// journal, print jobs and received faxes. Only the library creates it, as the worker behind a fax
// package. Its sibling sources: CFaxCore.cpp (life and the named objects), CFaxCoreStorage.cpp
// (IFaxStorage), ../send/CFaxCoreContext.cpp (the send context), ../send/CFaxCoreSend.cpp (the
// device-sending layer), ../send/CFaxCoreSending.cpp (the sending and resending threads),
// ../send/CFaxCoreJournal.cpp (the journal) and ../send/CFaxCorePrintJob.cpp (print jobs and
// received faxes).
#pragma once

#include "CRecords.h"
#include "FaxComObject.h"
#include "FaxSelection.h"

#include "faxcore/TelvoLib.h"

#include "plat/named.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace VeltorFramework::Common {
class ISDeviceInfo;
}
namespace VeltorFramework::FaxSDK {
struct SFaxTxReportEntry;
}
struct EncodedPage;

class CFaxCore
    : public FaxComObject<IFaxCore, IFaxStorage, IFaxHelper, IFaxJournal, IFaxReceive, IFaxAuth, ICommunity> {
public:
    CFaxCore();
    ~CFaxCore() override;

    // IFaxCore
    HRESULT ClearFileList() override;
    HRESULT AddFile(const BSTR& strFileName) override;
    HRESULT Cancel() override;
    HRESULT SetCoverPage(LONG_PTR lpCover) override;
    HRESULT RemoveCoverPage() override;
    HRESULT AddRecipient(const BSTR& strName, const BSTR& strNumber) override;
    HRESULT ClearRecipientList() override;
    HRESULT SetQuality(ULONG dwQuality) override;
    HRESULT StartSending() override;
    HRESULT StartResending(LONG_PTR lParam, ULONG dwCount) override;
    HRESULT SelectFax(ULONG FaxID) override;
    HRESULT DestroySelectedFax() override;
    HRESULT SelectDevice(const BSTR& bstrDeviceName) override; // IFaxCore's and IFaxHelper's
    HRESULT SetCallback(IFaxPackageCallback* pinf) override;

    // IFaxStorage
    HRESULT CreateEmptyFaxRecord(ULONG* pID) override;
    HRESULT DeleteFaxRecord(ULONG ID) override;
    HRESULT GetFirstFaxID(ULONG* pID) override;
    HRESULT GetNextFaxID(ULONG ID, ULONG* pID) override;
    HRESULT GetFaxRecord(ULONG ID, LONG_PTR p, ULONG size) override;
    HRESULT SetFaxRecord(ULONG ID, LONG_PTR p, ULONG size) override;
    HRESULT LockFaxStorage(ULONG ID, ULONG dwTimeoutMS) override;
    HRESULT UnlockFaxStorage(ULONG ID) override;
    HRESULT CreateEmptyJobRecord(ULONG* pID) override;
    HRESULT DeleteJobRecord(ULONG ID) override;
    HRESULT GetFirstJobID(ULONG* pID) override;
    HRESULT GetNextJobID(ULONG ID, ULONG* pID) override;
    HRESULT GetJobRecord(ULONG ID, LONG_PTR p, ULONG size) override;
    HRESULT SetJobRecord(ULONG ID, LONG_PTR p, ULONG size) override;
    HRESULT LockJobStorage(ULONG ID, ULONG dwTimeoutMS) override;
    HRESULT UnlockJobStorage(ULONG ID) override;
    HRESULT LockStorage(ULONG ID, ULONG dwTimeoutMS) override;
    HRESULT UnlockStorage(ULONG ID) override;

    // IFaxHelper
    HRESULT ProcessPrintJobFile(LONG_PTR pData, ULONG dwDataSize, LONG_PTR pPageOffsets, LONG PageCount,
                                ULONG* pdwFaxID) override;
    HRESULT SendFax(ULONG FaxID) override;
    HRESULT ResendJob(ULONG JobID) override;
    HRESULT QueryJournal() override;

    // IFaxJournal
    HRESULT QueryJournalFast(const BSTR& bstrDeviceName, ULONG* pdwJobIDs, ULONG* pdwStates,
                             ULONG* pdwCount) override;
    HRESULT QueryJournalSlow(const BSTR& bstrDeviceName, ULONG* pdwJobIDs, ULONG* pdwStates,
                             ULONG* pdwCount) override;

    // IFaxReceive
    HRESULT AddReceivedFax(const BSTR& bstrImageFile, ULONG* pdwFaxID, ULONG* pdwJobID) override;

    // IFaxAuth
    HRESULT CheckCredentials(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass,
                             LONG bGroup) override;
    HRESULT SetCredentials(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup) override;

    // ICommunity
    HRESULT SetCommunityName(const BSTR& bstrCommunity) override;

    // The selection table (a fax selected by a living process cannot be deleted).
    bool AcquireFaxSelection(DWORD fax);
    bool IsFaxSelected(DWORD fax);
    void ReleaseFaxSelection(DWORD fax);

    // A new description of the device at the address, owned by the caller: a TCP one on its fax
    // port, or for no address the local device's USB one (a device-manager one when that library
    // is installed). Null when it cannot be allocated.
    static VeltorFramework::Common::ISDeviceInfo* OpenDeviceSettings(const char* address,
                                                                     const wchar_t* community);

    // The device-sending layer (../send/CFaxCoreSend.cpp). An empty or null address is the local
    // device; the host address is not used.
    // Prepares every page of the image file (scaled, halftoned, coded) and sends them with the
    // numbers, each the addressee of the job at the same place (its low 16 bits), retrying a busy
    // device twice, 5 s and 10 s later. E_INVALIDARG for no number, more than 15 or a job list of
    // another length; E_FAIL for an image of more than 100 pages; E_FE_DEVICE_IO_ERROR when a page
    // cannot be prepared; E_FE_ABORTED when the cancel flag stops it. `taken` is called once the
    // device answered the job's end (it holds the whole job), before the result is known.
    static HRESULT PrepareAndSend(const char* address, const wchar_t* community, const char* userId,
                                  const char* password, bool group, DWORD hostAddress,
                                  const std::vector<std::string>& numbers, const wchar_t* imagePath,
                                  bool fine, const std::vector<DWORD>& jobIds, bool* cancelFlag,
                                  const std::function<void()>& taken = {});
    // One attempt with the coded pages.
    static HRESULT SendToDevice(const char* address, const wchar_t* community, const char* userId,
                                const char* password, bool group, DWORD hostAddress,
                                const std::vector<std::string>& numbers,
                                const std::vector<EncodedPage>& pages, bool fine,
                                const std::vector<DWORD>& jobIds, bool* cancelFlag,
                                const std::function<void()>& taken = {});
    // The account at the device: S_OK when taken, S_FE_MFP_AUTH_DISABLED when the device needs
    // none, else the device's refusal. An empty user id sends no password.
    static HRESULT CheckDeviceAccount(const char* address, const wchar_t* community, const char* userId,
                                      const char* password, bool group);
    // The device's TX report; the account is not used.
    static HRESULT QueryDeviceTxReport(const char* address, const wchar_t* community, const char* userId,
                                       const char* password, bool group,
                                       std::vector<VeltorFramework::FaxSDK::SFaxTxReportEntry>& report,
                                       bool* cancelFlag);

    DWORD LockObjectID() const { return m_lockObjectID; }
    const std::filesystem::path& DataFolder() const { return m_dataFolder; }

    // The send context as it stands (for the send steps and the tests).
    DWORD SelectedFax() const { return m_selectedFax; }
    const std::vector<std::wstring>& Recipients() const { return m_recipients; }
    bool HighQuality() const { return m_bHighQuality; }
    const char* Device() const { return m_szDevice; }
    const char* UserName() const { return m_szUser; }
    bool GroupAccount() const { return m_bGroup; }
    // The community used toward devices: "public" when none or empty was set.
    std::wstring Community() const;

private:
    // "CALDER_Storage_Call" and then the object's lock, for one storage step.
    class StorageCall;

    // GetFaxRecord and GetJobRecord, SetFaxRecord and SetJobRecord on their file.
    HRESULT GetRecordOf(CRecords& file, bool fax, ULONG ID, LONG_PTR p, ULONG size);
    HRESULT SetRecordOf(CRecords& file, bool fax, ULONG ID, LONG_PTR p, ULONG size);
    // One reservation attempt on a file (record id, or the header for 0).
    HRESULT LockAttempt(CRecords& file, ULONG ID);
    // LockFaxStorage and LockJobStorage on their file.
    HRESULT LockStorageOf(CRecords& file, int& wholeCount, ULONG ID, ULONG dwTimeoutMS);
    HRESULT UnlockStorageOf(CRecords& file, int& wholeCount, ULONG ID);
    // The same with the method's traces.
    HRESULT LockTraced(const char* method, CRecords& file, int& wholeCount, ULONG ID, ULONG dwTimeoutMS);
    HRESULT UnlockTraced(const char* method, CRecords& file, int& wholeCount, ULONG ID);
    // The job identifiers whose RefFaxID is the fax.
    HRESULT JobsOfFax(DWORD fax, std::vector<DWORD>& jobs);
    // Deletes a fax's image file when it lies in the data folder (else leaves it); deletion that
    // fails now happens at the next start.
    void DeleteImageFile(const FaxRecord& fax);
    // Opens one record file and prepares it.
    HRESULT PrepareStore(CRecords& file, const char* name, DWORD recordSize, DWORD lastId);
    // Drops the password.
    void WipeCredentials();

    // Sending and resending (../send/CFaxCoreSending.cpp). A worker is a sending or resending
    // thread; it counts as ended once it has released the print queue, just before its "Sent".
    struct Worker {
        std::thread thread;
        bool running = false;
    };
    // Starts the body on the worker: E_FAIL while it runs, else the earlier thread joined (or let go
    // when it is the calling thread) and the cancel flag cleared.
    HRESULT StartWorker(Worker& worker, void (CFaxCore::*body)(std::shared_ptr<std::atomic<bool>>));
    // The thread of a worker: the print queue (10 s at most), the body's result, "Sent".
    void RunWorker(Worker& worker, HRESULT (CFaxCore::*body)(), const char* threadName, const char* bodyName,
                   std::shared_ptr<std::atomic<bool>> alive);
    void SendingThread(std::shared_ptr<std::atomic<bool>> alive);
    void ResendingThread(std::shared_ptr<std::atomic<bool>> alive);
    HRESULT Send();
    HRESULT Resend();
    // Fills a send's new job record for its recipient, the fax's pages and the device.
    HRESULT FillSentJob(DWORD id, DWORD fax, const std::wstring& recipient, std::uint32_t pages,
                        const wchar_t* model, const std::uint8_t (&address)[40], bool local, bool ipv6);
    // Sets the state of the job (reserved, read, stored, released); false when any step failed.
    bool SetJobState(DWORD job, std::int32_t state);
    // Marks the jobs as held whole by the device (JOB_TAKEN_BY_DEVICE), and tells it.
    void MarkTakenByDevice(const std::vector<DWORD>& jobs);
    bool TakenByDevice(DWORD job);
    // Tells the package (1 "Progress", 2 "Sent"); without a callback, or one cleared meanwhile, the
    // debugger message. `alive` false: the engine went inside the callback.
    void PostNotification(UINT type, LONG wParam, ULONG dwParam, const char* caller,
                          const std::shared_ptr<std::atomic<bool>>& alive = nullptr);
    // Whether the cancel flag is set (under EngineGlobalLock).
    bool Cancelled();
    // Sets the cancel flag and joins both workers (a worker destroying the object from its own
    // callback is let go).
    void StopWorkers();

    // The journal (../send/CFaxCoreJournal.cpp): the newest job for each low 16 bits, and one job's
    // change under a reservation of at most 1000 ms.
    std::map<std::uint16_t, DWORD> JobsByDeviceId();
    bool UpdateJob(DWORD id, const std::function<void(JobRecord&)>& change);

    // Print jobs and received faxes (../send/CFaxCorePrintJob.cpp).
    HRESULT StoreReceivedImage(DWORD fax, const std::wstring& source);
    HRESULT FillReceivedJob(DWORD fax, DWORD job);
    // Removes what a refused received fax wrote (its job, record and image copy) and says so.
    void DiscardReceivedFax(DWORD fax, DWORD job, HRESULT why, const std::wstring& source);

    DWORD m_lockObjectID = 0;
    bool m_traceStorage = false;
    bool m_traceRecords = false;

    plat::NamedMutex m_storageMutex;
    plat::NamedMutex m_printQueue;
    FaxSelection m_selection;
    std::recursive_mutex m_cs;

    std::filesystem::path m_dataFolder;
    CRecords m_faxRecs;
    CRecords m_jobRecs;
    int m_faxWholeLocks = 0;
    int m_jobWholeLocks = 0;

    // The send context.
    DWORD m_selectedFax = 0;
    DWORD m_heldSelection = 0; // the fax whose selection this object holds
    std::vector<std::wstring> m_recipients;
    bool m_bHighQuality = false;
    char m_szDevice[260] = {};
    std::optional<std::wstring> m_community;
    char m_szUser[130] = {};
    char m_szPassword[65] = {};
    bool m_bGroup = false;
    IFaxPackageCallback* m_callback = nullptr; // not referenced: the package clears it first
    std::mutex m_callbackLock;                 // the callback and the threads calling it
    std::condition_variable m_callbackIdle;
    std::vector<std::thread::id> m_callbackCallers;

    // Sending and resending.
    bool m_cancel = false; // under EngineGlobalLock
    std::atomic<HRESULT> m_sendResult{S_OK};
    std::mutex m_workerLock; // the workers' state and the resend list
    std::condition_variable m_workerEnded;
    Worker m_sending;
    Worker m_resending;
    std::vector<DWORD> m_resendList;
    // False once the object is being destroyed: a worker whose callback destroyed the object
    // touches nothing after it.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
