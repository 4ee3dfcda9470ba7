// The fax server's module object: its pipe, its worker and the data they share under the server
// lock (tasks, last change), its settings and traces, and the program's run as a service, a plain
// process or in emulation mode.
#pragma once

#include "CControlEventHandler.h"
#include "DeviceCallRunner.h"
#include "FaxRelayRecords.h"
#include "TrayControl.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/PipeServer.h>

#include <faxcore/TelvoLib.h>

#include <plat/clock.h>
#include <plat/registry.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {
class UserFile;
}

namespace faxrelay {

class RequestPackage;

inline constexpr wchar_t kServiceName[] = L"Calder Network Fax Server";
inline constexpr char kUnitName[] = "faxrelay.service";
inline constexpr wchar_t kAppId[] = L"{5E41DA15-416A-440B-8D20-FE8292CD9847}";
inline constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\CALDER\\PC Fax\\FaxRelay";
inline constexpr wchar_t kTrackListKey[] = L"SOFTWARE\\CALDER\\PC Fax\\TrackList";
inline constexpr DWORD kPortPipeTimeoutMs = 120000;
// The longest a send waits for the package's end, and for the end after its cancel.
inline constexpr std::uint64_t kSendWaitMs = 30ull * 60 * 1000;
inline constexpr std::uint64_t kCancelWaitMs = 60000;
// A send or resend the server's own stop cut off: its task never reports an end, so its sender
// asks the next run, whose journal tells what the device holds.
inline constexpr HRESULT kCutByStop = static_cast<HRESULT>(0x8007045B); // ERROR_SHUTDOWN_IN_PROGRESS
// Device account checks: failures a caller may have in a window before the next check waits.
inline constexpr std::size_t kCredentialFailures = 5;
inline constexpr std::uint64_t kCredentialWindowMs = 60000;
// A finished task stays this long after its owner read its outcome (a reply lost on the way is
// asked for again), and at most this long unread; an owner keeps at most this many unread.
inline constexpr std::uint64_t kTaskReadKeepMs = 60000;
inline constexpr std::uint64_t kTaskUnreadKeepMs = 15ull * 60 * 1000;
inline constexpr std::size_t kMaxUnreadTasks = 32;
// The most job identifiers a send collects.
inline constexpr std::size_t kMaxSendJobs = 15;
// Fax record Flags bit exchanged by the image commands.
inline constexpr std::uint32_t kFaxImageFlag = 0x4;

class CFaxRelayModule {
public:
    static constexpr const char* kPipeOwnerName = "CFaxRelayModule";

    CFaxRelayModule();
    ~CFaxRelayModule();
    CFaxRelayModule(const CFaxRelayModule&) = delete;
    CFaxRelayModule& operator=(const CFaxRelayModule&) = delete;

    // --- settings and traces
    static DWORD ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD defaultValue,
                                   REGSAM access, HRESULT* result);
    static bool IsTracePackageOn();
    static bool IsTraceTrackListOn();
    static bool IsTraceMessagesOn();
    // One trace line of at most 1024 characters.
    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Writes a backtrace of a crash into the "CALDER PC Fax" folder (0700) of the temporary folder and,
    // once written, says on standard error which program crashed and where its backtrace is.
    static void InstallCrashHandler();

    // --- requests on the pipe
    // Requests are held whole up to the request block; an image upload, the one larger request, is
    // written to its file as its parts come, and any other larger one is refused at its first part.
    static constexpr std::size_t kPipeRequestLimit = faxpipe::kRequestSize;
    HRESULT OnMessage(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply);
    std::unique_ptr<faxpipe::PipeStream> OpenStream(const faxpipe::PipeCaller& caller, std::string_view first,
                                                    std::uint64_t announced);
    // Whether the caller is the service's own user or root (the port monitor, an administrator).
    static bool IsPrivileged(const faxpipe::PipeCaller& caller);

    // --- tasks and worker
    std::uint32_t QueueTask(FaxRelayTask task);
    FaxRelayTask GetTaskCopy(std::uint32_t taskId);
    // The first queued task of the next owner in turn (each owner's in order of arrival).
    FaxRelayTask TakeNextTask();
    // The tasks the server keeps, finished ones included.
    std::size_t TaskCount();
    HRESULT RunTask(FaxRelayTask& task);
    HRESULT StartWorker();
    void StopWorker();
    bool WorkerRunning() const { return worker_.joinable(); }
    SYSTEMTIME LastChange();
    void SetLastChange();

