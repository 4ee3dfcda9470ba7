// A fax port: its settings, its pipe, the job it prints now, its table of jobs and the compound
// runs of its users. The spooler's threads run one job at a time on a port (start, writes, end);
// the port's pipe thread answers questions about its jobs meanwhile.
//
// A compound fax (a header marker, documents, a trailer marker, each a print job of its own)
// collects its pages in one page file. Each user of the port has a run of their own: their
// documents join their open run, and a header naming another GUID than the open run's begins a new
// one, so two users' compound faxes never become one.
#pragma once

#include "PageWriter.h"
#include "PortSettings.h"

#include <faxcommon/FaxCredentials.h>
#include <faxcommon/PipeServer.h>
#include <faxspool/SpoolerApi.h>

#include <plat/process.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

inline constexpr wchar_t kMarkerPrefix[] = L"__$$#CALDER~";
inline constexpr wchar_t kHeaderMarker[] = L"__$$#CALDER~Header#$$__";
inline constexpr wchar_t kTrailerMarker[] = L"__$$#CALDER~Trailer#$$__";
inline constexpr wchar_t kPostCompoundMarker[] = L"__$$#CALDER~PostCompound#$$__";
inline constexpr wchar_t kCancelMarker[] = L"__$$#CALDER~Cancel#$$__";

// Offsets in the job parameter block and in a device mode.
inline constexpr std::size_t kBlockFaxParamAt = 1204;
inline constexpr std::size_t kBlockReportIdAt = 4760;
inline constexpr std::size_t kDevModeFaxParamAt = 220;
inline constexpr std::size_t kMaxDevModeCopy = 3776;
inline constexpr std::size_t kResultTextUnits = 900;

// The library-wide lock of every port's job table and device-mode copies.
std::mutex& PortLock();

// The monitor's shutdown: the ports' waits on the fax server end at once, their jobs ended with
// kWaitEnded; a job's hand-off stays for the next run, which asks the journal how it ended. A new
// start of the monitor lets them wait again.
void EndPortWaits(bool ended);
bool PortWaitsEnded();
inline constexpr HRESULT kWaitEnded = HRESULT_FROM_WIN32(ERROR_RETRY);

// One print job a port took.
struct PortJobRecord {
    std::uint32_t printJobId = 0;
    std::uint32_t reportId = 0; // the id clients ask by: the print job's, or the block's
    HRESULT result = E_FAIL;
    std::uint32_t faxId = 0;
    std::wstring text;               // result text of a send the port started
    std::uint32_t deviceAddress = 0; // network byte order
    bool completed = false;
    bool partOfCompound = false;
    bool cancelRequested = false;
    std::vector<std::uint8_t> devMode; // the job's device mode
    std::wstring owner;                // the job's user
    // Credentials a client gave for the job, kept until its hand-off.
    std::optional<FaxCredentials> credentials;
    bool credentialsWithDomain = false;
    // The fax monitors of the job's owner that asked about it (one shows the job that asks before it
    // is sent), followed until they end.
    std::vector<plat::FollowedProcess> watchers;
    // Why the job failed, in the words the scheduler shows with the held job.
    std::wstring holdReason;
    // Its user chose not to send its fax: the job ends cancelled.
    bool declined = false;
    // The device has its fax (or it waits in Fax Options) and the port let go of it: its outcome is
    // followed in the journal, the job held in the scheduler meanwhile with this text.
    bool following = false;
    std::wstring awaitedReason;
    // The job's hand-off, removed once the spooler has the job's end.
    std::filesystem::path handoff;
    std::uint32_t pages = 0; // of the fax it handed on
};

// The job a port prints now.
struct PortJobContext {
    std::uint32_t jobId = 0;
    std::wstring document;
    faxspool::HANDLE printer = nullptr;
    std::wstring machine;
    std::wstring account; // "computer\user"
    std::wstring user;
    std::wstring uuid; // the scheduler's id of the job that never repeats; empty for none
};

// A user's page file, parameter block and compound state.
struct CompoundRun {
    PageWriter writer;
    std::array<std::uint8_t, kJobParameterBlockSize> block{};
    bool compoundActive = false;
    bool trailerSeen = false;
    bool abort = false;
    std::wstring compoundName;
    std::wstring guid;
    std::uint32_t headerJob = 0; // the print job of its header marker
    std::wstring machine, account; // of its header's job
    // The open compound as it is kept on disk until it ends; empty for none.
    std::filesystem::path kept;
};

