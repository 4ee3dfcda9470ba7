// The main application object: start-up (command line, single instance, UI manager, first frame)
// and shut-down.
#pragma once

#include "CMainFrame.h"
#include "InstanceListener.h"
#include "QVRCommandLineInfo.h"
#include "SingleInstanceLock.h"
#include "home/CHomeMainFrm.h"
#include "plat/msgwindow.h"
#include "platbus/window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQVRSkeleton1App {
public:
    // Services start-up calls; an empty one uses the program's own (tests replace them).
    struct Hooks {
        std::function<bool()> loadRequirements;
        std::function<int(int mode)> initUIManager;
        std::function<void()> uninitUIManager;
        // The UI manager's command-line processing (record, second-instance flag).
        std::function<int(const QVRCommandLineInfo&, bool)> processCommandLine;
        // A silent start's request to the UI manager.
        std::function<void(const QVRCommandLineInfo&)> startupRequest;
        std::function<void()> launchTray;
        std::function<void(const std::wstring& text, const std::wstring& caption)> messageBox;
        std::function<void(const std::filesystem::path& folder)> installCrashReport;
    };

    explicit CQVRSkeleton1App(Hooks hooks = {});
    ~CQVRSkeleton1App();
    CQVRSkeleton1App(const CQVRSkeleton1App&) = delete;
    CQVRSkeleton1App& operator=(const CQVRSkeleton1App&) = delete;

    // Runs start-up with the arguments after the program name; false ends the program.
    bool InitInstance(const std::vector<std::wstring>& arguments);
    // Runs shut-down; the lock is released last. Returns 0.
    int ExitInstance();

    // Starts the tray program with "/show"; failures are ignored.
    void LaunchTrayProgram(int unused);
    // Fills the OEM-derived members.
    void ReadOemProperties();
    // Sends "TavSwitchToUACMode" on the session bus; false when no bus is reachable.
    static bool PostTavSwitchToUACMode();

    // The frame shown last (the advanced or the home frame); null before one.
    QMainWindow* MainWindow() const;
    // The advanced frame once made.
    CMainFrame* AdvancedFrame() const { return m_advanced; }
    const QVRCommandLineInfo& CommandLine() const { return m_cmdInfo; }
    // Why the program could not start (told to the user); empty when it started or handed over.
    const std::wstring& StartFailure() const { return m_startFailure; }
    // How the hand-over of a second instance ended.
    InstanceListener::SendResult HandOverResult() const { return m_handOver; }

    // The program's file name, which the lock name is formed from.
    static constexpr const char* kProgramName = "Calder.Application";

    std::wstring m_userName;
    std::wstring m_oemName;
    std::wstring m_productName;
    std::wstring m_userKey;
    std::wstring m_listenerName;
    std::wstring m_trayExeName;
    bool m_mutexOwned = false;
    bool m_silent = false;
    bool m_secondInstance = false;

private:
    // Tells the user why the program cannot start, and what to do, and keeps it as the start's
    // failure.
    void CannotStart(const std::wstring& why, const std::wstring& remedy);
    // Hands the command line to the running instance, retrying while it is busy with another.
    void HandOver();
    // Shows the frame as the main command asks and runs the command-line processing.
    bool ShowFirstFrame();
    // The UI manager's processing of a request the listener queued.
    void TakeQueuedRequest();
    // The command-line processing of a request; its answer.
    int ProcessRequest(const QVRCommandLineInfo& request, bool fromOtherInstance);
    // Starts the screens' bridge on the user's page folder (the program's own services only).
    void StartViews();
    // Initialises the UI mode controller with the two frames and opens the first; false on failure.
    bool OpenFirstFrame();
    // Brings the main window forward, as a second instance without a command asks.
    void Activate();
    // Publishes the main window on the window bus under the listener name; a frame shown later
    // gives its X11 id from then on.
    void PublishMainWindow();
    void FrameShown(QMainWindow* frame);

    Hooks m_hooks;
    std::wstring m_startFailure;
    QVRCommandLineInfo m_cmdInfo;
    SingleInstanceLock m_mutex;
    // Receives the listener's queued calls; gone at shut-down, so late ones are dropped.
    std::unique_ptr<QObject> m_context;
    CMainFrame* m_advanced = nullptr;
    CHomeMainFrm* m_home = nullptr;
    bool m_modeCtrlUp = false;
    bool m_uiManagerUp = false;
    bool m_exited = false;
    InstanceListener::SendResult m_handOver = InstanceListener::SendResult::noListener;
    // The main window's mark on the window bus: found by title, it takes no messages.
    plat::MessageWindow m_busWindow{[](UINT, plat::WPARAM, plat::LPARAM, plat::LRESULT& result) {
        result = 0;
        return true;
    }};
    plat::bus::WindowPublication m_publication;
};

// The single-instance name of this program and user.
extern std::wstring g_mutexName;
