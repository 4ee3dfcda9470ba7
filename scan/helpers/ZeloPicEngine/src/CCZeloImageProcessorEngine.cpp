// The Zelo image processor's engine thread, its three pipe threads and the stdout thread's marker scan.
#include "CCZeloImageProcessor.h"

#include "frame/PipeReader.h"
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
    scanframe::EngineRun& r = *run;
    // Kept by the threads, which may outlive this call.
    auto errors = std::make_shared<scanframe::PipeReader>(r.errors(), kMaxRead);
    run->startThread([this, &r, errors](const std::atomic<bool>& stop) { StdOutThread(r, *errors, stop); });
    run->startThread([this, &r](const std::atomic<bool>& stop) { StdInThread(r, stop); });
    run->startThread([this, &r, errors](const std::atomic<bool>& stop) { StdErrThread(r, *errors, stop); });
    run->superviseUntilExit(kPauseMs);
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
    unsigned long epoch = p_buf.outputEpoch;
    p_buf = EnginePipeBuffer{};
    p_buf.outputEpoch = epoch + 1;
    engineRunning_ = false;
    changed_.notify_all();
}

// Writes each pending text whole; a failed write stays pending for the next pass.
void CCZeloImageProcessor::StdInThread(scanframe::EngineRun& run, const std::atomic<bool>& stop)
{
    while (!stop.load()) {
        std::wstring text;
        {
            std::unique_lock g(bufLock_);
            inputReady_.wait_for(g, std::chrono::milliseconds(kPauseMs),
                                 [&] { return p_buf.b_in || stop.load(); });
            if (p_buf.b_in)
                text = p_buf.sz_in;
        }
        if (text.empty())
            continue;
        if (!run.input().write(plat::toUtf8(text))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
            continue;
        }
        std::lock_guard g(bufLock_);
        // A text replaced meanwhile stays pending.
        if (p_buf.sz_in == text) {
            p_buf.sz_in.clear();
            p_buf.b_in = false;
        }
    }
}

// Collects the output and scans it for the current step's markers. The error text already waiting
// is taken first: the engine wrote it before this output.
void CCZeloImageProcessor::StdOutThread(scanframe::EngineRun& run, scanframe::PipeReader& errors,
                                        const std::atomic<bool>& stop)
{
    scanframe::PipeReader reader(run.output(), kMaxRead);
    ZeloEngineHost host(*this, stop);
    const unsigned lateMs = hookMs("QVR_ZELO_LATE_SCANS_MS");
    while (!stop.load()) {
        std::wstring chunk = reader.pass(kPauseMs);
        if (chunk.empty())
            continue;
        std::wstring snapshot, front;
        LONG resId = -1;
        bool failed = false;
        {
            std::lock_guard g(bufLock_);
            std::wstring waiting = errors.pass(0);
            failed = !waiting.empty() && appendErrors(waiting);
            host.begin(p_buf.outputEpoch);
            p_buf.sz_out += chunk;
            p_buf.b_out = true;
            snapshot = p_buf.sz_out;
            if (!p_buf.v_completion.empty())
                front = p_buf.v_completion.front();
            if (!p_buf.v_res_id.empty())
                resId = p_buf.v_res_id.front();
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
    plat::trace("CCZeloImageProcessor:StdOutThread: _endthreadex( 0 )");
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
void CCZeloImageProcessor::StdErrThread(scanframe::EngineRun& run, scanframe::PipeReader& errors,
                                        const std::atomic<bool>& stop)
{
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
