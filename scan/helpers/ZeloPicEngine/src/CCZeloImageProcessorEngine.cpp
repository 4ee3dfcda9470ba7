// The Zelo image processor's engine thread, its three pipe threads, the callers' own writes and
// reads, and the marker scan of the output.
#include "CCZeloImageProcessor.h"

#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr unsigned kPauseMs = 50;
constexpr std::uint64_t kJoinMs = 5000;
constexpr std::size_t kMaxRead = 65535;
constexpr std::size_t kMaxCommandLine = 260;

// Test hooks, in milliseconds: QVR_ZELO_LATE_ERRORS_MS holds the stderr reader back that long before
// each read, QVR_ZELO_LATE_SCANS_MS the stdout thread's marker scan after each read (as on a loaded
// machine, where a thread waits for the processor).
unsigned hookMs(const char* name)
{
    const char* v = std::getenv(name);
    return v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10) % 10000) : 0;
}

} // namespace

// What the marker scan needs of the object.
class ZeloEngineHost final : public ZeloMarkerScan::Host {
public:
    ZeloEngineHost(CCZeloImageProcessor& object, const std::atomic<bool>& stop) : o_(object), stop_(stop) {}
    // The scan that begins works on output of this epoch.
    void begin(unsigned long epoch) { epoch_ = epoch; }
    // Stops on the run's stop request, and once the output scanned has been emptied.
    bool stopRequested() override
    {
        std::lock_guard g(o_.bufLock_);
        return stop_.load() || o_.p_buf.outputEpoch != epoch_;
    }
    LONG searchPos() override
    {
        std::lock_guard g(o_.bufLock_);
        return o_.p_buf.dw_search_pos;
    }
    void setSearchPos(LONG pos) override
    {
        std::lock_guard g(o_.bufLock_);
        if (o_.p_buf.outputEpoch == epoch_)
            o_.p_buf.dw_search_pos = pos;
    }
    LONG stepCount() override
    {
        std::lock_guard g(o_.bufLock_);
        return o_.p_buf.dw_step_count;
    }
    LONG queueSize() override
    {
        std::lock_guard g(o_.bufLock_);
        return static_cast<LONG>(o_.p_buf.v_completion.size());
    }
    bool notifying() override
    {
        std::lock_guard g(o_.bufLock_);
        return o_.p_buf.b_notify;
    }
    HRESULT judge(LONG* done) override
    {
        hr_ = o_.IsCompleted(done);
        return hr_;
    }
    // Removes the front step under the user-wide lock and keeps the run's outcome.
    bool advance(std::wstring& front, LONG& resId, bool& empty) override
    {
        plat::tracef(
            "CCZeloImageProcessor:StdOutThread: Calling pThis->GetMutex() ? "
            "WaitForSingleObject(pThis->GetMutex()=%p, ZELO_IMGEN_MUTEX_TIMEOUT=%ld) : WAIT_TIMEOUT;",
            static_cast<void*>(&o_.mutex_),
            static_cast<long>(CCZeloImageProcessor::ZELO_IMGEN_MUTEX_TIMEOUT));
        if (!o_.mutexOk_ ||
            o_.mutex_.wait(CCZeloImageProcessor::ZELO_IMGEN_MUTEX_TIMEOUT) == plat::MutexWait::timedOut) {
            plat::trace("CCZeloImageProcessor:StdOutThread: WaitResult = 258");
            return false;
        }
        plat::trace("CCZeloImageProcessor:StdOutThread: WaitResult = WAIT_OBJECT_0");
        {
            std::lock_guard g(o_.bufLock_);
            EnginePipeBuffer& b = o_.p_buf;
            if (b.outputEpoch != epoch_) {
                o_.mutex_.release();
                return false;
            }
            if (!b.v_completion.empty())
                b.v_completion.pop_front();
            if (!b.v_res_id.empty())
                b.v_res_id.pop_front();
            if (hr_ != S_OK && !b.failed)
                b.failed = hr_;
            empty = b.v_completion.empty();
            if (empty)
                b.last = hr_;
            else
                front = b.v_completion.front();
            resId = b.v_res_id.empty() ? -1 : b.v_res_id.front();
        }
        o_.mutex_.release();
        return true;
    }
    void fireProgress(LONG percent, LONG total, LONG resId) override
    {
        o_.fireProgress(percent, total, resId);
    }
    void fireCompleted(HRESULT hr) override { o_.fireCompleted(hr); }

private:
    CCZeloImageProcessor& o_;
    const std::atomic<bool>& stop_;
    HRESULT hr_ = S_OK;
    unsigned long epoch_ = 0;
};