    // --- the fax package
    // A new package in this process; its trace switched by the TracePackage setting.
    static HRESULT CreatePackage(ComPtr<IFaxPackage>& package);
    static HRESULT SwitchPackageTrace(IFaxPackage* package);
    // A package for a walk of every job: opened, its trace switched (a failure there does not stop
    // the walk) and the whole job storage locked (within 5 s).
    static HRESULT OpenForWalk(RequestPackage& package);

    // --- send and resend
    HRESULT SendTask(const FaxRelayTask& task);
    HRESULT ResendTask(const FaxRelayTask& task);
    HRESULT StartSendingAndWait(IFaxPackage* package, bool highQuality, std::uint32_t taskId);
    HRESULT StartResendingAndWait(IFaxPackage* package, std::uint32_t taskId, SAFEARRAY* jobIds);
    enum class SendWait { Finished, Cancelled, TimedOut };
    SendWait WaitForSendingFinished(std::uint32_t taskId, std::uint64_t deadlineMs);
    // The fax's job records with their recipients and states, in the job file's order.
    static HRESULT CollectJobIds(IFaxPackage* package, std::uint32_t faxId, std::vector<std::uint32_t>& ids,
                                 std::vector<std::wstring>& recipients, std::vector<std::uint32_t>& states);
    static HRESULT SetCommunity(IFaxPackage* package, const std::wstring& community);
    static HRESULT ResolveDeviceAddress(const std::wstring& deviceName, std::uint32_t& address);
    CControlEventHandler* eventSink() { return sink_.get(); }

    // --- journal
    // Who may read a fax: everyone when empty.
    using FaxFilter = std::function<bool(const FaxRecord&)>;
    HRESULT BuildJournal(std::vector<FaxJournalEntry>& out, const FaxFilter& mayRead = {});
    HRESULT JournalQueryTask(const std::wstring& device, const std::wstring& community, std::uint32_t* ids,
                             std::uint32_t* states, std::uint32_t* count);
    HRESULT QueryJournalFast(const std::wstring& device, const std::wstring& community, std::uint32_t* ids,
                             std::uint32_t* states, std::uint32_t* count);
    // Jobs that mayDelete refuses stay (the result is then E_ACCESSDENIED); everyone's go without it.
    HRESULT DeleteJobs(IFaxPackage* package, const std::uint32_t* ids, std::uint32_t count,
                       const std::function<bool(std::uint32_t jobId)>& mayDelete = {});
    static std::uint32_t ResolveComputerAddress(const std::wstring& computer);
    // Whether the caller may see and change the fax: its account, the service's user or root.
    static bool OwnsFax(const faxpipe::PipeCaller& caller, const FaxRecord& record);

    // --- print-job intake and images
    // A stored fax of a print job's data file: converted by the package (convert) or the file as
    // its image; the file is opened for the caller.
    // askedBefore: the sender asked a server that ended without answering; a copy that run stored of
    // the same data for the same owner and document, and that no send took, is the fax (no second
    // copy is stored). askedSinceS: the sender asked this server that long ago and ended before it
    // kept the answer; a copy stored since then is the fax.
    HRESULT ProcessJob(const faxpipe::PipeCaller& caller, const std::wstring& dataFile,
                       const std::wstring& machine, const std::wstring& account, const std::wstring& document,
                       bool convert, std::uint32_t& faxId, bool askedBefore = false, std::uint32_t askedSinceS = 0);
    // `flags` are added to the record's.
    static HRESULT FillFaxRecord(IFaxPackage* package, std::uint32_t faxId, const std::wstring& machine,
                                 const std::wstring& account, const std::wstring& document,
                                 std::uint32_t flags = 0);
    struct ReceivedFax {
        std::wstring imageFile, remoteParty, machine, account;
        SYSTEMTIME received;
        std::uint32_t pages = 0;
    };
    HRESULT AddReceivedFax(const faxpipe::PipeCaller& caller, const ReceivedFax& fax, std::uint32_t& faxId,
                           std::uint32_t& jobId);

