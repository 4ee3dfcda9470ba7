// faxportd: the spooler side of the fax ports. It loads the port monitor (Portwarden.so beside it),
// starts it once and serves its socket: the fax queue's backend hands it each job (its data as a
// descriptor), which runs on a thread of its own through the monitor's StartDocPort, WritePort and
// EndDocPort, one job at a time on a port; the monitor asks it for the job's information and tells
// it the job's outcome; anyone may list the ports and use the port administration channel, whose
// changes only root, faxportd's user and members of "lpadmin" may make. Each user's connections
// take slots of their own (faxcommon/ConnectionSlots.h), so no user's shut out the scheduler's, and
// the request each holds counts against that user's budget of bytes.
#pragma once

#include <faxcommon/ConnectionSlots.h>
#include <faxspool/SpoolProtocol.h>
#include <faxspool/SpoolerApi.h>

#include <plat/library.h>
#include <plat/pipe.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

class FaxPortDaemon {
public:
    FaxPortDaemon();
    ~FaxPortDaemon();
    FaxPortDaemon(const FaxPortDaemon&) = delete;
    FaxPortDaemon& operator=(const FaxPortDaemon&) = delete;

    // Loads and starts the monitor and takes the socket: S_OK or why not.
    HRESULT Start(const std::filesystem::path& monitorLibrary);
    // The same with a monitor already loaded: its InitializePrintMonitor2.
    HRESULT Start(faxspool::InitializePrintMonitor2Fn init);
    // Serves until Stop; then goes on serving the jobs under way (their data, hand-off and the
    // monitor's calls) until they end or `drainMs` passed, while new jobs are sent to the next
    // faxportd, and waits for them.
    void Run(std::uint64_t drainMs = kDrainMs);
    // Ends Run (from any thread or a signal's thread).
    void Stop();
    // The longest a stop waits for the jobs under way.
    static constexpr std::uint64_t kDrainMs = 300000;
    // One request from the peer (with the descriptor that came beside it, -1 for none, which it
    // takes; caller is the peer's connection, -1 for none): the reply, empty for none (a job cut
    // short by faxportd's end, which its backend asks again).
    std::string Handle(const plat::PipeConnection::Peer& peer, const std::string& request, int fd,
                       int caller = -1);

private:
    struct Job {
        std::wstring printer, port, user, title, host;
        std::uint32_t id = 0;
        std::string devMode;
        std::string uuid; // the scheduler's id of the job that never repeats; empty for none
        // What the monitor told of the job, one state (under jobsLock_): nothing yet; the device
        // has the fax (or it waits in Fax Options) and the port let go of the job, its end told when
        // the follow of its outcome ends; or its end: sent, held, or cancelled (its user chose not
        // to send it).
        enum class Told { Nothing, Following, Sent, Held, Cancelled };
        Told told = Told::Nothing;
        bool Ended() const { return told == Told::Sent || told == Told::Held || told == Told::Cancelled; }
        // Its backend was answered that the outcome is awaited (the job held in the scheduler, its
        // queue free): the job stays listed until its end is told, which is kept for the print of it
        // that faxportd's release of it starts (under jobsLock_).
        bool answered = false;
        bool cancelSent = false; // the scheduler's cancel of it was passed to the port (under jobsLock_)
        std::wstring reason;     // why the monitor held it, or what it awaits (under jobsLock_)
        int caller = -1;         // the backend's connection, while it is answered
        std::atomic<bool> whole{false}; // its data came whole: the port hands it on
        // Its end is kept for the scheduler's next print of it: its backend went without a cancel
        // before the end was told.
        std::atomic<bool> endKept{false};
    };
    // The answer for a job whose end the monitor told (under jobsLock_).
    static std::pair<std::uint32_t, std::wstring> ToldEnd(const Job& job);
    // When the job's backend went without the scheduler's cancel (the scheduler's stop), keeps the
    // end just told for the scheduler's next print of the job: false when it could not be kept.
    bool KeepEndIfBackendLeft(Job& job);
    // The job a monitor's call names, when the request was well formed and the caller may ask
    // (root and faxportd's user); else null with the error.
    std::shared_ptr<Job> CallersJob(const plat::PipeConnection::Peer& peer, const std::wstring& printer,
                                    std::uint32_t id, bool wellFormed, DWORD& error);

