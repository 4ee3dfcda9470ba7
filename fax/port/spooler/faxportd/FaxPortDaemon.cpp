// faxportd's socket, its jobs and the monitor's spooler calls.
#include "FaxPortDaemon.h"

#include "faxdriverui/FaxDevMode.h"
#include "faxdriverui/JobOptions.h"

#include <faxcommon/PipeClient.h>
#include <faxcommon/StoredFax.h>

#include <faxspool/KeptFiles.h>

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/hex.h>
#include <plat/replacefile.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cups/cups.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace faxspool;

// Connections root, the scheduler's user and faxportd's own may hold at once.
constexpr std::size_t kTrustedSlots = 64;
constexpr std::size_t kDataChunk = 64 * 1024;
constexpr std::size_t kMaxXcvOutput = 60000;
constexpr std::uint64_t kRequestWaitMs = 10000;
// How long an answered caller has to end its connection.
constexpr std::uint64_t kAnsweredWaitMs = 1000;
// How often a job handed on looks whether its backend is still there.
constexpr int kCancelWatchMs = 250;
// How long the fax server has to delete a gone job's stored fax.
constexpr DWORD kStoredFaxWaitMs = 10000;
// How often faxportd looks for what it keeps of jobs the scheduler no longer has.
constexpr std::uint64_t kGoneJobsLookMs = 60000;

std::string result(DWORD error)
{
    return SpoolWriter().u32(error).data();
}

// Who may hand faxportd a job: root, the scheduler's user, faxportd's own.
bool maySubmit(std::uint32_t uid)
{
    if (uid == 0 || uid == ::geteuid())
        return true;
    static const long scheduler = [] {
        const passwd* lp = ::getpwnam("lp");
        return lp ? static_cast<long>(lp->pw_uid) : -1L;
    }();
    return static_cast<long>(uid) == scheduler;
}

// Who may ask about and settle jobs: root and faxportd's own user (the monitor).
bool mayTouchJobs(std::uint32_t uid)
{
    return uid == 0 || uid == ::geteuid();
}

