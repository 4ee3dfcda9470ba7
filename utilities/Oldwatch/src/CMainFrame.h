// The manager's only window, never shown: a message window published on the session bus under the
// class name. It owns the tray icon, starts the watcher threads, the screen-print polling, the USB
// watch and the live update, answers the power, device and session events and ends the program.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "FrameParts.h"
#include "plat/guid.h"
#include "plat/msgwindow.h"
#include "plat/usb_ports.h"
#include "platbus/window.h"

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
inline constexpr UINT kMsgOptionsGone = plat::WM_USER + 200; // 1224
inline constexpr UINT kMsgCalcTray = plat::WM_USER + 336;    // 1360
inline constexpr UINT kCmdOpen = 32771;
inline constexpr UINT kCmdExit = 32773;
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

    // The job records, the monitors' messages and the tray menu's commands (filled by their parts).
    virtual plat::LRESULT OnCopyData(const plat::COPYDATASTRUCT& record);
    virtual void OnCommand(UINT id);
    virtual bool OnFrameMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                                plat::LRESULT& result);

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

    FrameParts m_parts;
    std::unique_ptr<IManagerTray> m_tray;
    plat::bus::WindowPublication m_publication;
    plat::UsbPrinterWatcher m_usb;
    std::unique_ptr<SleepSignal> m_sleep;
    std::function<void(int)> m_quit;
    std::wstring m_szCurrentRunningPrinter;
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