// Starts the engine beside the library, supervises it until it exits, then resets the state.
void CCZeloImageProcessor::StartEngineProcess()
{
    auto run = std::make_shared<scanframe::EngineRun>();
    std::filesystem::path program =
        scanframe::EngineRun::programPath(scanframe::HelperModule::libraryPath(), "ZeloPicEngine.so");
    std::string tempDir = plat::tempDir().string();
    plat::tracef("CCZeloImageProcessor::StartEngineProcess: %s, CurrDir:%s", program.c_str(),
                 tempDir.c_str());
    if (program.empty() || program.string().size() + 3 > kMaxCommandLine || !run->start(program)) {
        plat::trace("CCZeloImageProcessor::StartEngineProcess: Failed to create Pictor Process!");
        resetBuffer();
        return;
    }
    plat::trace("CCZeloImageProcessor::StartEngineProcess: Pictor Process Created!");
    engine_.setRun(run);
    // Kept by the threads, which may outlive this call.
    auto link = std::make_shared<scanframe::EngineLink>(run, kMaxRead);
    {
        std::lock_guard g(bufLock_);
        lateScansMs_ = hookMs("QVR_ZELO_LATE_SCANS_MS");
        link_ = link;
    }
    run->startThread([this, link](const std::atomic<bool>& stop) { StdOutThread(*link, stop); });
    run->startThread([this, link](const std::atomic<bool>& stop) { StdInThread(*link, stop); });
    run->startThread([this, link](const std::atomic<bool>& stop) { StdErrThread(*link, stop); });
    run->superviseUntilExit(kPauseMs);
    link->ending.store(true);
    bool joined = run->stopThreads(kJoinMs);
    plat::tracef("CCZeloImageProcessor:StartEngineProcess: threads joined: %s", joined ? "yes" : "no");
    if (!joined)
        engine_.keepLate(run);
    engine_.setRun(nullptr);
    resetBuffer();
}

// Empties the shared state and marks the engine thread ended.
void CCZeloImageProcessor::resetBuffer()
{
    std::lock_guard g(bufLock_);
    link_.reset();
    unsigned long epoch = p_buf.outputEpoch;
    p_buf = EnginePipeBuffer{};
    p_buf.outputEpoch = epoch + 1;
    engineRunning_ = false;
    changed_.notify_all();
}

// Writes the pending text; the stdin thread is woken only for what the pipe did not take.
void CCZeloImageProcessor::handInput()
{
    if (!link_ || link_->pump(p_buf.sz_in, p_buf.b_in) != scanframe::EngineInput::Push::done)
        inputReady_.notify_all();
}

// Writes what a caller handed over and the pipe did not take at once; a text that could not be
// written stays pending for the next pass.
void CCZeloImageProcessor::StdInThread(scanframe::EngineLink& link, const std::atomic<bool>& stop)
{
    using Push = scanframe::EngineInput::Push;
    while (!stop.load()) {
        Push result = Push::done;
        {
            std::lock_guard g(bufLock_);
            if (link_.get() == &link)
                result = link.pump(p_buf.sz_in, p_buf.b_in);
        }
        if (result == Push::full) {
            scanframe::EngineInput::waitRoom(link.run->input(), static_cast<int>(kPauseMs));
            continue;
        }
        std::unique_lock g(bufLock_);
        inputReady_.wait_for(g, std::chrono::milliseconds(kPauseMs), [&] {
            return stop.load() ||
                   (result == Push::done && link_.get() == &link && p_buf.b_in && !p_buf.sz_in.empty());
        });
    }
}