// Whether the caller's end of its connection has gone.
bool callerGone(int caller)
{
    if (caller < 0)
        return false;
    pollfd p{caller, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// A request of the operation on a job of the scheduler, asked as faxportd's user.
ipp_t* jobRequest(ipp_op_t op, std::uint32_t job)
{
    ipp_t* request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%u",
                     static_cast<unsigned>(job));
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// The scheduler's state of a job (and its uuid, when asked): 0 when it does not know the job, -1 when
// it does not answer.
int schedulerJobState(http_t* http, std::uint32_t job, std::string* uuid = nullptr)
{
    if (!http)
        return -1;
    ipp_t* request = jobRequest(IPP_OP_GET_JOB_ATTRIBUTES, job);
    static const char* const wanted[] = {"job-state", "job-uuid"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    int value = -1;
    if (response && ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
        value = 0;
    } else if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        value = state ? ippGetInteger(state, 0) : -1;
        ipp_attribute_t* id = ippFindAttribute(response, "job-uuid", IPP_TAG_URI);
        if (uuid && id && ippGetString(id, 0, nullptr))
            *uuid = ippGetString(id, 0, nullptr);
    }
    ippDelete(response);
    return value;
}

http_t* connectScheduler()
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (http)
        httpSetTimeout(http, 5.0, nullptr, nullptr);
    return http;
}

// Whether the scheduler cancelled the job: asked when its backend ended, which the scheduler's own
// stop (an update, a reboot) ends too. Its state canceled or aborted, or the job gone from it, is a
// cancel; a scheduler that does not answer has not cancelled it (it prints the job again when it is
// back).
bool schedulerCancelled(std::uint32_t job)
{
    http_t* http = connectScheduler();
    const int state = schedulerJobState(http, job);
    httpClose(http);
    return state == 0 || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED;
}

// Releases a job held in the scheduler (faxportd's user may release the fax queue's jobs): false
// when the scheduler did not.
bool releaseJob(http_t* http, std::uint32_t job)
{
    if (!http)
        return false;
    ipp_t* request = jobRequest(IPP_OP_RELEASE_JOB, job);
    ipp_t* response = cupsDoRequest(http, request, "/jobs");
    const bool released = response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    plat::tracef("faxportd: job %u is released: %s.\n", static_cast<unsigned>(job),
                 released ? "yes" : cupsLastErrorString());
    ippDelete(response);
    return released;
}

// What faxportd keeps for jobs of the scheduler whose job is gone (it does not know it, or it was
// cancelled, aborted or completed) goes: their hand-offs with the stored faxes they refer to (a job
// held in the scheduler and cancelled there ran no backend to tell the port), their run counts, the
// ends kept for the scheduler's next print of them and what the port awaited of them. A job held
// there whose end is kept, or whose outcome the port awaited (a faxportd ended before it was
// known), is released: its next print ends it so, or follows it again.
// A scheduler that does not answer drops nothing; jobs under way are left alone.
void dropGoneJobs(const std::function<bool(std::uint32_t)>& underWay)
{
    static std::mutex sweeping;
    std::lock_guard<std::mutex> l(sweeping);
    struct File {
        std::filesystem::path path;
        Kept kind;
        std::uint32_t id;
    };
    std::vector<File> files;
    std::error_code ec;
    for (const Kept kind : {Kept::Handoff, Kept::Runs, Kept::Outcome, Kept::Awaited})
        for (const auto& entry : std::filesystem::directory_iterator(KeptFolder(kind), ec))
            if (const std::uint32_t id = KeptJobId(entry.path()); id != 0)
                files.push_back({entry.path(), kind, id});
    if (files.empty())
        return;
    http_t* http = connectScheduler();
    struct Seen {
        bool gone = false;
        bool held = false;
        std::string uuid;
        bool released = false;
    };
    std::map<std::uint32_t, Seen> seen;
    for (const auto& [file, kind, id] : files) {
        if (underWay(id))
            continue;
        if (!seen.count(id)) {
            Seen& s = seen[id];
            const int state = schedulerJobState(http, id, &s.uuid);
            s.gone = state == 0 || state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED ||
                     state == IPP_JSTATE_COMPLETED;
            s.held = state == IPP_JSTATE_HELD;
        }
        Seen& s = seen[id];
        // Kept for this very job (a scheduler whose ids started again has another job of the id).
        if (s.held && !s.released && (kind == Kept::Outcome || kind == Kept::Awaited) && !s.uuid.empty() &&
            KeptUuid(kind, file) == s.uuid)
            s.released = releaseJob(http, id);
        if (!s.gone)
            continue;
        if (const std::uint32_t fax = kind == Kept::Handoff ? HandoffFax(file) : 0; fax != 0) {
            const HRESULT hr = faxpipe::DeleteStoredFax(fax, kStoredFaxWaitMs);
            plat::tracef("faxportd: fax %u of gone job %u is deleted. hr=%08Xh\n", static_cast<unsigned>(fax),
                         static_cast<unsigned>(id), static_cast<unsigned>(hr));
            // A fax server not reached keeps the hand-off for the next look.
            if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_SEM_TIMEOUT))
                continue;
        }
        std::filesystem::remove(file, ec);
    }
    httpClose(http);
}

// The job's scheduler id that never repeats: its job-uuid among the options the scheduler gives the
// backend, read as options are (a value of another option, its blanks escaped, is no uuid); empty
// for none.
std::string jobUuid(const std::string& options)
{
    cups_option_t* parsed = nullptr;
    const int count = cupsParseOptions(options.c_str(), 0, &parsed);
    const char* uuid = cupsGetOption("job-uuid", count, parsed);
    std::string value = uuid ? std::string(uuid).substr(0, 100) : std::string();
    cupsFreeOptions(count, parsed);
    return value;
}

// The end of a job whose backend went without the scheduler's cancel (the scheduler stopped): the
// job went on to its end, which the scheduler's next print of the job is told, not sent again.
class LeftOutcome {
public:
    LeftOutcome(const std::wstring& printer, std::uint32_t id, std::string uuid)
        : file_(KeptFile(Kept::Outcome, printer, id)), uuid_(std::move(uuid))
    {
    }
    // The end kept for this job, when there is one (it is then forgotten).
    bool Take(std::uint32_t& outcome, std::wstring& reason)
    {
        std::ifstream in(file_);
        std::string uuid, text;
        if (!(in >> outcome) || !in.ignore() || !std::getline(in, uuid) || uuid != uuid_)
            return false;
        std::getline(in, text);
        reason = plat::fromUtf8(text);
        in.close();
        std::error_code ec;
        std::filesystem::remove(file_, ec);
        return true;
    }
    // Keeps the end, whole or not at all: false when it could not be kept.
    bool Keep(std::uint32_t outcome, const std::wstring& reason)
    {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        std::string text = plat::toUtf8(reason);
        std::replace(text.begin(), text.end(), '\n', ' ');
        int error = 0;
        if (!ec && plat::replaceFile(file_, std::to_string(outcome) + '\n' + uuid_ + '\n' + text + '\n',
                                     plat::kKeepFileMode, &error))
            return true;
        plat::tracef("faxportd: the end of job %s could not be kept (error %d).\n", file_.filename().c_str(),
                     ec ? ec.value() : error);
        return false;
    }

private:
    std::filesystem::path file_;
    std::string uuid_;
};

