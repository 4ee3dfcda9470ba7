// The status monitor's settings dialog object. The main dialog keeps one for the run and reads the
// user's printing-alert choices from it: whether the printing-progress message shows while a job
// prints ("WhenPrinting", shared with the suite's alert configuration library when the suite is
// installed) and whether troubleshooting may use web contents ("CheckedWebTSOption"), both under
// HKCU "SOFTWARE\<OEM>\PrintingAlert" (src/CSettingsDlgStore.cpp).
#pragma once

#include <QDialog>

#include <string>

#include "plat/com.h"
#include "plat/registry.h"
#include "statusmonui/CFrameDlgT.h"

class CSettingsDlg : public QDialog, public CFrameDlgT<CSettingsDlg> {
    Q_OBJECT

public:
    explicit CSettingsDlg(QWidget* parent = nullptr);
    // The dialog's own handling, then its frame's.
    bool event(QEvent* event) override;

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

private:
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
};
