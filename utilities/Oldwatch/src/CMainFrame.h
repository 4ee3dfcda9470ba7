// The manager's only window, never shown: a message window published on the session bus under the
// class name. It owns the tray icon, starts the watcher threads, the screen-print polling, the USB
// watch and the live update, answers the power, device and session events and ends the program.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameParts.h"
#include "JobRecords.h"
#include "SMgrOptDlg.h"
#include "plat/guid.h"
#include "plat/msgwindow.h"
#include "plat/usb_ports.h"
#include "platbus/window.h"

class QTimer;

namespace oldwatch {

inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_POWERBROADCAST = 0x0218;
inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr plat::WPARAM PBT_APMSUSPEND = 4;
inline constexpr plat::WPARAM PBT_APMRESUMESUSPEND = 7;
inline constexpr plat::WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr plat::WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

// The frame's own messages and commands.
inline constexpr UINT kMsgTrayCallback = plat::WM_USER + 10; // 1034
inline constexpr UINT kMsgJobStarted = plat::WM_USER + 20;   // 1044
inline constexpr UINT kMsgJobEnd = plat::WM_USER + 21;       // 1045
inline constexpr UINT kMsgTrayAnimation = plat::WM_USER + 30;
inline constexpr UINT kMsgMonitorFinished = plat::WM_USER + 51;
inline constexpr UINT kMsgMonitorStatus = plat::WM_USER + 52;
inline constexpr UINT kMsgOptionsGone = plat::WM_USER + 200;  // 1224
inline constexpr UINT kMsgCalcTray = plat::WM_USER + 336;     // 1360
inline constexpr UINT kMsgNotResponding = plat::WM_USER + 22; // 1046
inline constexpr UINT kMsgTrayResponse = plat::WM_USER + 337; // 1361
inline constexpr UINT kMsgLiveUpdate = plat::WM_USER + 401;   // the polling's wake-up live update
inline constexpr UINT kTimerServicePipe = 1002;
inline constexpr UINT kCmdOpen = 32771;
inline constexpr UINT kCmdExit = 32773;
inline constexpr UINT kCmdOptions = 32775;
inline constexpr UINT kCmdJobMonitor = 32777;
inline constexpr UINT kCmdHelp = 32779;
inline constexpr UINT kCmdDevicePage = 32781;
inline constexpr UINT kCmdOrderSupplies = 32783;
inline constexpr UINT kCmdDriverProperty = 32785;
inline constexpr UINT kCmdTarkinOrder = 32786;
inline constexpr UINT kCmdScanManager = 32787;
inline constexpr UINT kCmdOssinOrder = 32790;
inline constexpr UINT kCmdPrinterFirst = 57344;
inline constexpr UINT kCmdPrinterLast = 65535;
// The records' kinds.
inline constexpr std::uintptr_t kRecordJobStart = 1000;
inline constexpr std::uintptr_t kRecordJobEnd = 1001;
inline constexpr std::uintptr_t kRecordMonitorClass = 1003;
inline constexpr std::uintptr_t kRecordJobSeen = 1005;
inline constexpr std::uintptr_t kRecordJobStartWide = 1010;
inline constexpr std::uintptr_t kRecordPing = 2000;
inline constexpr UINT kTrayIconId = 130;

class SleepSignal;

class CMainFrame : public plat::MessageWindow {
public:
    // The CLSIDs of the newer suite's live-update and screen-print servers.
    static const GUID kWexLiveUpdate;
    static const GUID kWexScreenPrint;

    explicit CMainFrame(FrameParts parts);
    ~CMainFrame() override;

    // Makes the window (OnCreate runs) and publishes it; false when its creation failed.
    bool CreateFrame();
    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                       plat::LRESULT& result) override;

    // The creation's steps: the language file, the tray icon (twice, then the program ends), the
    // broadcast message, the threads, the USB watch and, for the maker's own brand, live update and
    // screen-print polling. -1 when the window cannot be made.
    int OnCreate();
    // The exit command: the broadcast, the icon, the stop flag and the threads, then the end.
    void OnExit();
    // The session's end: the broadcast, the icon, the window; TRUE.
    BOOL OnQueryEndSession();
    BOOL OnPowerBroadcast(plat::WPARAM event);
    BOOL OnDeviceChange(plat::WPARAM event, plat::LPARAM portNumber);

