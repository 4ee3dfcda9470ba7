// The status monitor's settings dialog object. The main dialog keeps one for the run and reads the
// user's printing-alert choices from it: whether the printing-progress message shows while a job
// prints ("WhenPrinting", shared with the suite's alert configuration library when the suite is
// installed) and whether troubleshooting may use web contents ("CheckedWebTSOption"), both under
// HKCU "SOFTWARE\<OEM>\PrintingAlert" (src/CSettingsDlgStore.cpp).
#pragma once

#include <QCheckBox>
#include <QDialog>

#include <string>

#include "plat/com.h"
#include "plat/registry.h"
#include "statusmonui/CBmpBtn.h"
#include "statusmonui/CFrameDlgT.h"
#include "statusmonui/CPaintBkgnd.h"
#include "statusmonui/CTransparentLabel.h"

class CSettingsDlg : public QDialog,
                     public CCtrlColor<CSettingsDlg, 0xFFFFFFFF>,
                     public CPaintBkgnd<CSettingsDlg, 0xFFFFFFFF>,
                     public CFrameDlgT<CSettingsDlg> {
    Q_OBJECT

public:
    explicit CSettingsDlg(QWidget* parent = nullptr);
    // The dialog's own handling, then its frame's.
    bool event(QEvent* event) override;
    // Every setting, flag and caption of another (never shown) object.
    void CopyFrom(const CSettingsDlg& other);

    // --- The dialog ---
    // Places the window, its buttons, check boxes and labels, and loads the choices into them.
    void OnInitDialog();
    // The labels' fonts, colours, texts and places.
    void InitializeLabels();
    // The choices between the fields and the check boxes (save 1: into the fields); id -1 is both.
    void ExchangeChecks(int save, int id);
    // OK stores the choices; Cancel drops them.
    void OnOK();
    void OnCancel();
    // Captions: each kept only when it is not empty and fits its field.
    void SetCodeText(const std::wstring& text);
    void SetPrintingStatusText(const std::wstring& text);
    void SetOkText(const std::wstring& text);
    void SetCancelText(const std::wstring& text);
    void SetOptionText(const std::wstring& text);
    void SetPrintingJobAlertText(const std::wstring& text);
    void SetWebTroubleshootingText(const std::wstring& text);
    void SetShowWebTSOption(int flag) { m_bShowWebTSOption = flag; }
    void SetRTLLayout(int flag) { m_bRTLLayout = flag; }
    // Where the heading's grey rule starts.
    int RuleStart() const;

    // --- The printing-alert settings store ---
    // 1 when the OEM name is set and is not "VELTOR".
    int IsOtherOem() const;
    // Whether the suite's supplies program is in its program folder; kept in m_bIsQVRInstalled.
    int CheckQVRInstallation(int oemIsOther, const std::wstring& oemName);
    // The choice from the alert configuration library of the OEM; 1, or 0 (the choice unchanged).
    int LoadAlertSettingsInfoFromXML();
    int LoadAlertSettingsInfoFromXML4Veltor();
    int LoadAlertSettingsInfoFromXML4Tarkin();
    int LoadAlertSettingsInfoFromXML4Ossin();
    int LoadAlertSettingsInfoFromXML4Calder();
    // The choice into the alert configuration library of the OEM; 1, or 0.
    int SaveAlertSettingsByOem();
    int SaveAlertSettings4Veltor();
    int SaveAlertSettings4Tarkin();
    int SaveAlertSettings4Ossin();
    int SaveAlertSettings4Calder();
    // "WhenPrinting" into the choice; unchanged when it cannot be read.
    void ReadWhenPrinting();
    void SaveWhenPrinting();
    // The start-up step: the loaded choice written back, then loaded again.
    void InitWhenPrinting();
    // "CheckedWebTSOption" into the option; 1 when it was read.
    int ReadWebTroubleshootingOption();
    void SaveWebTroubleshootingOption();
    // The start-up load of the option (1 written when none is stored).
    void InitWebTroubleshootingOption();
    // The access of the key's reads: KEY_READ (one registry view).
    static REGSAM SetRegPathFromOSVersion();

    int GetIsProgress() const { return m_bIsProgress; }
    void SetIsProgress(int value) { m_bIsProgress = value; }
    int GetIsCheckWebTS() const { return m_bIsCheckWebTS; }
    void SetIsCheckWebTS(int value) { m_bIsCheckWebTS = value; }
    int GetIsQVRInstalled() const { return m_bIsQVRInstalled; }
    const std::wstring& GetProgramFileDataPath() const { return m_strProgramFileDataPath; }
    const std::wstring& GetOEMName() const { return m_strOEMName; }
    void SetOEMName(const std::wstring& name) { m_strOEMName = name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A client point as the window's (the frame's border and caption before it).
    static QPoint client(int x, int y) { return QPoint(x + BORDER_W, y + CAPTION_H); }
    // "SOFTWARE\<OEM>\PrintingAlert".
    std::wstring KeyPath() const;
    // Loads or saves through the alert-setting object of one build.
    template <class Setting> int LoadFrom(REFCLSID clsid);
    template <class Setting> int SaveTo(REFCLSID clsid);

    std::wstring m_strOEMName;
    int m_bIsProgress = 1;
    int m_bIsCheckWebTS = 0;
    int m_bIsQVRInstalled = 0;
    std::wstring m_strProgramFileDataPath;
    int m_bShowWebTSOption = 0;
    std::wstring m_szLangCode;
    std::wstring m_szPrintingStatusText;
    std::wstring m_szOkText;
    std::wstring m_szCancelText;
    std::wstring m_szOptionText;
    std::wstring m_szPrintingJobAlertText;
    std::wstring m_szWebTSText;
    int m_bRTLLayout = 0;
    // The controls, made by OnInitDialog.
    CBmpBtn* m_ok = nullptr;
    CBmpBtn* m_cancel = nullptr;
    CTransparentLabel* m_heading = nullptr;
    CTransparentLabel* m_printingLabel = nullptr;
    CTransparentLabel* m_webLabel = nullptr;
    QCheckBox* m_progressCheck = nullptr;
    QCheckBox* m_webCheck = nullptr;
};
