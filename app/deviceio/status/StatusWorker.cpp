#include "StatusWorker.h"

#include "plat/clock.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace {
// The longest single sleep of a period, so that a stop is seen soon.
constexpr std::uint64_t kSleepStepMs = 250;
} // namespace

// A worker with the device record and no thread.
StatusWorker::StatusWorker(std::wstring key, DeviceData device)
    : key_(std::move(key)), device_(std::move(device))
{
}

// Stops and joins the thread.
StatusWorker::~StatusWorker()
{
    RequestStop();
    if (thread_.joinable())
        thread_.join();
}

// First call: starts the thread; later calls: undo every pause.
std::int32_t StatusWorker::Start(std::function<void(StatusWorker&)> poll)
{
    std::lock_guard<std::mutex> l(stateLock_);
    if (!thread_.joinable()) {
        stop_ = false;
        paused_ = false;
        thread_ = std::thread([this, poll = std::move(poll)] { poll(*this); });
        return 0;
    }
    paused_ = false;
    wake_.notify_all();
    return 0;
}

// Marks the thread paused; it stops before its next read.
std::int32_t StatusWorker::Suspend()
{
    std::lock_guard<std::mutex> l(stateLock_);
    if (!thread_.joinable())
        return kFail;
    paused_ = true;
    return 0;
}

// Sets the stop request and wakes a paused or sleeping thread.
void StatusWorker::RequestStop()
{
    std::lock_guard<std::mutex> l(stateLock_);
    stop_ = true;
    wake_.notify_all();
}

// Blocks while paused; false when the thread is to end.
bool StatusWorker::WaitUntilRunning()
{
    std::unique_lock<std::mutex> l(stateLock_);
    wake_.wait(l, [this] { return stop_ || !paused_; });
    return !stop_;
}

// Sleeps the period, leaving early on a stop: with the real clock in one wait that a stop ends,
// with a test's clock in steps through its sleeper.
void StatusWorker::SleepPeriod(std::uint64_t ms)
{
    if (plat::realClockInForce()) {
        std::unique_lock<std::mutex> l(stateLock_);
        wake_.wait_for(l, std::chrono::milliseconds(ms), [this] { return stop_; });
        return;
    }
    const std::shared_ptr<plat::Clock> clock = plat::currentClock();
    while (ms > 0) {
        {
            std::lock_guard<std::mutex> l(stateLock_);
            if (stop_)
                return;
        }
        std::uint64_t step = std::min(ms, kSleepStepMs);
        clock->sleepMs(step);
        ms -= step;
    }
}

// A copy of the device record.
DeviceData StatusWorker::Device()
{
    std::lock_guard<std::mutex> l(lock_);
    return device_;
}

// Replaces the device record.
void StatusWorker::SetDevice(const DeviceData& device)
{
    std::lock_guard<std::mutex> l(lock_);
    device_ = device;
}

// A copy of the bytes and texts.
StatusWorker::Snapshot StatusWorker::Read()
{
    std::lock_guard<std::mutex> l(lock_);
    return snapshot_;
}

// A change of bytes or of answering counts as a change.
bool StatusWorker::Differs(const DeviceStatusBytes& status, bool failed)
{
    std::lock_guard<std::mutex> l(lock_);
    return !snapshot_.hasStatus || snapshot_.status != status || snapshot_.readFailed != failed;
}

// Keeps the bytes and, when decoded, the texts, together.
void StatusWorker::Store(const DeviceStatusBytes& status, bool failed, bool decoded,
                         const std::wstring& level, const std::wstring& description)
{
    std::lock_guard<std::mutex> l(lock_);
    snapshot_.hasStatus = true;
    snapshot_.readFailed = failed;
    snapshot_.status = status;
    if (decoded) {
        snapshot_.level = level;
        snapshot_.description = description;
    }
}