// A compound given up before its end (its print run ended, or no part came), as its journal
// record names it.
struct GivenUpCompound {
    std::wstring machine, account, document, reason;
    std::string recipients; // as the header's device mode gave them (1500 bytes), empty for none
    std::uint32_t pages = 0;
    std::uint32_t headerJob = 0;
};

// A compound whose run was followed and ended is given up once its port had no job for this long,
// time for an end marker that run queued before it ended to come.
inline constexpr std::uint64_t kRunGoneGraceMs = 10000;
// A compound is given up once its port had no job for this long, whether its run is followed or
// not: twice the five minutes the launcher waits for one document before it goes on to the next or
// to its end marker, so a slow run of many documents never meets it.
inline constexpr std::uint64_t kRunSilentMs = 600000;

class FaxPort {
public:
    static constexpr const char* kPipeOwnerName = "FaxPort";

    // Copies the settings and starts the port's pipe (a port without a pipe still prints).
    explicit FaxPort(const PortSettings& settings);
    // Stops the pipe; pages of an unfinished job are dropped.
    ~FaxPort();
    FaxPort(const FaxPort&) = delete;
    FaxPort& operator=(const FaxPort&) = delete;

    std::string Name() const;
    PortSettings Settings() const;
    // Takes device name, community and network flag (not the name) once they are saved; the
    // save's failure leaves the port as it was.
    HRESULT ApplySettings(const PortSettings& settings);

    // --- the job path
    BOOL StartJob(std::uint32_t jobId, faxspool::HANDLE printer, const std::wstring& document);
    BOOL WriteJobData(const void* data, std::uint32_t size);
    // `follows`: the job's end is told later, when the follow of its fax in the journal ends (the
    // port is free meanwhile).
    BOOL EndJob(bool* follows = nullptr);
    bool HasCurrentJob() const;
    // Forgets a job whose start failed.
    void DropCurrentJob();
    std::uint32_t CurrentJobId() const;
    faxspool::HANDLE CurrentPrinter() const;

    // --- the job table (the port lock held by the caller)
    PortJobRecord& FindOrAddJob(std::uint32_t printJobId);
    PortJobRecord* FindJobByReportId(std::uint32_t reportId);
    // Updates the run's compound state from a document name.
    static BOOL ParseJobMarkers(CompoundRun& run, const std::wstring& document);

    // --- hand-off
    HRESULT ProcessFaxData();
    HRESULT StartDirectSend(std::uint32_t faxId, HRESULT& result, std::wstring& text);
    // Follows the jobs of a send's job list in the journal until each ended: S_OK when each was sent,
    // else a failure with the reason the scheduler shows (an outcome not known among them, the print
    // job's cancel); kWaitEnded.
    HRESULT FollowSend(std::uint32_t printJobId, const std::wstring& jobList, std::wstring& reason);
    // Ends the follows of this port's jobs (the monitor's shutdown, with EndPortWaits) and waits for
    // them.
    void EndFollows();
    // The stored fax of the job (by default the one now printed) waits in the journal for its user
    // (its recipients): the fax server's answer.
    HRESULT HoldForUser(std::uint32_t faxId, std::uint32_t printJobId = 0);
    // Why the job failed, for the scheduler; empty when it did not or has no record.
    std::wstring HoldReason(std::uint32_t printJobId);
    // Whether the job ended as its user's choice not to send its fax.
    bool DeclinedByUser(std::uint32_t printJobId);
    // Removes the hand-off of a job whose end the spooler has.
    void DropHandoff(std::uint32_t printJobId);
    // The scheduler's text of a job the port let go of while its outcome is awaited; empty for none.
    std::wstring AwaitedReason(std::uint32_t printJobId);

    // --- the port pipe
    HRESULT OnMessage(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply);
    bool PipeRunning() const { return pipe_.running(); }
    // Ends the pipe (the port no longer listed).
    void StopPipe() { pipe_.Stop(); }