    // --- track list
    void LoadTrackList();
    // The entries the registry holds, as a start loads them.
    static std::vector<TrackEntry> SavedTrackList();
    // At the start, before the pipe serves: jobs an ended run left sending (no live process holds
    // their fax) that the device never took whole end as failed, so the journal tells it and their
    // sender may send them again; those the device took whole are followed through its report.
    HRESULT EndInterruptedSends();
    // Whether the send's end came from the server's stop (not its owner's cancel).
    bool CutByStop(HRESULT hr, std::uint32_t taskId);
    // A job of a send the stop cut off, cancelled by the engine, ends as failed.
    static void FailCutJob(IFaxPackage* package, std::uint32_t jobId);
    // The fax's jobs before a send (`earlier`) that wait for one (held for their user, or cut off by
    // a server's end) go once the send made its own job of their recipient (`ids`, `recipients`:
    // the fax's jobs after it).
    void ReplaceWaitingJobs(IFaxPackage* package, const std::vector<std::uint32_t>& earlier,
                            const std::vector<std::uint32_t>& ids, const std::vector<std::wstring>& recipients);
    // A stored fax held for its user before it is sent (nobody was there to confirm it): a job of
    // each recipient of the request's send block in JS_READY, which its send replaces; the number
    // made at offset 4.
    HRESULT HoldForUser(const faxpipe::PipeCaller& caller, std::string& request);
    // A fax the port gave up before it was stored (ADD_CANCELLED_FAX, the port's or root's only): a
    // fax record without pages (FAX_NOT_STORED) and a cancelled job of each recipient the request
    // names (one without a recipient when it names none); the first job made at offset 4.
    HRESULT AddCancelledFax(const faxpipe::PipeCaller& caller, std::string& request);
    void SaveTrackList();
    void UpdateTrackList();
    void PollDeviceJournal(const std::wstring& mfp, const std::wstring& community);
    HRESULT ExpireWaitingJobs(const std::vector<std::uint32_t>* jobIds);
    static bool ReadTrackEntry(HKEY key, TrackEntry& entry);
    // The six values of an entry as its subkey holds them.
    static std::vector<plat::RegValueData> TrackEntryValues(const TrackEntry& entry);
    static std::wstring FormatTrackEntry(const TrackEntry& entry);
    std::vector<TrackEntry> TrackListCopy();
    void AddTrackEntries(const std::vector<TrackEntry>& entries);
    // The track list's time: UTC milliseconds that run on the monotonic clock from the wall clock's
    // reading when first asked, so a wall clock set back or forward moves no follow.
    std::int64_t TrackNowMs();