    // One exchange on a connection that holds the slot.
    void Serve(plat::PipeConnection& connection, const plat::PipeConnection::Peer& peer, std::uint64_t slot);
    // Marks the slot being served or waiting on its peer; false once the connection was given up.
    bool SlotBusy(std::uint64_t slot, bool busy);
    // Counts the bytes against the slot's user; false when that user is past their budget.
    bool SlotTakes(std::uint64_t slot, std::size_t bytes);
    std::string GetJob(const plat::PipeConnection::Peer& peer, faxspool::SpoolReader& r);
    std::string SetJob(const plat::PipeConnection::Peer& peer, faxspool::SpoolReader& r);
    std::string EnumPorts();
    std::string XcvData(const plat::PipeConnection::Peer& peer, faxspool::SpoolReader& r);
    // A job from its backend, in steps: read, the wait for an earlier print of it, its data fed to
    // the port, its end there (and the follow of its outcome), the answer.
    std::string RunJob(const plat::PipeConnection::Peer& peer, faxspool::SpoolReader& r, int fd, int caller);
    // Waits for the end of an earlier print of the job still under way (its backend ended by the
    // scheduler's stop): the answer when this print ends there, none when it goes on.
    std::optional<std::string> AwaitEarlierPrint(const Job& job, int caller);
    // Feeds the job's data to the port: true when it came whole.
    bool FeedPort(faxspool::HANDLE port, int fd, int caller);
    // Ends the job on the port (its hand-off), watching its backend meanwhile: true when the port let
    // go of it, its outcome awaited (the job then stays listed, answered, and the port lock is
    // released).
    bool EndOnPort(Job& job, faxspool::HANDLE port, int caller, std::unique_lock<std::mutex>& portLock,
                   std::atomic<bool>& backendLeft);
    // Jobs under way (from their start to their reply).
    std::size_t RunningJobs();
    // Whether a job of that id is under way, or its outcome awaited: the sweep of gone jobs leaves
    // its files alone.
    bool JobUnderWay(std::uint32_t id);
    // An answered job whose end was told leaves the list; the sweep releases it when its end was kept.
    void EndAnswered(const std::shared_ptr<Job>& job);
    // Passes the scheduler's cancel of the answered jobs (held there) to their port, looked at every
    // second until Run ends.
    void WatchAnswered();
    std::mutex& PortMutex(const std::wstring& port);
    void ReapClients(bool all);

    plat::SharedLibrary library_;
    faxspool::MONITOR2* monitor_ = nullptr;
    faxspool::HANDLE monitorHandle_ = nullptr;
    plat::PipeListener listener_;
    plat::Pipe wakeRead_, wakeWrite_;
    std::atomic<bool> stop_{false};    // asked to stop: no new job is taken
    std::atomic<bool> abandon_{false}; // the drain is over: jobs still reading end early
    std::atomic<bool> sweepAsked_{false}; // a job's start asks for the sweep of gone jobs

    std::mutex jobsLock_;
    std::map<std::pair<std::wstring, std::uint32_t>, std::shared_ptr<Job>> jobs_;
    std::size_t running_ = 0;               // under jobsLock_
    std::condition_variable watchWake_;     // Run ended (under jobsLock_)
    std::multiset<std::uint32_t> underWay_; // the ids of the jobs under way (under jobsLock_)
    std::mutex portsLock_;
    std::map<std::wstring, std::unique_ptr<std::mutex>> portMutexes_;

    struct Client {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        // Open until the thread is joined, so that giving the connection up never meets a
        // descriptor used again.
        std::shared_ptr<plat::PipeConnection> connection;
        std::uint64_t slot = 0;
    };
    std::mutex clientsLock_;
    std::list<Client> clients_;
    faxpipe::ConnectionSlots slots_; // under clientsLock_
};