// The output's handler, for whichever thread reads it.
scanframe::OutputReading::Handle CCZeloImageProcessor::outputHandler()
{
    return [this](scanframe::EngineLink& link, const std::wstring& chunk, const std::atomic<bool>& stop) {
        takeOutput(link, chunk, stop);
    };
}

// Reads the output whenever no caller does.
void CCZeloImageProcessor::StdOutThread(scanframe::EngineLink& link, const std::atomic<bool>& stop)
{
    reading_.pipeThread(link, stop, kPauseMs, outputHandler());
    plat::trace("CCZeloImageProcessor:StdOutThread: _endthreadex( 0 )");
}

// Collects a chunk of the output and scans it for the current step's markers. The error text
// already waiting is taken first: the engine wrote it before this output.
void CCZeloImageProcessor::takeOutput(scanframe::EngineLink& link, const std::wstring& chunk,
                                      const std::atomic<bool>& stop)
{
    ZeloEngineHost host(*this, stop);
    std::wstring snapshot, front;
    LONG resId = -1;
    bool failed = false;
    unsigned lateMs = 0;
    {
        std::lock_guard g(bufLock_);
        std::wstring waiting = link.errors.pass(0);
        failed = !waiting.empty() && appendErrors(waiting);
        host.begin(p_buf.outputEpoch);
        p_buf.sz_out += chunk;
        p_buf.b_out = true;
        snapshot = p_buf.sz_out;
        if (!p_buf.v_completion.empty())
            front = p_buf.v_completion.front();
        if (!p_buf.v_res_id.empty())
            resId = p_buf.v_res_id.front();
        lateMs = lateScansMs_;
    }
    if (failed)
        fireCompleted(E_FAIL);
    if (lateMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
    if (!front.empty())
        ZeloMarkerScan::run(host, snapshot, front, resId);
    // Pollers look once the markers of this chunk have been scanned.
    changed_.notify_all();
}

// Reads the output here while waiting, else waits for the pipe threads' changes.
void CCZeloImageProcessor::awaitOutput(std::chrono::steady_clock::time_point until)
{
    reading_.callerWait(bufLock_, link_, changed_, until, outputHandler());
}

// Appends error text the engine wrote.
bool CCZeloImageProcessor::appendErrors(const std::wstring& chunk)
{
    p_buf.sz_err += chunk;
    p_buf.b_err = true;
    return p_buf.b_notify && p_buf.sz_err.find(L"Error:") != std::wstring::npos;
}

// Collects the error text; "Error:" in it ends a started run with E_FAIL. It waits for bytes
// without the lock and reads them under it, so the stdout thread never sees them half taken.
void CCZeloImageProcessor::StdErrThread(scanframe::EngineLink& link, const std::atomic<bool>& stop)
{
    scanframe::EngineRun& run = *link.run;
    scanframe::PipeReader& errors = link.errors;
    const unsigned lateMs = hookMs("QVR_ZELO_LATE_ERRORS_MS");
    while (!stop.load()) {
        if (!run.errors().waitReadable(static_cast<int>(kPauseMs)))
            continue;
        if (lateMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
        bool failed = false;
        bool ended = false;
        {
            std::lock_guard g(bufLock_);
            std::wstring chunk = errors.pass(0);
            if (!chunk.empty())
                failed = appendErrors(chunk);
            else
                ended = errors.lastBytes().empty() && run.errors().waitReadable(0);
        }
        if (failed)
            fireCompleted(E_FAIL);
        // The stream's end or an error stays readable: the pause is kept all the same.
        if (ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
}
