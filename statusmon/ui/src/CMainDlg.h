// The status monitor's main dialog (the windows' own: other areas see StatusMonitorWindow): a 495-pixel panel
// in the program's own frame beside the taskbar, with the status line, model and address lines, toner box,
// paper table and buttons. Its aspects are sibling files: the object (CMainDlg.cpp) and its layout, painting
// and placement (CMainDlgLayout.cpp) and its toner gauges with the toner-low reminder (CMainDlgToners.cpp)
// and its paper tray table (CMainDlgTrays.cpp), and, for the program, its life and worker threads
// (CMainDlgLifecycle.cpp), tray and window modes (CMainDlgModes.cpp), buttons (CMainDlgCommands.cpp),
// input data and connection (CMainDlgInput.cpp), job monitoring thread (CMainDlgJobs.cpp) and
// alert history (CMainDlgAlertLog.cpp).
#pragma once

#include <QDialog>
#include <QFont>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "statusmon/CLiveUpdate.h"
#include "statusmon/CTrayPaper.h"
#include "statusmon/CWebTroubleshooting.h"
#include "statusmon/SpoolerWatch.h"
#include "statusmon/StatusEngine.h"
#include "statusmon/WSDPrinterPort.h"
#include "statusmonui/CBmpBtn.h"
#include "statusmonui/CFrameDlgT.h"
#include "statusmonui/CPaintBkgnd.h"
#include "statusmonui/CSettingsDlg.h"
#include "statusmonui/CTransparentLabel.h"
#include "statusmonui/CTrayNotifyIcon.h"
#include "statusmonui/GuiJobQueue.h"
#include "statusmonui/StatusMonitorWindow.h"