// Asks the port, on its pipe, not to hand the job on.
void cancelOnPort(const std::wstring& port, std::uint32_t job)
{
    std::string request(faxpipe::kRequestSize, '\0');
    faxpipe::PutU32(request, 0, faxpipe::FAXWATCH_CMD_CANCEL_JOB);
    faxpipe::PutU32(request, 4, job);
    std::string reply(faxpipe::kRequestSize, '\0');
    faxpipe::SendPortPipeRequest(nullptr, port.c_str(), request.data(), reply.data(), 10000);
}

// The runs of a job that a faxportd's end cut short, counted in faxportd's state folder from the
// job's start to its answer: a job that faxportd ended during as often as this is held rather than
// printed again for ever.
constexpr int kMaxCutRuns = 3;

class JobRuns {
public:
    JobRuns(const std::wstring& printer, std::uint32_t id) : file_(KeptFile(Kept::Runs, printer, id))
    {
        std::ifstream(file_) >> before_;
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        const std::filesystem::path part = file_.string() + ".part";
        std::ofstream(part, std::ios::trunc) << before_ + 1 << '\n';
        std::filesystem::rename(part, file_, ec);
    }
    ~JobRuns()
    {
        if (!keep_) {
            std::error_code ec;
            std::filesystem::remove(file_, ec);
        }
    }
    JobRuns(const JobRuns&) = delete;
    JobRuns& operator=(const JobRuns&) = delete;
    // The runs faxportd's end cut short before this one.
    int cut() const { return before_; }
    // This run too is cut short: it counts for the next.
    void keep() { keep_ = true; }

private:
    std::filesystem::path file_;
    int before_ = 0;
    bool keep_ = false;
};

