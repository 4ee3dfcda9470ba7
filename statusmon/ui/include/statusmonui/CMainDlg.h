// The status monitor's main dialog: a 495-pixel panel in the program's own frame beside the
// taskbar, with the status line, model and address lines, toner box, paper table and buttons. Its
// aspects are sibling files: the object (CMainDlg.cpp) and its layout, painting and placement
// (CMainDlgLayout.cpp) and its toner gauges with the toner-low reminder (CMainDlgToners.cpp) and its paper
// tray table (CMainDlgTrays.cpp).
#pragma once

#include <QDialog>
#include <QFont>

#include <array>
#include <map>
#include <memory>

#include "statusmon/CTrayPaper.h"
#include "statusmon/SMFactory.h"
#include "statusmonui/CBmpBtn.h"
#include "statusmonui/CFrameDlgT.h"
#include "statusmonui/CPaintBkgnd.h"
#include "statusmonui/CSettingsDlg.h"
#include "statusmonui/CTransparentLabel.h"
#include "statusmonui/CTrayNotifyIcon.h"
#include "statusmonui/GuiJobQueue.h"

class CMainDlg : public QDialog, public CCtrlColor<CMainDlg, 0xFFFFFFFF>, public CFrameDlgT<CMainDlg> {
    Q_OBJECT

public:
    static constexpr int kWidth = 495;

    explicit CMainDlg(QWidget* parent = nullptr);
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
    SMFactory& Engine() { return m_smFactory; }
    int GetWindowHeight() const { return m_nWindowHeight; }
    int GetTrayCount() const { return m_nTrayCount; }
    void SetTrayCount(int trays) { m_nTrayCount = trays; }
    void SetRTL(int flag) { m_bRTL = flag; }
    void SetPrinterImageExists(int flag) { m_bPrinterImageExists = flag; }
    // The start of the lower band (client y) for the tray count and state.
    int LowerBandTop() const;

    // --- Toner gauges and the toner-low reminder ---
    // The gauges and the eight toner labels of the current levels (after the toner box is drawn).
    void PaintToners(QPainter& painter);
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
    void SetTonerKind(int kind) { m_nTonerKind = kind; }

    // --- Paper tray table ---
    using Trays = std::array<PaperTrayInfo, 6>;
    // Builds the table of the connection, sizes and places the dialog; false when the trays fail.
    bool CheckTrayPaperSupport();
    // Reads the trays again and redraws the table when a row changed; true when it was redrawn.
    bool UpdateTrayInfoDynamically();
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
    // The tray icon object the dialog drives (the program's one).
    void SetTrayNotifyIcon(CTrayNotifyIcon* icon) { m_trayIcon = icon; }
    void SetModelInfo(const ModelInfo& info) { m_stModelInfo = info; }
    int GetStatusClass() const { return m_nStatusClass; }
    void SetStatusClass(int statusClass) { m_nStatusClass = statusClass; }
    int GetStartedJob() const { return m_bStartedJob; }
    void SetStartedJob(int flag) { m_bStartedJob = flag; }
    const QIcon& TrayIconOf(int index) const { return m_trayIcons[index]; }
    void SetOEMName(const std::wstring& name) { m_strOEMName = name; }

protected:
    void paintEvent(QPaintEvent* event) override;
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

    SMFactory m_smFactory;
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
    bool m_bTonerRepaintDone = false;
    bool m_bTonerReminderStarted = false;
    std::wstring m_strOEMName = L"VELTOR";
    int m_nTrayPaperCounts = 0;
    std::unique_ptr<CTrayPaper> m_trayReader;
    Trays m_currentTrays{};
    Trays m_shownTrays{};
    std::uint8_t m_byPortKind = 0;
    std::wstring m_strLang = L"EN";
    std::wstring m_strAddress;
    std::wstring m_strPortName;
    int m_nStatusClass = 1;
    bool m_bConnectedShown = true;
    int m_bStartedJob = 0;
    bool m_bStatusSeen = false;
    std::wstring m_lastStatusText;
    std::uint8_t m_lastToner[4] = {255, 255, 255, 255};
    QIcon m_trayIcons[3];
    CTrayNotifyIcon* m_trayIcon = nullptr;
    ModelInfo m_stModelInfo;
    GuiJobQueue m_gui;
};