    // --- the program
    // The command line: a registration switch's result (true), or false when the program runs.
    bool ParseCommandLine(const std::vector<std::string>& args, int& exitCode);
    int Start();
    HRESULT RegisterAppId(bool perUser, bool service);
    HRESULT UnregisterAppId(bool perUser);
    HRESULT Install();
    HRESULT Uninstall();
    faxpipe::CPipeServerT<CFaxRelayModule>& pipeServer() { return pipe_; }
    // Ends the run's loop (the tray's "Exit", a stop request).
    void Quit();
    bool emulation() const { return emulation_; }
    void setTrayFactory(std::function<std::unique_ptr<ITrayControl>()> make) { makeTray_ = std::move(make); }

private:
    // A start is queued only while its requester waits for the answer: one whose requester has gone
    // (`requesterGone` tells) is dropped with E_ABORT.
    HRESULT StartSend(const faxpipe::PipeCaller& caller, std::string& request,
                      const std::function<bool()>& requesterGone = {});
    HRESULT StartResend(const faxpipe::PipeCaller& caller, std::string& request,
                        const std::function<bool()>& requesterGone = {});
    // Whether a send of the fax is queued or running: a second start of it is refused.
    bool SendUnderWay(std::uint32_t faxId);
    HRESULT StartQueryJournal(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT QueryProgress(const faxpipe::PipeCaller& caller, std::string& request);
    void CancelSend(const faxpipe::PipeCaller& caller, std::uint32_t taskId);
    HRESULT GetJournal(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply);
    HRESULT DeleteJobs(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT DeleteFax(const faxpipe::PipeCaller& caller, std::string& request);
    // Runs the long call on the request (a device's question, a named file's intake; its results
    // written into it, the reply) off the pipe thread when the pipe can take the reply later, else
    // here.
    HRESULT DeviceCall(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply,
                       std::function<HRESULT(const faxpipe::PipeCaller&, std::string&)> call);
    HRESULT CheckConnection(std::string& request);
    void CheckCredentials(const faxpipe::PipeCaller& caller, std::string& request, bool extended);
    // Whether the caller may use the fax (or the fax of the job, when jobId is given): S_OK, the
    // record's error, or E_ACCESSDENIED.
    HRESULT CheckFaxOwner(const faxpipe::PipeCaller& caller, std::uint32_t faxId, std::uint32_t jobId = 0);
    void ProcessJobRequest(const faxpipe::PipeCaller& caller, std::string& request, bool convert);
    // The fax stored of the data for the owner and document between the times, that no job refers to.
    std::uint32_t EarlierIntake(IFaxPackage* package, const plat::UserFile& data, const std::wstring& machine,
                                const std::wstring& account, const std::wstring& document,
                                std::filesystem::file_time_type since, std::filesystem::file_time_type until);
    void AddReceivedFaxRequest(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT GetImage(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply, bool secure);
    void SetImage(const faxpipe::PipeCaller& caller, std::string& request, bool secure);
    // An image upload taken as it comes (FaxRelayImages.cpp).
    class ImageUpload;
    // The traces of a request: its start, and its result.
    static void TraceRequestStart(const std::string& request);
    static void TraceRequestEnd(std::uint32_t command, std::uint32_t taskId, HRESULT hr,
                                const faxpipe::PipeReply& reply, const std::string& request);
    bool CredentialChecksLeft(std::uint32_t uid);
    void NoteCredentialFailure(std::uint32_t uid);
    HRESULT QueryChanges(std::string& request);
    void SetTaskJobList(std::uint32_t taskId, const std::vector<std::uint32_t>& ids,
                        const std::vector<std::wstring>& recipients);
    HRESULT ReadPortSettings(const std::wstring& port, FaxRelayTask& task);
    HRESULT CallPortPipe(const wchar_t* server, const wchar_t* port, const std::string& request, std::string& reply,
                         DWORD timeoutMs);
    HRESULT QueryDeviceJournal(bool slow, const std::wstring& device, const std::wstring& community,
                               std::uint32_t* ids, std::uint32_t* states, std::uint32_t* count);
    static HRESULT DecodeCredentials(const FaxCredentials& record, bool extended, std::wstring& account,
                                     std::wstring& password);
    // The owner has read the outcome of the finished task.
    void NoteOutcomeRead(std::uint32_t taskId);
    // Drops the finished tasks whose outcome was read a while ago or that waited unread too long.
    void PruneTasks();
    void WorkerThread();
    // A pause of the worker that the stop ends early (a test clock's sleep under a test clock).
    void PauseWorker(std::uint64_t ms);
    int Run();
    void Event(int priority, const std::string& text);

    std::recursive_mutex lock_; // the server lock
    std::list<FaxRelayTask> tasks_;
    std::uint32_t lastTaskId_ = 0;
    std::uint32_t lastServedUid_ = 0; // the owner whose task the worker took last
    SYSTEMTIME lastChange_;
    // This run's start: files written before it are an earlier run's.
    const std::filesystem::file_time_type startedAt_ = std::filesystem::file_time_type::clock::now();
    std::vector<TrackEntry> trackList_;
    std::vector<TrackEntry> savedTrackList_; // what the registry holds, when savedTrackListValid_
    bool savedTrackListValid_ = false;
    std::shared_ptr<plat::Clock> trackClock_; // the clock TrackNowMs reads, with its readings then
    std::int64_t trackWallAnchor_ = 0;
    std::uint64_t trackTickAnchor_ = 0;
    std::mutex credentialLock_;
    std::map<std::uint32_t, std::deque<std::uint64_t>> credentialFailures_; // per caller, under credentialLock_
    DeviceCallRunner deviceCalls_;

    ComPtr<CControlEventHandler> sink_;

    std::thread worker_;
    std::atomic<bool> stopWorker_{false};
    std::mutex wakeLock_;
    std::condition_variable wake_;

    faxpipe::CPipeServerT<CFaxRelayModule> pipe_{*this};
    bool emulation_ = false;
    bool isService_ = false;
    std::atomic<bool> quit_{false};
    std::function<std::unique_ptr<ITrayControl>()> makeTray_;
    std::unique_ptr<ITrayControl> tray_;
};

// The track list's update keeps the name it has in the traces.
using CFaxManager = CFaxRelayModule;

} // namespace faxrelay
