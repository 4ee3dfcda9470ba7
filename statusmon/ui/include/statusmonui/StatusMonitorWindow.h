// The status monitor's window as the program's entry and the monitors' bus object see it: made with
// the launch values and started, asked by another monitor's start, brought forward, closed, told of
// the suite's removal and of sleep. The window itself (the main dialog, its threads and its
// engine) stays inside the windows' folder.
#pragma once

#include <functional>
#include <memory>
#include <string>

class StatusMonitorWindow {
public:
    // The launch values of the command line.
    struct LaunchValues {
        std::wstring printerName;
        std::wstring portName;
        std::wstring modelName;
        std::wstring lang;
        std::wstring serverName;
        std::wstring oemName = L"VELTOR";
        int byUser = 0;
        int webTS = 0;
        int noLiveUpdate = 0;
    };
    // The power events of OnPowerBroadcast.
    static constexpr int PBT_APMSUSPEND = 4;
    static constexpr int PBT_APMRESUMESUSPEND = 7;
    // How long a question of OnTrayProc waits for the user; a new start waits a little longer.
    static constexpr int kQuestionTimeoutMs = 50000;

    // The status monitor's main dialog.
    static std::unique_ptr<StatusMonitorWindow> Create();
    virtual ~StatusMonitorWindow() = default;

    // --- Start ---
    virtual void SetLaunchValues(const LaunchValues& values) = 0;
    // The build: the OEM flag (0 for the maker's own build) and the OEM name.
    virtual void SetBuild(int isOem, const std::wstring& oemName) = 0;
    // The start-up: captions, input data, then the connection and the job thread.
    virtual void OnInitDialog() = 0;
    // The crash filter: a fatal signal writes "BriselCrashDump.dmp" in the process's folder.
    static void InstallCrashFilter();

    // --- Calls of other monitors and of the system ---
    // A start for another printer asks: 1 (it ends, this window comes forward), 2 (it runs, this one
    // closes), 3 (a question is open). An unanswered question is answered No when its time is up.
    virtual unsigned OnTrayProc(unsigned wParam) = 0;
    // Whether OnTrayProc of the start asks the user a question (else its answer is known at once).
    virtual bool TrayProcAsksTheUser(unsigned wParam) const = 0;
    virtual bool IsQuestionOpen() const = 0;
    // Brought forward for a second start of the same port.
    virtual void Activate() = 0;
    // The Close button: the end, or the tray while a job is followed.
    virtual void OnCloseDialog() = 0;
    // The suite is being removed: the program ends without live update.
    virtual void OnWexUninstall() = 0;
    // A power event (suspend, resume); true.
    virtual bool OnPowerBroadcast(int event) = 0;

    // --- For tests ---
    // Whether the window is on the screen.
    virtual bool IsShown() const = 0;
    // The buttons and labels without a connection.
    virtual void InitializeControls() = 0;
    // The job monitoring thread; 1 when it started.
    virtual int StartPolling() = 0;
    virtual bool IsPollingSuspended() const = 0;
    // Stops the workers and joins them within the bound; false when one did not end in time.
    virtual bool StopWorkers(int boundMs = 5000) = 0;
    // Tests see the end (and its code) in place of the process ending.
    using ExitHook = std::function<void(int)>;
    static void SetExitHookForTests(ExitHook hook);
    // Tests run the job cycles themselves: StartPolling then starts no thread.
    static void SetPollingThreadForTests(bool start);
    // Tests shorten the question's time.
    static void SetQuestionTimeoutForTests(int ms);
};
