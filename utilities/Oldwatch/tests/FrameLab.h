// The main frame's parts as tests see them: a tray icon, threads, polling and live update that
// record what the frame asks of them, sharing one record the test reads afterwards.
#pragma once

#include "CMainFrame.h"
#include "COldwatchApp.h"
#include "FrameParts.h"
#include "ManagerLab.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace owtest {

struct FrameRecord {
    std::mutex lock;
    std::vector<std::string> calls;
    int trayFailures = 0; // Create answers 0 this many times
    int iconResource = 0, iconSize = 0;
    std::wstring tooltip;
    UINT defaultItem = 0;
    bool iconShown = false;
    int iconType = -1;
    int positionSearches = 0;
    oldwatch::TrayPoint position{1000, 700};
    int liveUpdates = 0;
    std::vector<std::wstring> arrivals, removals;
    // The job-start thread sends this message to the frame after the stop flag, before it ends.
    plat::HWND sendToFrame = 0;

    void note(const std::string& call)
    {
        std::lock_guard<std::mutex> l(lock);
        calls.push_back(call);
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> l(lock);
        return calls;
    }
};

class RecordingTray : public oldwatch::IManagerTray {
public:
    explicit RecordingTray(std::shared_ptr<FrameRecord> r) : r_(std::move(r)) {}
    int Create(plat::HWND, UINT, const std::wstring& tooltip, int resource, int size, UINT) override
    {
        r_->note("tray create");
        if (r_->trayFailures > 0) {
            --r_->trayFailures;
            return 0;
        }
        r_->iconResource = resource;
        r_->iconSize = size;
        r_->tooltip = tooltip;
        r_->iconShown = true;
        return 1;
    }
    int SetTooltipText(const std::wstring& text) override
    {
        r_->tooltip = text;
        return 1;
    }
    int SetMenuDefaultItem(UINT item, bool) override
    {
        r_->defaultItem = item;
        return 1;
    }
    void RemoveIcon() override
    {
        r_->note("tray remove");
        r_->iconShown = false;
    }
    void SetIconType(int type) override { r_->iconType = type; }
    void Refresh() override { r_->note("tray refresh"); }
    void FindIconPosition() override { ++r_->positionSearches; }
    oldwatch::TrayPoint LastPosition() const override { return r_->position; }

private:
    std::shared_ptr<FrameRecord> r_;
};

// A thread that runs until the frame's stop flag is set; the job-start one may then send its
// message to the frame first.
class RecordingThread : public oldwatch::IFrameThread {
public:
    RecordingThread(std::shared_ptr<FrameRecord> r, std::string name)
        : r_(std::move(r)), name_(std::move(name))
    {
    }
    ~RecordingThread() override
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool Start()
    {
        r_->note("start " + name_);
        thread_ = std::thread([this] {
            while (!oldwatch::CMainFrame::StopFlag())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (name_ == "job-start" && r_->sendToFrame != 0)
                plat::sendMessage(r_->sendToFrame, plat::WM_USER + 99, 0, 0);
            ended_ = true;
        });
        return true;
    }
    bool Ended() const override { return !thread_.joinable() || ended_; }
    void Join() override
    {
        if (thread_.joinable()) {
            thread_.join();
            r_->note("joined " + name_);
        }
    }

private:
    std::shared_ptr<FrameRecord> r_;
    std::string name_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
};

class RecordingJobWatch : public oldwatch::IJobWatch {
public:
    explicit RecordingJobWatch(std::shared_ptr<FrameRecord> r)
        : printers_(r, "printer-change"), jobs_(r, "job-start")
    {
    }
    bool StartPrinterChangeThread() override { return printers_.Start(); }
    bool StartJobStartThread() override { return jobs_.Start(); }
    oldwatch::IFrameThread& PrinterChangeThread() override { return printers_; }
    oldwatch::IFrameThread& JobStartThread() override { return jobs_; }

private:
    RecordingThread printers_;
    RecordingThread jobs_;
};

class RecordingPolling : public oldwatch::IScreenPrintPolling {
public:
    explicit RecordingPolling(std::shared_ptr<FrameRecord> r) : r_(r), thread_(r, "screen-print") {}
    bool StartPolling() override { return thread_.Start(); }
    void SuspendPolling() override { r_->note("suspend polling"); }
    void ResumePolling() override { r_->note("resume polling"); }
    void DeviceArrived(const std::wstring& port) override
    {
        std::lock_guard<std::mutex> l(r_->lock);
        r_->arrivals.push_back(port);
    }
    void DeviceRemoved(const std::wstring& port) override
    {
        std::lock_guard<std::mutex> l(r_->lock);
        r_->removals.push_back(port);
    }
    bool Ended() const override { return thread_.Ended(); }
    void Join() override { thread_.Join(); }

private:
    std::shared_ptr<FrameRecord> r_;
    RecordingThread thread_;
};

class RecordingLiveUpdate : public oldwatch::ILiveUpdate {
public:
    explicit RecordingLiveUpdate(std::shared_ptr<FrameRecord> r) : r_(std::move(r)) {}
    void OnLiveUpdate() override
    {
        r_->note("live update");
        ++r_->liveUpdates;
    }

private:
    std::shared_ptr<FrameRecord> r_;
};

// Every part recording into one record.
inline std::function<oldwatch::FrameParts()> recordingParts(const std::shared_ptr<FrameRecord>& r)
{
    return [r] {
        oldwatch::FrameParts parts;
        parts.makeTray = [r] { return std::make_unique<RecordingTray>(r); };
        parts.jobWatch = std::make_unique<RecordingJobWatch>(r);
        parts.polling = std::make_unique<RecordingPolling>(r);
        parts.liveUpdate = std::make_unique<RecordingLiveUpdate>(r);
        return parts;
    };
}

// An application object of the lab's program whose frame records into `r`.
inline void recordFrame(oldwatch::COldwatchApp& app, const std::shared_ptr<FrameRecord>& r)
{
    app.SetFrameParts(recordingParts(r));
}

// Serves this thread's events and windows until `done` holds, at most ten seconds.
template <class Done> bool serveUntil(Done done, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        plat::dispatchMessages();
    }
    return true;
}

// A manager of the family (the vendor given) started with "/autorun", its frame recording (or made
// of the parts given); `extra` follows the data file's [Vendor] section.
struct Started {
    Started(Lab& lab, const std::string& vendor = "Veltor", int smMode = 1,
            const std::string& className = "VeltorMgrTest", const std::string& extra = "",
            std::function<oldwatch::FrameParts()> parts = {})
    {
        lab.write("Oldwatch.dat", "[Vendor]\nMFG=" + vendor + "\nPath=SOFTWARE\\Veltor\nClassName=" +
                                      className + "\nSmMode=" + std::to_string(smMode) + "\n" + extra);
        Lab::setDword(owtest::kProductKey, L"NotifyBalloonShow", 1);
        app.SetExecutable(lab.executable());
        if (parts)
            app.SetFrameParts(std::move(parts));
        else
            owtest::recordFrame(app, record);
        std::string exe = lab.executable().string(), arg = "/autorun";
        char* argv[] = {exe.data(), arg.data()};
        started = app.InitInstance(oldwatch::COldwatchApp::CommandLineOf(2, argv, lab.executable()));
        if (app.MainFrame() != nullptr)
            app.MainFrame()->SetQuitHook([this](int code) { quit = code; });
    }
    std::shared_ptr<FrameRecord> record = std::make_shared<FrameRecord>();
    oldwatch::COldwatchApp app;
    BOOL started = FALSE;
    int quit = -1;
};

} // namespace owtest