class CMainDlg : public QDialog,
                 public CCtrlColor<CMainDlg, 0xFFFFFFFF>,
                 public CFrameDlgT<CMainDlg>,
                 public StatusMonitorWindow {
    Q_OBJECT

public:
    static constexpr int kWidth = 495;

    explicit CMainDlg(QWidget* parent = nullptr);
    // Stops and joins the workers first.
    ~CMainDlg() override;
    // The dialog's own handling, then its frame's.
    bool event(QEvent* event) override;

    // --- Layout, painting and placement ---
    // The four bitmap buttons: 1 Close, 1000 guide, 1001 order supplies, 1002 alert settings.
    void InitializeBmpButton();
    // The fonts and every label's colour, format, font and place.
    void InitializeStaticCtrl();
    // Toner names, button captions and the note from the engine's captions.
    void SetControlCaptions();
    // The client area: white, the lower band, the rule, the toner box, the paper table, the picture.
    void PaintStatusArea(QPainter& painter);
    // The window height of the tray count, and the button row's place; always true.
    bool ResizeForTrayCount(int trays);
    // The taskbar's auto-hide state and edge.
    void DetectTaskbarEdge();
    // The edge of the taskbar's rectangle: 0 left, 1 top, 2 right, 3 bottom, -1 none.
    int FindTaskbarEdge(const QRect& taskbar);
    // Sized for no trays and placed beside the taskbar; true.
    bool PlaceDialogAtTaskbar();
    // Moves the window to its place by the taskbar flags.
    void ApplyPlacement();

    // A control by its id.
    QWidget* Control(int id) const;
    StatusEngine& Engine() { return m_smFactory; }
    int GetWindowHeight() const { return m_nWindowHeight; }
    int GetTrayCount() const { return m_nTrayCount; }
    void SetTrayCount(int trays) { m_nTrayCount = trays; }
    void SetRTL(int flag) { m_bRTL = flag; }
    void SetPrinterImageExists(int flag) { m_bPrinterImageExists = flag; }
    // The start of the lower band (client y) for the tray count and state.
    int LowerBandTop() const;

    // --- Toner gauges and the toner-low reminder ---
    // The gauges of the current levels (after the toner box is drawn).
    void PaintToners(QPainter& painter);
    // The eight toner labels of the current levels and toner kind.
    void ShowTonerLabels();
    // The current levels' fractions, for the gauges and the percentages.
    void TakeTonerFractions();
    // "45%" of a fraction.
    static QString FormatTonerPercent(double fraction);
    // Red at 10 % or less, else grey.
    static QColor TonerTextColor(double fraction);
    // "TonerLowTime" of the OEM's key: now, or the given time.
    void RecordTonerLowTime();
    void StoreTonerLowTime(std::uint32_t seconds);
    // Ten hours or more since the stored time (0 when none is stored).
    bool IsTonerLowReminderDue(std::uint32_t now) const;
    // The reminder rule of a toner-low warning: true when the dialog is to be shown now (the new
    // time is then stored); the first warning of a run only starts the clock.
    bool TonerLowReminder();
    // The gauge's right end of a toner (its fraction's share of 172 pixels).
    int GaugeRight(int toner) const;
    // The toner kind (1 colour, 2 mono), its labels shown.
    void SetTonerKind(int kind);

    // --- Paper tray table ---
    using Trays = std::array<PaperTrayInfo, 6>;
    // A read of the tray table: whether the table is shown at all, whether its rows could be read,
    // how many, and the rows as read.
    struct TrayReading {
        bool listed = false;
        bool read = false;
        int count = 0;
        Trays rows{};
    };
    // Builds the table of the connection, sizes and places the dialog; false when the trays fail.
    bool CheckTrayPaperSupport();
    // Reads the trays again and redraws the table when a row changed; true when it was redrawn.
    bool UpdateTrayInfoDynamically();
    // Reads the trays on the calling thread (a network printer's over SNMP, which may wait out its
    // time-outs); `fresh` starts a new reader for the connection.
    TrayReading ReadTrayTable(bool fresh);
    // The table of a read (GUI thread): built, sized and placed when fresh, else redrawn when a row
    // changed; the results of CheckTrayPaperSupport and UpdateTrayInfoDynamically.
    bool ApplyTrayTable(const TrayReading& reading, bool fresh);
    bool DrawPaperTableHeaderCaptions(int count);
    bool DrawPaperTableRows(int count, const Trays& trays);
    bool DrawPaperLevels(QPainter& painter, int count, const Trays& trays);
    void HidePaperTable();
    // The level picture (204 empty to 209 full) of a level of a capacity.
    static int PaperLevelBitmap(std::uint32_t level, std::uint32_t capacity);
    // The records in the order of the document's tray list; names it does not hold are left out.
    static void OrderTrays(const CParser& parser, int count, const Trays& read, Trays& ordered);
    const Trays& CurrentTrays() const { return m_currentTrays; }
    void SetPortKind(std::uint8_t kind) { m_byPortKind = kind; }
    void SetLang(const std::wstring& lang) { m_strLang = lang; }
    void SetAddress(const std::wstring& address) { m_strAddress = address; }
    void SetPortName(const std::wstring& port) { m_strPortName = port; }

    // --- Status presentation ---
    // What the window paints of a poll, handed over as a copy, so a later poll never rewrites it.
    struct ShownStatus {
        std::array<std::uint8_t, 4> toner{255, 255, 255, 255};
        bool printing = false;
        int showTonerLevel = 0;
    };
    // The engine's last poll as the window shows it (read on the thread that polls).
    ShownStatus PolledStatus() const;
    // Hands the engine's last poll to the window, which paints it (from any thread).
    void ShowPolledStatus();
    // The tray icon and the guide button's caption of a status class; true.
    bool SetTrayIcon(int statusClass);
    // One balloon of the class's kind (10 s).
    void ShowBalloon(const QString& text, const QString& title, int statusClass);
    // The normal, warning and error tray icons (217, 215, 216).
    void LoadTrayIcons();
    // The connected state: after 5 s the re-poll, then every status-dependent control.
    void ShowConnectedPortStatus();
    // The disconnected state: offline, the port message, toners hidden, the table emptied once.
    void ShowDisconnectedPortStatus();
    // The please-wait state.
    void SetPleaseWaitLocalization();
    // True when the text, or the toner levels compared by kind, differ from those last seen.
    bool IsStatusChanged(const std::wstring& statusText);
    // The status line in one line at (62, 20), or two at (62, 12) for a split translated message.
    void PlaceStatusLine();
    void PlaceStatusText(const std::wstring& message);
    // The tray icon object the dialog drives (the program's one).
    void SetTrayNotifyIcon(CTrayNotifyIcon* icon) { m_trayIcon = icon; }
    void SetModelInfo(const ModelInfo& info) { m_stModelInfo = info; }
    int GetStatusClass() const { return m_nStatusClass; }
    void SetStatusClass(int statusClass) { m_nStatusClass = statusClass; }
    int GetStartedJob() const { return m_bStartedJob; }
    void SetStartedJob(int flag) { m_bStartedJob = flag; }
    const QIcon& TrayIconOf(int index) const { return m_trayIcons[index]; }
    void SetOEMName(const std::wstring& name) { m_strOEMName = name; }

    // --- Program life and worker threads ---
    void SetLaunchValues(const LaunchValues& values) override;
    void SetBuild(int isOem, const std::wstring& oemName) override;
    // The start-up: captions, input data, then the connection here (driver) or on a thread (user).
    void OnInitDialog() override;
    // The job monitoring thread; 1 when it started.
    int StartPolling() override;
    // The connection thread of a user start; 1 when it started.
    int StartConnectionThread();
    // The job thread pauses at its cycle's top, and goes on.
    void SuspendPolling();
    void ResumePolling();
    bool IsPollingSuspended() const override { return m_bSuspended; }
    // The power event; true.
    bool OnPowerBroadcast(int event) override;
    // The suite is being removed: interfaces released, the program ends without live update.
    void OnWexUninstall() override;
    // The window's end: the job thread stopped, the document deleted, the icon removed, the end.
    void OnDestoryed();
    // The common end: live update when asked (and allowed), the icon removed when asked, the
    // received document and the troubleshooting answer deleted, the workers stopped, exit code 0.
    void ExitProgram(int bLiveUpdate, int bRemoveTray);
    bool HasExited() const { return m_bExited; }
    // Stops the workers and joins them within the bound; false when one did not end in time.
    bool StopWorkers(int boundMs = 5000) override;
    bool IsShown() const override { return isVisible(); }
    void InitializeControls() override;
    // A worker's sleep on the platform clock, cut short by the stop; false when stopped.
    bool WorkerSleep(std::uint64_t ms);
    bool IsStopping() const { return m_bStop; }

    // --- Tray and window modes ---
    void SetUIDialogActive();
    void SetUIDialogNoActive();
    void SwitchUIModeToDialog();
    // The tray icon with its balloon of the class (time-out in seconds) and the menu texts.
    void ShowTrayBalloon(int statusClass, int timeoutSeconds);
    unsigned OnTrayProc(unsigned wParam) override;
    bool TrayProcAsksTheUser(unsigned wParam) const override;
    bool IsQuestionOpen() const override { return m_bQuestionOpen; }
    void OnTrayNotify(unsigned wParam, unsigned lParam);
    void OnShowFromTray();
    void OnExitFromTray();
    void OnCloseDialog() override;
    int GetByUser() const { return m_bByUser; }
    int GetClosedByUser() const { return m_bClosedByUser; }
    int GetTrayIconShown() const { return m_bTrayIconShown; }
    int GetBalloonClicked() const { return m_bBalloonClicked; }
    int GetBalloonTimedOut() const { return m_bBalloonTimedOut; }
    bool IsNoActivate() const;
    // What the program does when a window of this monitor is asked to come forward or to close.
    void Activate() override;
    CTrayNotifyIcon& TrayNotifyIcon() { return m_trayIcon ? *m_trayIcon : m_ownTrayIcon; }

    // --- Dialog commands ---
    void OnTroubleShooting();
    void OnOrderSupplies();
    void OnAlertSettings();
    void OpenUserGuide();
    // 1 when an interface is up with a default route.
    int CheckInternetConnection();
    using InternetHook = std::function<int()>;
    static void SetInternetHookForTests(InternetHook hook);

    // --- Input data and connection ---
    void CheckInstalledQVR();
    // 1 when the launch values were taken; an unknown port ends the process (code 0).
    int InitializeInputData();
    // 1 when the port is connected.
    int InitializeConnection();
    // The address a print server reports for its port; 1 when it reported one.
    int GetSharedPrinterAddress(const std::wstring& serverName, const std::wstring& portName, int& given);
    const ModelInfo& GetModelInfo() const { return m_stModelInfo; }
    const std::wstring& GetAddressOfSharedPrinter() const { return m_szAddressOfSharedPrinter; }
    WSDPrinterPort& WsdPort() { return m_wsdPort; }
    CSettingsDlg& SettingDlg() { return m_settingDlg; }
    CLiveUpdate& LiveUpdate() { return m_liveUpdate; }
    int GetWhenPrinting() const { return m_bWhenPrinting; }
    int GetGlintpadInstalled() const { return m_bGlintpadInstalled; }
    int GetShowOnNextError() const { return m_bShowOnNextError; }
    int GetPrintingSeen() const { return m_bPrintingSeen; }

    // --- Job monitoring thread ---
    // The thread's loop: one cycle at least every second until the stop.
    void JobStartDetectThread();
    // One cycle's work after its wait.
    void JobCycle();
    // How a cycle's wait ended: its work follows, is skipped, or the thread stops.
    enum class WakeUp { Work, Skip, Stop };
    WakeUp WaitForJobChange(SpoolerWatch& watch);

    // --- Device information and web troubleshooting ---
    // The device facts and the request, then the worker; the started flag.
    int StartWebTroubleshootingThread();
    void GetDeviceIdentity();
    void GetUSBSerialNumber();
    void OnNET_FWAddr(const std::wstring& address, const std::wstring& modelName, std::wstring& firmware,
                      std::wstring& serial);
    int IsFirstOccurrence(const std::wstring& text);
    // The worker's loop.
    void QueryToServerThread();
    std::wstring GetWebTSURL() const;
    int GetWebTSStarted() const { return m_bWebTSStarted; }
    const std::wstring& GetFirmwareVersion() const { return m_strFirmwareVersion; }
    const std::wstring& GetSerialNumber() const { return m_strSerialNumber; }
    CWebTroubleshooting* WebTroubleshooting() { return m_pWebTroubleshooting.get(); }

    // --- Alert history ---
    int SetAlertHistoryInitData();
    int CheckAlertConfigDllVersion();
    int CanAlertHistoryisWritten();
    void SetAlertHistoyLogData(int alertKind);
    HRESULT LogAlert(AlertHistoryLOG_* record);
    void ReleaseAlertLogComInterface();
    // The version of the alert library's file, as our build stamps it; false when it has none.
    static bool ReadFileVersion(const std::wstring& path, unsigned (&version)[4]);
    // 1.1 or later.
    static bool VersionAccepted(const unsigned (&version)[4]);
    const AlertHistoryLOG_& GetLogData() const { return m_logData; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The records of `count` trays from the USB engine or the network reader; false when they fail.
    virtual bool ReadTrays(int count, Trays& read);

private:
    // The guide button's caption by OEM: "User's Guide" for OSSIN, else "Troubleshooting".
    std::wstring GuideCaptionByOem() const;
    // The guide button's caption.
    void SetGuideCaption(const std::wstring& caption);
    // Hides the toner labels and the note and disables order supplies (the two waiting states).
    void HideTonerControls();
    // Marks the toner, picture and status-icon rectangles for painting.
    void InvalidateStatusAreas();
    // A client point as the window's.
    static QPoint client(int x, int y) { return QPoint(x + BORDER_W, y + CAPTION_H); }
    // A label of the dialog.
    CTransparentLabel* label(int id, const QColor& colour, int format, int rtlFormat, const QFont& font);

    // The connection and late set-up steps (driver start: here; user start: the connection thread).
    void ConnectionSteps(bool onThread);
    // The connection thread's work.
    void BriselStartThread();
    // The poll's status and tray rows, read here (the job thread), handed to the window as copies.
    void HandOverPoll();
    // The driver and user cycles of the job thread, and their parts.
    void DriverCycle();
    void DriverErrorCycle();
    void DriverNonErrorCycle();
    bool DriverCompletion();
    void UserCycle();
    // The job messages: placed by the status-line rule (show), or only their text (set).
    void ShowJobCaption(SMCaption caption);
    void ShowJobText(const std::wstring& text);
    void SetJobCaption(SMCaption caption);
    void RefreshPictures();
    void RefreshStatusIcon();
    // The dialog status class with its tray icon.
    void TakeClass(int statusClass);
    // A balloon of class 1 with the title.
    void JobBalloon(SMCaption caption);
    // The multiple-jobs wait: true when further jobs follow.
    bool MultipleJobsWait();
    // Hides the dialog (GUI thread).
    void HideDialog();
    // The alert of an error or a warning cycle (kind by the toner flag) with its trace.
    void AlertOfCycle(bool error, bool userMode);
    void StartWebTroubleshootingIfError();
    // The guide button's state after an error message (web troubleshooting mode).
    void GuideButtonAfterError();
    // The offline step of both modes; true when the cycle goes on.
    void OfflineStep(const wchar_t* trace);
    // The pending-in-the-spooler step; true when the cycle ended there.
    bool PendingStep();
    // The Glintpad check of every cycle.
    void GlintpadStep();
    // The completion of a user cycle (the dialog closed or open).
    void UserCompletion();
    // The alert library's interface of the build; null for an unknown OEM.
    IAlertHistoryLog_CALDER** ChosenAlertLog(const CLSID*& clsid, const IID*& iid, const wchar_t*& name);
    void RunOnGui(std::function<void()> job);
    // Clears the no-activate style, logging it before and after under the caller's name (GUI thread).
    void ClearNoActivate(const wchar_t* caller);
    // The guide button by the troubleshooting address (and the option), else by the local help.
    void SetGuideButtonByWebTS();

    // The engine, made before everything else the dialog holds.
    std::unique_ptr<StatusEngine> m_engine = StatusEngine::Create();
    StatusEngine& m_smFactory = *m_engine;
    CSettingsDlg m_settingDlg;
    std::map<int, QWidget*> m_controls;
    QFont m_normalFont;
    QFont m_modelFont;
    QFont m_headerFont;
    int m_nWindowHeight = 310;
    int m_nTrayCount = 0;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    bool m_bTaskbarAutoHide = false;
    bool m_bTaskbarBottom = false;
    int m_nTaskbarTop = 0;
    bool m_bTaskbarRight = false;
    int m_nTaskbarLeft = 0;
    int m_bRTL = 0;
    int m_bPrinterImageExists = 0;
    int m_nTonerKind = -1;
    double m_dTonerFraction[4] = {};
    bool m_bTonerReminderStarted = false;
    std::wstring m_strOEMName = L"VELTOR";
    int m_nTrayPaperCounts = 0;
    std::mutex m_trayReadLock;
    std::unique_ptr<CTrayPaper> m_trayReader;
    Trays m_currentTrays{};
    Trays m_shownTrays{};
    std::uint8_t m_byPortKind = 0;
    std::wstring m_strLang = L"EN";
    std::wstring m_strAddress;
    std::wstring m_strPortName;
    std::atomic<int> m_nStatusClass{1};
    bool m_bConnectedShown = true;
    std::atomic<int> m_bStartedJob{0};
    bool m_bStatusSeen = false;
    std::wstring m_lastStatusText;
    std::uint8_t m_lastToner[4] = {255, 255, 255, 255};
    ShownStatus m_shown;
    QIcon m_trayIcons[3];
    CTrayNotifyIcon* m_trayIcon = nullptr;
    ModelInfo m_stModelInfo;
    GuiJobQueue m_gui;

    std::wstring m_strPrinterName;
    std::wstring m_strModelName;
    std::wstring m_strServerName;
    int m_bByUser = 0;
    int m_bWebTS = 0;
    int m_bNoLiveUpdate = 0;
    int m_bGlintpadInstalled = 0;
    std::atomic<int> m_bWhenPrinting{0};
    std::atomic<int> m_bTrayIconShown{0};
    std::atomic<int> m_bClosedByUser{0};
    std::atomic<int> m_bBalloonTimedOut{0};
    std::atomic<int> m_bBalloonClicked{0};
    std::atomic<int> m_bActivatedOnce{0};
    std::atomic<int> m_bShowOnNextError{1};
    std::atomic<int> m_bPrintingSeen{0};
    std::atomic<int> m_bWebTSStarted{0};
    std::wstring m_strWebTSFile;
    std::wstring m_szAddressOfSharedPrinter;
    bool m_bQuestionOpen = false;
    WSDPrinterPort m_wsdPort;
    CLiveUpdate m_liveUpdate;
    CTrayNotifyIcon m_ownTrayIcon;
    AlertHistoryLOG_ m_logData{};
    IAlertHistoryLog_CALDER* m_pAlertLog = nullptr;
    IAlertHistoryLog_CALDER* m_pAlertLog_tarkin = nullptr;
    IAlertHistoryLog_CALDER* m_pAlertLog_ossin = nullptr;
    IAlertHistoryLog_CALDER* m_pAlertLog_calder = nullptr;

    std::unique_ptr<CWebTroubleshooting> m_pWebTroubleshooting;
    std::mutex m_webTSStartLock;
    mutable std::mutex m_webTSLock;
    std::wstring m_strStatusElement;
    std::wstring m_strGeneralElement;
    std::wstring m_strPostData;
    std::wstring m_strWebTSURL;
    std::wstring m_strFirmwareVersion;
    std::wstring m_strSerialNumber;
    std::set<std::wstring> m_seenErrors;

    std::thread m_pollingThread;
    std::thread m_connectionThread;
    std::mutex m_workerLock;
    std::condition_variable m_workerWake;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bSuspended{false};
    std::atomic<bool> m_bExited{false};
    std::atomic<bool> m_bPollingRunning{false};
};