    // The job records, the monitors' messages and the tray menu's commands.
    virtual plat::LRESULT OnCopyData(const plat::COPYDATASTRUCT& record);
    virtual void OnCommand(UINT id);
    virtual bool OnFrameMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                                plat::LRESULT& result);

    // A job the monitor is started for (message 1044).
    void OnJobStarted();
    // The service pipe's timer tick.
    void OnServicePipeTick();
    // Message 1045: the job-end record to the monitor.
    void OnJobEnd();
    // Message 1075 and 1076.
    void OnMonitorFinished();
    void OnMonitorStatus(plat::WPARAM status, plat::LPARAM printing);
    // Message 1360: the icon's position to the monitor.
    void OnCalcTray();
    // The commands.
    void OnSMOpen();
    void OnSMSetting();
    void OnLaunchJobMonitor();
    void OnShowPrinterDriverProperty();
    void OnTrayAppendMenu(UINT command);
    void OnHelp();
    void OnDevicePage();
    void OnOrderSupplies();
    void OnTarkinOrderSupplies();
    void OnOssinOrderSupplies();
    void OnScanManager();
    // The fatal-error message, only while gDataMgr's flag is set.
    void ShowFatalError();
    // Writes the printer's name as the product key's "Default" and shows it as the tooltip; FALSE
    // when it cannot be written.
    BOOL SaveDefaultPrinter(const std::wstring& printer);

    const SMJobRecordW& JobRecordW() const { return m_jobW; }
    const SMJobRecordA& JobRecordA() const { return m_jobA; }
    const std::wstring& CurrentPrinter() const { return m_currentPrinter; }
    const std::wstring& CurrentPort() const { return m_currentPort; }
    int MonitorStatus() const { return m_monitorStatus; }
    bool MonitorPrinting() const { return m_monitorPrinting; }
    bool ServicePipeTimerActive() const;
    SMgrOptDlg* OptionsDialog() const { return m_options; }

    // The platform's version code: 1 the 9x family from minor 10, 3 other 9x or non-NT, 4 NT 4, 2 NT 5.0,
    // 5 NT 5.x, 6 NT 6 and every NT system after it, 0 otherwise.
    static int VersionCode();
    // Asks the newer suite's servers; true when either is there.
    BOOL IsWexInstalled();
    // Whether the login manager's session functions were found.
    bool SessionFunctions() const { return m_sessionFunctions; }

    // The threads' stop flag and the wake-up flag of a resume, for the whole program.
    static std::atomic<bool>& StopFlag();
    static std::atomic<bool>& WakeUpFlag();

    IManagerTray* Tray() const { return m_tray.get(); }
    const std::wstring& LanguageFile() const { return m_languageFile; }
    UINT BroadcastMessage() const { return m_broadcast; }
    bool WexLiveUpdate() const { return m_wexLiveUpdate; }
    bool WexScreenPrint() const { return m_wexScreenPrint; }
    bool Exited() const { return m_exited; }
    FrameParts& Parts() { return m_parts; }
    const std::wstring& CurrentRunningPrinter() const { return m_szCurrentRunningPrinter; }
    void SetCurrentRunningPrinter(const std::wstring& printer) { m_szCurrentRunningPrinter = printer; }

    // What the exit command ends with: the application's loop by default.
    void SetQuitHook(std::function<void(int)> hook) { m_quit = std::move(hook); }

private:
    // Waits for a thread, serving this thread's messages and events meanwhile (a thread may be
    // waiting for an answer of this one); false when it did not end within the bound.
    bool WaitServing(IFrameThread& thread);
    void StartUsbWatch();
    bool IsMakersBrand() const;
    // gDataMgr on the product key and the selected printer's model, read again.
    void ReloadSelectedModel();
    // A value of the OPTS.DAT model's subkey of the product key (at most 254 characters).
    bool ModelValue(const wchar_t* name, std::wstring& out) const;
    // The model request of record 2100.
    BOOL OnModelRequest(const std::wstring& model);
    // Record 1000, 1001, 1005 and 1010; record 500.
    BOOL OnJobRecord(std::uintptr_t kind, const plat::COPYDATASTRUCT& record);
    BOOL OnHandOver(const plat::COPYDATASTRUCT& record);
    void TakeJob(const LMJobRecord& record, const std::wstring& printer, bool longName);
    void StartServicePipeTimer();
    void StopServicePipeTimer();
    // A program with its arguments, never through a shell; false when it did not start.
    bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& args) const;
    // A page or document in the desktop's application for it.
    bool OpenDocument(const std::wstring& target) const;
    // The window of a monitor class, or none.
    static plat::bus::FoundWindow FindMonitor(const std::wstring& className);

    FrameParts m_parts;
    std::unique_ptr<IManagerTray> m_tray;
    plat::bus::WindowPublication m_publication;
    plat::UsbPrinterWatcher m_usb;
    std::unique_ptr<SleepSignal> m_sleep;
    std::function<void(int)> m_quit;
    std::wstring m_szCurrentRunningPrinter;
    SMJobRecordW m_jobW{};
    SMJobRecordA m_jobA{};
    std::unique_ptr<QTimer> m_pipeTimer;
    int m_pipeTicks = 0;
    QPointer<SMgrOptDlg> m_options; // deletes itself, message 1224 tells
    std::wstring m_currentPort;
    std::wstring m_currentPrinter;
    std::wstring m_monitorClassName;
    std::wstring m_languageFile;
    std::wstring m_className;
    UINT m_broadcast = 0;
    bool m_classNameReceived = false;
    bool m_wexLiveUpdate = false;
    bool m_wexScreenPrint = false;
    int m_monitorStatus = 0;
    bool m_monitorPrinting = false;
    bool m_sessionFunctions = false;
    bool m_threadsStarted = false;
    bool m_exited = false;
};

} // namespace oldwatch
