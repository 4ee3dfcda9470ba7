// The job watch's two threads on the scheduler's events: the job-start thread hands each created
// job of one of the manager's printers, of this session's user, to the main frame as record 1005;
// the printer-change thread reads the printer list again after a queue was added, changed (its
// device or driver) or deleted. Both end once the frame's stop flag is set.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "FrameParts.h"

namespace oldwatch {

class CJobWatch : public IJobWatch {
public:
    CJobWatch() = default;
    // Waits for both threads (the frame has set the stop flag before).
    ~CJobWatch() override;

    bool StartPrinterChangeThread() override;
    bool StartJobStartThread() override;
    IFrameThread& PrinterChangeThread() override { return m_printerThread; }
    IFrameThread& JobStartThread() override { return m_jobThread; }

    // The printer list's refreshes the printer-change thread made.
    int Refreshes() const { return m_refreshes; }
    // Whether each thread holds its subscription.
    bool JobsWatched() const { return m_jobsWatched; }
    bool PrintersWatched() const { return m_printersWatched; }
    // The user whose jobs count: this process's.
    static std::string SessionUser();

private:
    class Thread : public IFrameThread {
    public:
        ~Thread() override;
        bool Start(void (CJobWatch::*body)(), CJobWatch* owner);
        bool Ended() const override { return !m_thread.joinable() || m_ended; }
        void Join() override;

    private:
        std::thread m_thread;
        std::atomic<bool> m_ended{false};
    };

    void JobStartDetectThread();
    void WaitForChangePrinterThread();

    Thread m_printerThread;
    Thread m_jobThread;
    std::atomic<int> m_refreshes{0};
    std::atomic<bool> m_jobsWatched{false};
    std::atomic<bool> m_printersWatched{false};
};

} // namespace oldwatch
