// The alert program's process: the alert-window thread map, the alert-list device map and thread
// under the registry lock, the callback lock and flag, the long-lived event executive, the show
// flags of the alert windows, and the start-up and exit of the program.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AlertThread.h"
#include "alertcore/EventExecutive.h"

namespace Alert {

class CQVRAlertApp {
public:
    // The one application.
    static CQVRAlertApp& Instance();

    // The UI manager and its logger, the alert list logic and its state control's hooks: true.
    bool InitUIMgr();
    // Ends every thread (bounded), saves the device states when warnings or errors are on, and
    // lets the UI manager and the alert list logic go.
    void ExitInstance();

    // Posts the main thread's quit.
    void PostQuit();
    // Sets what quits the main thread (a queued quit of the application).
    void SetQuit(std::function<void()> quit) { quit_ = std::move(quit); }
    // The number of quits posted (tests).
    int QuitCount() const { return quits_.load(); }

    // The threads of ended windows and lists are joined here, as the maps change.
    void Retire(std::shared_ptr<AlertThread> thread);
    void JoinRetired();
    // Asks every live thread to end and joins them all, waiting at most `ms` for each to leave.
    void EndAllThreads(int ms);
    // Whether a window or list thread is still listed or not yet ended (after ExitInstance, none).
    bool ThreadsLeft();
    // Whether the device of a listed alert window still holds a job of this user's (its spooler
    // queue or its own job table), each device read afresh from the event its window was made for.
    bool WindowJobPending();

    std::mutex registry;
    std::map<std::wstring, std::shared_ptr<AlertThread>> windowThreads;
    // The event each listed window was made for, by the same key.
    std::map<std::wstring, EventExecutive::Event> windowEvents;
    std::map<std::wstring, std::wstring> listDevices;
    std::shared_ptr<AlertThread> listThread;
    // The list told to close, whose thread still ends, and whether a show came since (from the
    // tray): the list opens again once that thread has gone.
    const AlertThread* listClosing = nullptr;
    bool listAgain = false;
    bool listAgainFromTray = false;
    std::recursive_mutex callbackLock;
    std::atomic<bool> callbackInProgress{false};
    std::atomic<bool> uiStarted{false};
    std::atomic<bool> showWarnings{false};
    std::atomic<bool> showErrors{false};
    std::atomic<bool> showOther{true};
    std::atomic<int> nextWindow{1};
    EventExecutive m_evnt_mgr;

private:
    CQVRAlertApp() = default;

    std::function<void()> quit_;
    std::atomic<int> quits_{0};
    std::mutex retiredLock_;
    std::vector<std::shared_ptr<AlertThread>> retired_;
};

} // namespace Alert
