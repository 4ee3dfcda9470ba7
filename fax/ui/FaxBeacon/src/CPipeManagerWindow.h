// The fax tray's hidden top window: it owns the user's tray pipe (the first instance makes it; a
// second start ends at once), the icon window, and the 3000 ms tick that polls the jobs and ends the
// program once it has been idle for 180000 ms with nothing left to follow.
#pragma once

#include "CTrayManagerWindow.h"
#include "SpoolerThread.h"

#include <faxcommon/PipeServer.h>

#include <plat/msgwindow.h>

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace faxbeacon {

inline constexpr std::uint32_t kIdleMs = 180000;
inline constexpr int kTickMs = 3000;

class CPipeManagerWindow : public plat::MessageWindow {
public:
    static constexpr const char* kPipeOwnerName = "CPipeManagerWindow";

    // quit ends the program's loop; it may be called before the loop runs.
    explicit CPipeManagerWindow(std::function<void()> quit);
    ~CPipeManagerWindow() override;

    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                       plat::LRESULT& result) override;
    // A request on the tray pipe (the pipe's thread): answered with itself at once; an add-job
    // request of this user is handed on, in order, to the thread that asks the spooler for its
    // printer's server and port and then hands it to the window. Another user's request is refused.
    HRESULT OnMessage(const faxpipe::PipeCaller& caller, std::string& request, faxpipe::PipeReply& reply);
    // One tick of the timer.
    void OnTimer();
    // The program's end: gives up the pipe, lists every job handed over (those the spooler has not
    // answered for yet as of a printer it does not know), then destroys the windows, the tray saving
    // its list, and only then waits for a spooler question in flight.
    void Close();

    CTrayManagerWindow* Tray() const { return tray_.get(); }
    // Whether the program was told to end.
    bool QuitPosted() const { return quitPosted_; }
    std::uint32_t LastActivity() const { return lastActivity_.load(); }

    // The registered message "WM_ADD_JOB".
    static UINT AddJobMessage();
    // The tray pipe: "\\.\pipe\Local\CALDER Fax Tray", the user's own.
    static std::wstring PipeName();

private:
    plat::LRESULT OnCreate();
    void OnDestroy();
    void OnAddJob();
    void PostQuit();
    // A job the pipe handed over, with its printer's server and port as the spooler told them.
    struct HandedJob {
        std::uint64_t number = 0; // in the order handed over
        std::uint32_t jobId = 0;
        std::wstring printer, server, port;
    };
    // The printer's server and port of a handed-over job, from the spooler (the asking thread); then
    // the job goes to the window.
    void TakeSpoolerAnswer(HandedJob& job);
    // A job was handed over and is not yet on the tray's list.
    bool Handing();

    std::unique_ptr<CTrayManagerWindow> tray_;
    std::atomic<std::uint32_t> lastActivity_;
    std::atomic<plat::HWND> self_{0}; // the window, as the pipe's thread posts to it
    std::function<void()> quit_;
    bool quitPosted_ = false;
    std::unique_ptr<QTimer> timer_;
    // The jobs whose printer the spooler is asked about, and those it answered for, one per posted
    // "WM_ADD_JOB", each in the order the pipe handed them over.
    std::mutex lock_;
    std::uint64_t handedCount_ = 0;
    std::deque<HandedJob> asked_;
    std::deque<HandedJob> added_;
    SpoolerThread asker_;
    faxpipe::CPipeServerT<CPipeManagerWindow> server_;
};

// The program: its windows on the application's loop until it ends; the exit code.
int RunFaxBeacon();

} // namespace faxbeacon