// Watches a caller's connection on a thread of its own while it lives: the action runs once when the
// caller's end of it goes.
class CancelWatch {
public:
    CancelWatch(int caller, std::function<void()> gone)
    {
        if (caller < 0)
            return;
        thread_ = std::thread([this, caller, gone = std::move(gone)] {
            std::unique_lock<std::mutex> l(lock_);
            while (!done_) {
                if (callerGone(caller)) {
                    l.unlock();
                    gone();
                    return;
                }
                changed_.wait_for(l, std::chrono::milliseconds(kCancelWatchMs));
            }
        });
    }
    ~CancelWatch()
    {
        {
            std::lock_guard<std::mutex> l(lock_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

FaxPortDaemon::FaxPortDaemon() : slots_(faxpipe::ConnectionSlots::kPerUser, kTrustedSlots, maySubmit) {}

FaxPortDaemon::~FaxPortDaemon()
{
    Stop();
    ReapClients(true);
}

HRESULT FaxPortDaemon::Start(const std::filesystem::path& monitorLibrary)
{
    // Kept mapped to the end of the process: what the monitor keeps for the process (its globals)
    // stays with it.
    if (!library_.load(monitorLibrary, plat::SharedLibrary::Options{true})) {
        plat::tracef("faxportd: %s\n", library_.error().c_str());
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    return Start(library_.function<InitializePrintMonitor2Fn>("InitializePrintMonitor2"));
}

HRESULT FaxPortDaemon::Start(InitializePrintMonitor2Fn init)
{
    if (!init)
        return E_NOINTERFACE;
    MONITORINIT info{sizeof(MONITORINIT), nullptr, nullptr, nullptr, TRUE, nullptr};
    monitor_ = init(&info, &monitorHandle_);
    if (!monitor_ || monitor_->cbSize < 152)
        return E_FAIL;
    if (!plat::Pipe::create(wakeRead_, wakeWrite_))
        return E_OUTOFMEMORY;
    const DWORD e = listener_.listen(kSpoolerPipeName);
    return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(e);
}

void FaxPortDaemon::Stop()
{
    stop_ = true;
    if (wakeWrite_.isOpen())
        wakeWrite_.write("x");
}

void FaxPortDaemon::ReapClients(bool all)
{
    std::list<Client> finished;
    {
        std::lock_guard<std::mutex> l(clientsLock_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (all || it->done->load()) {
                finished.push_back(std::move(*it));
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Client& c : finished)
        if (c.thread.joinable())
            c.thread.join();
}

std::optional<std::string> FaxPortDaemon::AwaitEarlierPrint(const Job& job, int caller)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> l(jobsLock_);
            const auto earlier = jobs_.find({job.printer, job.id});
            if (earlier == jobs_.end())
                return std::nullopt;
            // Its outcome still awaited (the job released by hand): held again, as it was.
            const Job& e = *earlier->second;
            if (e.answered && !e.Ended())
                return SpoolWriter().u32(kJobAwaited).text(e.reason).data();
        }
        if (stop_)
            return SpoolWriter().u32(kJobRetry).text(L"").data();
        // The scheduler's cancel of this print reaches the earlier one's send: the port knows the
        // job by its id, whichever print carries it.
        if (callerGone(caller)) {
            if (schedulerCancelled(job.id))
                cancelOnPort(job.port, job.id);
            return std::string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kCancelWatchMs));
    }
}

bool FaxPortDaemon::FeedPort(HANDLE port, int fd, int caller)
{
    std::vector<BYTE> chunk(kDataChunk);
    for (;;) {
        // The job ends early when the backend went (its job was cancelled), or when faxportd's stop
        // waited for it long enough; a stop alone lets it finish.
        if (abandon_ || callerGone(caller))
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 500) == 0)
            continue;
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        DWORD written = 0;
        if (!monitor_->pfnWritePort(port, chunk.data(), static_cast<DWORD>(n), &written))
            return false;
    }
}

bool FaxPortDaemon::EndOnPort(Job& job, HANDLE port, int caller, std::unique_lock<std::mutex>& portLock,
                              std::atomic<bool>& backendLeft)
{
    // The scheduler's cancel ends the backend: while the port hands the job on and follows its send,
    // the backend's end cancels the fax on the port when the scheduler cancelled the job; a stop of
    // the scheduler lets it go on.
    CancelWatch watch(caller, [&] {
        if (schedulerCancelled(job.id))
            cancelOnPort(job.port, job.id);
        else
            backendLeft = true;
    });
    monitor_->pfnEndDocPort(port);
    // The device has the fax (or it waits in Fax Options): the port goes to the next job, and the
    // backend is answered so that the scheduler holds this one meanwhile and runs the queue's next
    // job. The job stays listed, under way, until the monitor tells its end.
    std::lock_guard<std::mutex> l(jobsLock_);
    if (job.told != Job::Told::Following)
        return false;
    job.answered = true;
    underWay_.insert(job.id);
    portLock.unlock();
    return true;
}

bool FaxPortDaemon::JobUnderWay(std::uint32_t id)
{
    std::lock_guard<std::mutex> l(jobsLock_);
    return underWay_.count(id) != 0;
}

std::size_t FaxPortDaemon::RunningJobs()
{
    std::lock_guard<std::mutex> l(jobsLock_);
    return running_;
}

void FaxPortDaemon::EndAnswered(const std::shared_ptr<Job>& job)
{
    {
        std::lock_guard<std::mutex> l(jobsLock_);
        const auto it = jobs_.find({job->printer, job->id});
        if (it != jobs_.end() && it->second == job)
            jobs_.erase(it);
        if (const auto at = underWay_.find(job->id); at != underWay_.end())
            underWay_.erase(at);
    }
    // Cancelled in the scheduler, it keeps nothing; an end not kept leaves what the port awaited, by
    // which a later sweep releases the job for a print that ends it as its hand-off tells.
    if (!job->endKept)
        return;
    // The sweep releases it in the scheduler: its next print takes the end kept for it, and nothing
    // is awaited any more.
    DropAwaited(job->printer, job->id);
    sweepAsked_ = true;
    if (wakeWrite_.isOpen())
        wakeWrite_.write("x");
}

void FaxPortDaemon::WatchAnswered()
{
    std::unique_lock<std::mutex> l(jobsLock_);
    while (!abandon_) {
        watchWake_.wait_for(l, std::chrono::seconds(1));
        std::vector<std::shared_ptr<Job>> awaited;
        for (const auto& [key, job] : jobs_)
            if (job->answered && !job->cancelSent && !job->Ended())
                awaited.push_back(job);
        if (awaited.empty() || abandon_)
            continue;
        l.unlock();
        // Held in the scheduler, such a job runs no backend whose end would tell of its cancel.
        http_t* http = connectScheduler();
        for (const std::shared_ptr<Job>& job : awaited) {
            const int state = schedulerJobState(http, job->id);
            if (state != 0 && state != IPP_JSTATE_CANCELED && state != IPP_JSTATE_ABORTED)
                continue;
            {
                std::lock_guard<std::mutex> told(jobsLock_);
                job->cancelSent = true;
            }
            plat::tracef("faxportd: job %u, its outcome awaited, was cancelled; so is its fax.\n",
                         static_cast<unsigned>(job->id));
            cancelOnPort(job->port, job->id);
        }
        httpClose(http);
        l.lock();
    }
}

void FaxPortDaemon::Run(std::uint64_t drainMs)
{
    // After the stop the socket stays open for the jobs under way: their monitor asks about them and
    // tells their outcome here, and a new submit is told to go to the next faxportd.
    std::uint64_t drainUntil = 0;
    // What is kept for jobs the scheduler no longer has is looked for at the start and now and then,
    // off this loop: a job held in the scheduler and cancelled there tells no one.
    std::atomic<bool> sweeping{true};
    const auto sweep = [this, &sweeping] {
        dropGoneJobs([this](std::uint32_t id) { return JobUnderWay(id); });
        sweeping = false;
    };
    std::thread sweeper(sweep);
    std::thread watcher([this] { WatchAnswered(); });
    std::uint64_t nextSweep = plat::tickMs() + kGoneJobsLookMs;
    for (;;) {
        if (stop_ && drainUntil == 0)
            drainUntil = plat::tickMs() + drainMs;
        if (stop_ && (RunningJobs() == 0 || plat::tickMs() >= drainUntil))
            break;
        std::vector<plat::PollItem> items{{wakeRead_.fd()}, {listener_.fd()}};
        plat::waitAny(items, stop_ ? 100 : 1000);
        if (items[0].ready) {
            char wake[16];
            wakeRead_.read(wake, sizeof wake);
        }
        ReapClients(false);
        // A job's start asks for a look too (a job held in the scheduler and cancelled there is seen
        // then), made here, off the job's path.
        if (!stop_ && !sweeping && (plat::tickMs() >= nextSweep || sweepAsked_.exchange(false))) {
            sweeper.join();
            sweeping = true;
            sweeper = std::thread(sweep);
            nextSweep = plat::tickMs() + kGoneJobsLookMs;
        }
        auto connection = std::make_shared<plat::PipeConnection>();
        plat::PipeConnection::Peer peer;
        if (!items[1].ready || !listener_.accept(*connection) || !connection->peer(peer))
            continue;
        std::lock_guard<std::mutex> l(clientsLock_);
        const faxpipe::ConnectionSlots::Admission a = slots_.Admit(peer.uid);
        for (Client& c : clients_)
            if (a.evicted != 0 && c.slot == a.evicted)
                c.connection->shutdown(); // the user's oldest idle connection makes room
        if (!a.admitted)
            continue; // every slot of the user is busy: the caller sees its connection end
        auto done = std::make_shared<std::atomic<bool>>(false);
        clients_.push_back(Client{std::thread([this, connection, peer, slot = a.slot, done] {
                                      Serve(*connection, peer, slot);
                                      {
                                          std::lock_guard<std::mutex> left(clientsLock_);
                                          slots_.Leave(slot);
                                      }
                                      *done = true;
                                  }),
                                  done, connection, a.slot});
    }
    sweeper.join();
    {
        std::lock_guard<std::mutex> l(jobsLock_);
        abandon_ = true;
    }
    watchWake_.notify_all();
    watcher.join();
    // Nobody takes a connection any more: the monitor's calls from now on fail at once.
    listener_.close();
    // The monitor's waits on the fax server end: their jobs are asked again of the next faxportd.
    if (monitor_->pfnShutdown)
        monitor_->pfnShutdown(monitorHandle_);
    ReapClients(true);
}

bool FaxPortDaemon::SlotBusy(std::uint64_t slot, bool busy)
{
    std::lock_guard<std::mutex> l(clientsLock_);
    return slots_.SetBusy(slot, busy);
}

bool FaxPortDaemon::SlotTakes(std::uint64_t slot, std::size_t bytes)
{
    std::lock_guard<std::mutex> l(clientsLock_);
    if (!slots_.HasRoom(slot))
        return false;
    slots_.Hold(slot, bytes);
    return true;
}

void FaxPortDaemon::Serve(plat::PipeConnection& connection, const plat::PipeConnection::Peer& peer,
                          std::uint64_t slot)
{
    // The request's buffer counts against the user's budget until the connection ends; a user past
    // it is not read.
    if (!SlotTakes(slot, kMaxSpoolMessage)) {
        connection.shutdown();
        return;
    }
    std::string request;
    int fd = -1;
    const DWORD received = connection.receiveWithDescriptor(request, kMaxSpoolMessage, kRequestWaitMs, fd);
    // A connection given up while its request came is not served.
    if (received != ERROR_SUCCESS || !SlotBusy(slot, true)) {
        if (fd >= 0)
            ::close(fd);
        connection.shutdown();
        return;
    }
    const std::string reply = Handle(peer, request, fd, connection.fd());
    SlotBusy(slot, false);
    // An empty reply is none: the caller sees the connection end.
    if (!reply.empty() && connection.send(reply, kRequestWaitMs) == ERROR_SUCCESS) {
        // The caller ends the connection once it read the reply (waited for a second at most): shut
        // here at once, the kernel now and then showed the caller our end before the reply queued
        // ahead of it. What it sends meanwhile is dropped.
        const std::uint64_t until = plat::tickMs() + kAnsweredWaitMs;
        std::string rest;
        for (std::uint64_t now = plat::tickMs(); now < until; now = plat::tickMs()) {
            const DWORD e = connection.receive(rest, 64, until - now);
            if (e != ERROR_SUCCESS && e != ERROR_MORE_DATA)
                break;
        }
    }
    connection.shutdown();
}

std::string FaxPortDaemon::Handle(const plat::PipeConnection::Peer& peer, const std::string& request, int fd,
                                  int caller)
{
    SpoolReader r(request);
    const std::uint32_t op = r.u32();
    std::string reply;
    switch (op) {
    case kSpoolSubmitJob:
        reply = RunJob(peer, r, fd, caller);
        fd = -1;
        break;
    case kSpoolEnumPorts:
        reply = EnumPorts();
        break;
    case kSpoolGetJob:
        reply = GetJob(peer, r);
        break;
    case kSpoolSetJob:
        reply = SetJob(peer, r);
        break;
    case kSpoolXcvData:
        reply = XcvData(peer, r);
        break;
    default:
        reply = result(ERROR_INVALID_FUNCTION);
        break;
    }
    if (fd >= 0)
        ::close(fd);
    return reply;
}

std::string FaxPortDaemon::EnumPorts()
{
    DWORD needed = 0, count = 0;
    monitor_->pfnEnumPorts(monitorHandle_, nullptr, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed ? needed : 1);
    SpoolWriter w;
    if (!monitor_->pfnEnumPorts(monitorHandle_, nullptr, 1, buffer.data(), needed, &needed, &count))
        return w.u32(0).data();
    const auto* ports = reinterpret_cast<const PORT_INFO_1W*>(buffer.data());
    w.u32(count);
    for (DWORD i = 0; i < count; ++i)
        w.text(ports[i].pName ? ports[i].pName : L"");
    return w.data();
}

std::shared_ptr<FaxPortDaemon::Job> FaxPortDaemon::CallersJob(const plat::PipeConnection::Peer& peer,
                                                              const std::wstring& printer, std::uint32_t id,
                                                              bool wellFormed, DWORD& error)
{
    error = !wellFormed               ? ERROR_INVALID_PARAMETER
            : !mayTouchJobs(peer.uid) ? ERROR_ACCESS_DENIED
                                      : ERROR_SUCCESS;
    if (error != ERROR_SUCCESS)
        return nullptr;
    std::lock_guard<std::mutex> l(jobsLock_);
    const auto it = jobs_.find({printer, id});
    if (it == jobs_.end()) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    return it->second;
}

std::string FaxPortDaemon::GetJob(const plat::PipeConnection::Peer& peer, SpoolReader& r)
{
    const std::wstring printer = r.text();
    const std::uint32_t id = r.u32();
    DWORD error = ERROR_SUCCESS;
    const auto job = CallersJob(peer, printer, id, r.done(), error);
    if (!job)
        return result(error);
    return SpoolWriter()
        .u32(ERROR_SUCCESS)
        .text(job->title)
        .text(job->user)
        .text(job->host)
        .u32(JOB_STATUS_PRINTING)
        .bytes(job->devMode)
        .text(plat::fromUtf8(job->uuid))
        .data();
}

std::string FaxPortDaemon::SetJob(const plat::PipeConnection::Peer& peer, SpoolReader& r)
{
    const std::wstring printer = r.text();
    const std::uint32_t id = r.u32();
    const std::uint32_t level = r.u32();
    const std::uint32_t command = r.u32();
    const std::uint32_t status = r.u32();
    const std::wstring text = r.done() ? std::wstring() : r.text();
    DWORD error = ERROR_SUCCESS;
    const auto job = CallersJob(peer, printer, id, r.done(), error);
    if (!job)
        return result(error);
    bool ended = false, answered = false;
    {
        std::lock_guard<std::mutex> l(jobsLock_);
        if (command == JOB_CONTROL_RETAIN && !job->Ended()) {
            // With what it awaits, the scheduler's text of the job meanwhile.
            job->told = Job::Told::Following;
            job->reason = text.empty() ? L"The fax's outcome is awaited: the fax journal shows it."
                                       : text.substr(0, 512);
        } else if (level == 0 && command == JOB_CONTROL_SENT_TO_PRINTER) {
            job->told = Job::Told::Sent;
            ended = true;
        } else if (level == 0 && command == JOB_CONTROL_CANCEL) {
            job->told = Job::Told::Cancelled;
            ended = true;
        } else if (level == 1 && (status & (JOB_STATUS_PAUSED | JOB_STATUS_ERROR))) {
            job->told = Job::Told::Held;
            ended = true;
            job->reason = text.substr(0, 512);
        }
        answered = job->answered;
    }
    // Told as well when it is not kept: the monitor then keeps the job's hand-off, which the next
    // print of the job finds.
    const bool kept = !ended || KeepEndIfBackendLeft(*job);
    if (ended && answered)
        EndAnswered(job);
    return result(kept ? ERROR_SUCCESS : ERROR_WRITE_FAULT);
}

std::pair<std::uint32_t, std::wstring> FaxPortDaemon::ToldEnd(const Job& job)
{
    if (job.told == Job::Told::Cancelled)
        return {kJobCancelled, L"The fax was not sent: its user closed Fax Options without sending it."};
    if (job.told == Job::Told::Sent)
        return {kJobSent, L""};
    return {kJobHeld, job.reason.empty() ? L"The fax was not handed to the fax server." : job.reason};
}

bool FaxPortDaemon::KeepEndIfBackendLeft(Job& job)
{
    std::pair<std::uint32_t, std::wstring> end;
    bool answered = false;
    {
        std::lock_guard<std::mutex> l(jobsLock_);
        end = ToldEnd(job);
        answered = job.answered;
    }
    // An answered job's connection is gone (its descriptor may be another's now).
    if (!job.whole || job.endKept || (!answered && !callerGone(job.caller)) || schedulerCancelled(job.id))
        return true;
    job.endKept = LeftOutcome(job.printer, job.id, job.uuid).Keep(end.first, end.second);
    return job.endKept;
}

std::string FaxPortDaemon::XcvData(const plat::PipeConnection::Peer& peer, SpoolReader& r)
{
    const std::wstring object = r.text();
    const DWORD desired = r.u32();
    const std::wstring command = r.text();
    std::string input = r.bytes();
    const DWORD capacity = std::min<DWORD>(r.u32(), kMaxXcvOutput);
    if (!r.done())
        return result(ERROR_INVALID_PARAMETER);
    // Administration is granted to the administrators alone; others may still read.
    const DWORD granted = IsSpoolerAdmin(peer.uid) ? desired : desired & ~SERVER_ACCESS_ADMINISTER;
    HANDLE xcv = nullptr;
    if (!monitor_->pfnXcvOpenPort(monitorHandle_, object.c_str(), granted, &xcv))
        return result(GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER);
    std::vector<BYTE> output(capacity);
    DWORD needed = 0;
    const DWORD status =
        monitor_->pfnXcvDataPort(xcv, command.c_str(), reinterpret_cast<BYTE*>(input.data()),
                                 static_cast<DWORD>(input.size()), output.data(), capacity, &needed);
    monitor_->pfnXcvClosePort(xcv);
    const std::size_t kept = status == ERROR_SUCCESS ? std::min<std::size_t>(needed, capacity) : 0;
    return SpoolWriter()
        .u32(ERROR_SUCCESS)
        .u32(status)
        .u32(needed)
        .bytes(std::string_view(reinterpret_cast<const char*>(output.data()), kept))
        .data();
}

std::mutex& FaxPortDaemon::PortMutex(const std::wstring& port)
{
    std::lock_guard<std::mutex> l(portsLock_);
    std::unique_ptr<std::mutex>& m = portMutexes_[port];
    if (!m)
        m = std::make_unique<std::mutex>();
    return *m;
}

std::string FaxPortDaemon::RunJob(const plat::PipeConnection::Peer& peer, SpoolReader& r, int fd, int caller)
{
    struct FdCloser {
        int fd;
        ~FdCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    auto job = std::make_shared<Job>();
    job->port = r.text();
    job->printer = r.text();
    job->id = r.u32();
    job->user = r.text();
    job->title = r.text();
    job->host = r.text();
    const std::string options = plat::toUtf8(r.text());
    job->uuid = jobUuid(options);
    job->caller = caller;
    const auto held = [](const std::string& why) {
        return SpoolWriter().u32(kJobHeld).text(plat::fromUtf8(why)).data();
    };
    if (!r.done() || fd < 0 || job->port.empty() || job->printer.empty())
        return held("The fax job could not be read.");
    if (!maySubmit(peer.uid))
        return held("Only the scheduler hands jobs to the fax ports.");
    // An ending faxportd takes no new job; its data stays unread for the next one.
    if (stop_)
        return SpoolWriter().u32(kJobRetry).text(L"").data();

    // The job's device mode: the queue's defaults with the job's fax options.
    faxdrv::FaxDevMode devMode;
    faxdrv::InitDevMode(devMode, &job->printer);
    faxdrv::ReadJobOptions(options.c_str(), devMode.fax);
    job->devMode.assign(reinterpret_cast<const char*>(&devMode), sizeof devMode);

    // Counted from here, so a stop waits for it even while it waits for its port.
    struct Running {
        FaxPortDaemon* self;
        std::pair<std::wstring, std::uint32_t> key;
        std::uint32_t id;
        bool listed = false;
        Running(FaxPortDaemon* d, std::uint32_t job) : self(d), id(job)
        {
            std::lock_guard<std::mutex> l(self->jobsLock_);
            ++self->running_;
            self->underWay_.insert(id);
        }
        ~Running()
        {
            std::lock_guard<std::mutex> l(self->jobsLock_);
            --self->running_;
            self->underWay_.erase(self->underWay_.find(id));
            if (listed)
                self->jobs_.erase(key);
        }
    } running(this, job->id);
    // A job held in the scheduler and cancelled there is seen at the next job, by a look off its path.
    sweepAsked_ = true;
    if (wakeWrite_.isOpen())
        wakeWrite_.write("x");
    if (std::optional<std::string> ended = AwaitEarlierPrint(*job, caller))
        return *ended;
    std::unique_lock<std::mutex> portLock(PortMutex(job->port));
    if (stop_)
        return SpoolWriter().u32(kJobRetry).text(L"").data();
    // The job went on to its end while the scheduler was away: that end is this print's.
    LeftOutcome left(job->printer, job->id, job->uuid);
    std::uint32_t leftOutcome = kJobHeld;
    std::wstring leftReason;
    if (left.Take(leftOutcome, leftReason))
        return SpoolWriter().u32(leftOutcome).text(leftReason).data();
    JobRuns runs(job->printer, job->id);
    if (runs.cut() >= kMaxCutRuns)
        return held("The fax port service ended during this job " + std::to_string(runs.cut()) +
                    " times; it is held.");
    {
        std::lock_guard<std::mutex> l(jobsLock_);
        jobs_[{job->printer, job->id}] = job;
        running.key = {job->printer, job->id};
        running.listed = true;
    }

    std::wstring portName = job->port, printer = job->printer, title = job->title, datatype = L"RAW";
    HANDLE port = nullptr;
    if (!monitor_->pfnOpenPort(monitorHandle_, portName.data(), &port))
        return held("There is no fax port \"" + plat::toUtf8(portName) + "\".");
    DOC_INFO_1W doc{title.data(), nullptr, datatype.data()};
    if (!monitor_->pfnStartDocPort(port, printer.data(), job->id, 1, reinterpret_cast<LPBYTE>(&doc)))
        return held("The fax port could not start the job.");
    const bool complete = FeedPort(port, fd, caller);
    // A job whose data did not arrive whole is not handed on in part: a backend gone by its end
    // (cancelled, or the scheduler stopped) may have left it cut short. The next print hands it whole.
    const bool cut = !complete || callerGone(caller);
    if (cut)
        cancelOnPort(job->port, job->id);
    job->whole = !cut;
    std::atomic<bool> backendLeft{false};
    if (EndOnPort(*job, port, caller, portLock, backendLeft)) {
        // Held in the scheduler until its outcome is known; listed until then.
        std::lock_guard<std::mutex> l(jobsLock_);
        running.listed = false;
        return SpoolWriter().u32(kJobAwaited).text(job->reason).data();
    }
    // Cut short by faxportd's end: no answer, so the backend asks again of the next faxportd, whose
    // port finds the hand-off and ends the job as the journal tells.
    bool sent = false;
    {
        std::lock_guard<std::mutex> l(jobsLock_);
        sent = job->told == Job::Told::Sent;
    }
    if (abandon_ && !sent) {
        runs.keep();
        return {};
    }
    std::pair<std::uint32_t, std::wstring> end{kJobHeld, L"The fax job's data did not arrive whole."};
    if (complete) {
        std::lock_guard<std::mutex> l(jobsLock_);
        end = ToldEnd(*job);
    }
    // Nobody hears this answer: the scheduler's next print of the job is told it, unless it was kept
    // as the end was told. A job the port did not take, its backend gone by its data's end, is handed
    // whole by that print.
    if (backendLeft && !cut && !job->endKept)
        left.Keep(end.first, end.second);
    return SpoolWriter().u32(end.first).text(end.second).data();
}