    // A copy of the table, for tests.
    std::vector<PortJobRecord> JobsCopy() const;
    // Whether the user has a run open (a compound, or a page file).
    bool HasOpenRun(const std::wstring& user) const;

private:
    CompoundRun& RunOf(const std::wstring& user);
    std::uint32_t CurrentJobIdLocked() const { return current_ ? current_->jobId : 0; }
    void EndRunIfIdle(const std::wstring& user);
    // Whether the print run that asked about the compound's header job as its run ended (the port
    // lock held); false when none did.
    bool RunEnded(std::uint32_t headerJob);
    // Whether the run of the compound's header job named the job as one of its documents (the port
    // lock held).
    bool NamedByRun(std::uint32_t jobId, std::uint32_t headerJob) const;
    // Gives the run's open compound up (the port lock held, no job of its user printing): its pages
    // go; what its journal record names.
    GivenUpCompound GiveUp(CompoundRun& run, const wchar_t* why);
    // What the journal record of the run's open compound names (the port lock held).
    GivenUpCompound Describe(const CompoundRun& run, const wchar_t* why);
    // Says in the fax server's journal that the compound was cancelled (no lock held): false when
    // the fax server did not take it.
    bool NoteGivenUp(const GivenUpCompound& given);
    // Keeps the run's open compound on disk, whole, as it is after a job of its user (the job path,
    // no lock held), or drops the file of one that ended: a faxportd that ends before the
    // compound's end leaves it for the port's next start, which cancels it in the journal.
    void KeepCompound(CompoundRun& run);
    // Reads the compounds an ended faxportd left open on this port (the port's start).
    void FindLeftCompounds();
    // Whether the job is a part of a compound an ended faxportd left open (the port lock held): one
    // its run named, or its end marker, which ends the run's watch.
    bool PartOfCancelled(std::uint32_t jobId, const std::wstring& document);
    // Cancels in the journal each compound an ended faxportd left open, its file going once the
    // fax server took the note (the watch of the runs).
    void NoteLeftCompounds();
    // The watch of the open compounds (a thread of its own): one whose run is gone is given up
    // without waiting for its user's next job.
    void WatchRuns();
    bool FollowsUnderWay();
    void GetJobInfo(faxspool::HANDLE printer, std::uint32_t jobId, PortJobContext& context,
                    std::vector<std::uint8_t>& devMode, bool& haveInfo);
    void MergeCredentials(PortJobRecord& record);
    // Commands of the pipe.
    void GetJobInfoCommand(const faxpipe::PipeCaller& caller, std::string& request);
    void GetPortInfoCommand(const faxpipe::PipeCaller& caller, std::string& request, bool second);
    HRESULT SetPortInfoCommand(const faxpipe::PipeCaller& caller, std::string& request, bool second);
    HRESULT CancelJobCommand(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT ModifyDevModeCommand(const faxpipe::PipeCaller& caller, std::string& request);
    HRESULT SetCredentialsCommand(const faxpipe::PipeCaller& caller, std::string& request, bool withDomain);
    bool MayUseJob(const faxpipe::PipeCaller& caller, const PortJobRecord& record) const;
    // Whether the user is the job's owner (a fax monitor of the owner's session confirms its jobs).
    static bool OwnsJob(std::uint32_t uid, const PortJobRecord& record);
    // Notes a caller asking about a job by its report id (the port lock held): a fax monitor watching it.
    void NoteWatcher(const faxpipe::PipeCaller& caller, std::uint32_t reportId);
    // Whether a fax monitor of the job's owner that asked about it still runs (the port lock held);
    // the early watchers of its report id become its own.
    bool Watched(PortJobRecord& record);
    // Whether a fax monitor of the job's owner watches the job, waiting a while for one.
    bool AwaitConfirmer(std::uint32_t printJobId);
    // The steps of a job's hand-off (ProcessFaxData), each giving the job's end when it ends it
    // (true); FinishJob writes that end.
    struct HandOff;
    struct JobEnd;
    bool RecoverEarlier(HandOff& h, JobEnd& end);
    bool Intake(HandOff& h, JobEnd& end);
    void HoldUnconfirmed(HandOff& h, JobEnd& end);
    void SendDirect(HandOff& h, JobEnd& end);
    // followEnded: the end a follow gives, whose hand-off stays until the spooler was told it.
    HRESULT FinishJob(const HandOff& h, JobEnd& end, bool followEnded = false);
    // A follow of a job on a thread of its own, joined by EndFollows: one whose device has the fax
    // ends the job as the journal tells and tells the spooler (Follow).
    void StartFollow(std::function<void()> work);
    void Follow(HandOff h, JobEnd end);
    // A held fax released to its user (Fax Options shows it), awaited in the journal: S_OK once a
    // send of it began (a job of it not among `before`, its jobs as the journal listed them before it
    // was handed), else the job's end (its user's choice not to send it, its cancel, a wait that ran
    // out) in `end`; kWaitEnded. A fax handed fresh to its user's fax monitor is awaited so while a
    // monitor of theirs that asked about it runs; once none does with no send of it listed, it waits
    // in the journal for its user (the job held), or, deleted in Fax Options, the job ends cancelled.
    HRESULT AwaitUsersSend(std::uint32_t printJobId, const std::vector<std::uint32_t>& before, JobEnd& end);
    // The job's end as its user's choice not to send the fax.
    static HRESULT Declined(JobEnd& end);
    // The shown fax held for its user in the journal, the job's end saying why (the held note
    // appended); the job's end as declined when the fax server no longer stores it.
    HRESULT HoldShown(std::uint32_t printJobId, JobEnd& end, const std::wstring& why);
    // Whether the scheduler's cancel of the job (the one now printed) came on the port pipe.
    bool JobCancelled(std::uint32_t printJobId);
    bool CurrentJobCancelled();
    // Whether the waits on the fax server end: the monitor's shutdown, or the port's end.
    bool WaitsEnded() const { return PortWaitsEnded() || followsEnd_; }
    // A pause of a wait on the fax server, ended early by the monitor's shutdown (and by the job's
    // cancel when a job is named).
    void WaitStep(std::uint64_t ms, std::uint32_t untilCancelOf);

    mutable std::mutex settingsLock_;
    // One change of the settings at a time, from its save to its use.
    std::mutex applyLock_;
    PortSettings settings_;
    std::unique_ptr<PortJobContext> current_;
    std::map<std::wstring, std::unique_ptr<CompoundRun>> runs_;
    std::list<PortJobRecord> jobs_;
    // Callers that asked about a job before the port had it, the newest few.
    struct EarlyWatcher {
        std::uint32_t reportId = 0, uid = 0;
        plat::FollowedProcess process;
    };
    std::list<EarlyWatcher> earlyWatchers_;
    // The print runs (launchers) that asked about their compound fax's header job and named its
    // documents, the newest few of each user: a compound whose run ended before its end marker is
    // given up, a job its run named coming after it still its part.
    static constexpr std::size_t kRunJobsPerUser = 256;
    std::list<EarlyWatcher> headerRuns_;
    // Accounts given for a job before the port had it (a fax monitor starts as the job is queued),
    // taken by the job when it starts if their giver owns it; the newest few of each user, one for a
    // job (the newest), wiped when they go.
    static constexpr std::size_t kEarlyAccountsPerUser = 4;
    struct EarlyAccount {
        std::uint32_t reportId = 0, uid = 0;
        FaxCredentials credentials{};
        bool withDomain = false;
    };
    std::list<EarlyAccount> earlyAccounts_;
    // The follows under way, and the end of the job path that started one (set by FinishJob, taken
    // by EndJob on the job's thread).
    struct FollowThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex followsLock_;
    std::list<FollowThread> follows_;
    std::atomic<bool> followsEnd_{false};
    bool endFollows_ = false;
    // When the port last printed a job or followed one (the port lock held): the scheduler sends a
    // queue's next job only once its job before ended.
    std::uint64_t lastBusyMs_ = 0;
    // The compounds an ended faxportd left open on this port, until the journal has them (the watch
    // of the runs alone touches them once the port started).
    struct LeftCompound {
        GivenUpCompound given;
        std::filesystem::path file;
    };
    std::vector<LeftCompound> leftCompounds_;
    // The print runs of those compounds, by the process that named their header (the port lock
    // held): a job such a run names from now on, and its end marker, are parts of the cancelled
    // compound and go with it.
    struct CancelledRun {
        pid_t pid = 0;
        std::uint32_t uid = 0;
        std::wstring guid;
    };
    std::list<CancelledRun> cancelledRuns_;
    std::mutex watchLock_;
    std::condition_variable watchWake_;
    bool watchEnd_ = false;
    std::thread runWatch_;
    faxpipe::CPipeServerT<FaxPort> pipe_{*this};
};

// For tests: asked once the fax server answered a job's intake, before the port keeps that answer;
// true ends the job there as faxportd's end would.
std::function<bool()>& IntakeAnsweredHook();

// Tells the spooler the job's end: sent, else held with the port's reason, or cancelled when its user
// chose not to send the fax; false when it was not told.
bool TellJobEnd(FaxPort& port, faxspool::HANDLE printer, std::uint32_t jobId, bool ok, bool declined = false);

// Whether a document name begins with the marker (case-sensitive, over the marker's length).
bool BeginsWith(const std::wstring& document, const wchar_t* marker);
