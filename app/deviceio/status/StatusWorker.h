// The poller of one watched device: a thread that reads its status bytes every period while it is
// not paused, and the last bytes and texts it decoded.
#pragma once

#include "common/DeviceData.h"
#include "deviceio/DeviceStatusBytes.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class StatusWorker {
public:
    static constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
    // The level codes of the last level computed and of the last one reported (13: none yet).
    static constexpr int kNoLevel = 13;

    // What a worker holds; copied out under the worker's lock.
    struct Snapshot {
        bool hasStatus = false;  // a read has been stored
        bool readFailed = false; // the last read got no answer
        DeviceStatusBytes status{};
        std::wstring level;
        std::wstring description;
    };

    StatusWorker(std::wstring key, DeviceData device);
    // Stops the thread and waits until it has ended.
    ~StatusWorker();
    StatusWorker(const StatusWorker&) = delete;
    StatusWorker& operator=(const StatusWorker&) = delete;

    // Starts the thread on `poll` the first time; resumes a paused one afterwards. 0.
    std::int32_t Start(std::function<void(StatusWorker&)> poll);
    // Pauses the thread between reads; kFail when there is no thread.
    std::int32_t Suspend();
    // Asks the thread to end; the destructor waits for it.
    void RequestStop();

    // Worker thread side: waits while paused; false once a stop was asked for.
    bool WaitUntilRunning();
    // Sleeps `ms` through the clock in force, in short steps that a stop cuts short.
    void SleepPeriod(std::uint64_t ms);

    const std::wstring& Key() const { return key_; }
    DeviceData Device();
    void SetDevice(const DeviceData& device);
    Snapshot Read();
    // Whether a read differs from the last one stored (the first always does).
    bool Differs(const DeviceStatusBytes& status, bool failed);
    // Stores a read, with its decoded texts when `decoded`.
    void Store(const DeviceStatusBytes& status, bool failed, bool decoded, const std::wstring& level,
               const std::wstring& description);

    // The screens' level codes for this device (screens' thread only).
    int currentLevel = kNoLevel;
    int lastLevel = kNoLevel;

private:
    std::wstring key_;
    std::mutex lock_; // device, snapshot
    DeviceData device_;
    Snapshot snapshot_;

    std::mutex stateLock_;
    std::condition_variable wake_;
    bool paused_ = false;
    bool stop_ = false;
    std::thread thread_;
};
