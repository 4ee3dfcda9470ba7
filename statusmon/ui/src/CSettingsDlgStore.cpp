// The printing-alert settings store: the two choices in the registry of the user, and the
// printing-progress choice in the suite's alert configuration library when the suite is installed.
#include "statusmonui/AlertSettingClasses.h"
#include "statusmonui/CSettingsDlg.h"
#include "statusmonui/TextLines.h"

#include "plat/text.h"
#include "statusmon/Logger.h"
#include "statusmon/smxmlparser.h"

namespace {

// The supplies program that marks the suite installed; empty for an OEM name it does not know.
std::wstring suppliesProgram(int oemIsOther, const std::wstring& oemName)
{
    if (oemIsOther == 0 || oemName.empty() || IsBuildWord(oemName, "VELTOR"))
        return L"OrderSupplies.exe";
    if (IsBuildWord(oemName, "TARKIN"))
        return L"Tarkin.OrderSupplies.exe";
    if (IsBuildWord(oemName, "OSSIN"))
        return L"Ossin.OrderSupplies.exe";
    if (IsBuildWord(oemName, "CALDER"))
        return L"Calder.OrderSupplies.exe";
    return {};
}

} // namespace

// The OEM's own printing-alert key.
std::wstring CSettingsDlg::KeyPath() const
{
    return L"SOFTWARE\\" + m_strOEMName + L"\\PrintingAlert";
}

// Any OEM name but the maker's own.
int CSettingsDlg::IsOtherOem() const
{
    return !m_strOEMName.empty() && !IsBuildWord(m_strOEMName, "VELTOR") ? 1 : 0;
}

// The suite's folder and its supplies program; an OEM name the folder lookup does not know has no
// folder, so the suite does not count as installed.
int CSettingsDlg::CheckQVRInstallation(int oemIsOther, const std::wstring& oemName)
{
    m_strProgramFileDataPath = getQVRProgramFileDir(oemIsOther, oemName);
    const std::wstring program = suppliesProgram(oemIsOther, oemName);
    m_bIsQVRInstalled = !m_strProgramFileDataPath.empty() && !program.empty() &&
                                FileExistsW(m_strProgramFileDataPath + L"/" + program)
                            ? 1
                            : 0;
    Logger::Instance()->WriteUserLog(L"CheckQVRInstallation %ls -> %d", m_strProgramFileDataPath.c_str(),
                                     m_bIsQVRInstalled);
    return m_bIsQVRInstalled;
}

// The choice as the library has it; a failed call keeps the choice as it was.
template <class Setting> int CSettingsDlg::LoadFrom(REFCLSID clsid)
{
    ComPtr<Setting> setting;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, Setting::iid, setting.putVoid())))
        return 0;
    _QVR_ALERT_SETTING record;
    _QVR_ALERT_SETTING_STATUS status;
    if (FAILED(setting->GetSetting(&record, &status)))
        return 0;
    m_bIsProgress = record.onPrinting_;
    return 1;
}

// The library's record with the choice put in; the other alert groups stay the library's.
template <class Setting> int CSettingsDlg::SaveTo(REFCLSID clsid)
{
    ComPtr<Setting> setting;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, Setting::iid, setting.putVoid())))
        return 0;
    _QVR_ALERT_SETTING record;
    _QVR_ALERT_SETTING_STATUS status;
    if (FAILED(setting->GetSetting(&record, &status)))
        return 0;
    record.onPrinting_ = m_bIsProgress;
    return FAILED(setting->SetSetting(&record, QVR_ALERT_FLAG_PRINTING)) ? 0 : 1;
}

// The maker's class.
int CSettingsDlg::LoadAlertSettingsInfoFromXML4Veltor()
{
    return LoadFrom<IQVRAlertSetting>(CLSID_QVRAlertSetting);
}

// TARKIN's class.
int CSettingsDlg::LoadAlertSettingsInfoFromXML4Tarkin()
{
    return LoadFrom<IQVRAlertSetting_TARKIN>(CLSID_QVRAlertSetting_TARKIN);
}

// OSSIN's class.
int CSettingsDlg::LoadAlertSettingsInfoFromXML4Ossin()
{
    return LoadFrom<IQVRAlertSetting_OSSIN>(CLSID_QVRAlertSetting_OSSIN);
}

// CALDER's class.
int CSettingsDlg::LoadAlertSettingsInfoFromXML4Calder()
{
    return LoadFrom<IQVRAlertSetting_CALDER>(CLSID_QVRAlertSetting_CALDER);
}

// The OEM's class; an OEM name outside the four builds calls nothing.
int CSettingsDlg::LoadAlertSettingsInfoFromXML()
{
    if (!IsOtherOem())
        return LoadAlertSettingsInfoFromXML4Veltor();
    if (IsBuildWord(m_strOEMName, "TARKIN"))
        return LoadAlertSettingsInfoFromXML4Tarkin();
    if (IsBuildWord(m_strOEMName, "OSSIN"))
        return LoadAlertSettingsInfoFromXML4Ossin();
    if (IsBuildWord(m_strOEMName, "CALDER"))
        return LoadAlertSettingsInfoFromXML4Calder();
    return 0;
}

// The maker's class.
int CSettingsDlg::SaveAlertSettings4Veltor()
{
    return SaveTo<IQVRAlertSetting>(CLSID_QVRAlertSetting);
}

// TARKIN's class.
int CSettingsDlg::SaveAlertSettings4Tarkin()
{
    return SaveTo<IQVRAlertSetting_TARKIN>(CLSID_QVRAlertSetting_TARKIN);
}

// OSSIN's class.
int CSettingsDlg::SaveAlertSettings4Ossin()
{
    return SaveTo<IQVRAlertSetting_OSSIN>(CLSID_QVRAlertSetting_OSSIN);
}

// CALDER's class.
int CSettingsDlg::SaveAlertSettings4Calder()
{
    return SaveTo<IQVRAlertSetting_CALDER>(CLSID_QVRAlertSetting_CALDER);
}

// The OEM's class; an OEM name outside the four builds calls nothing.
int CSettingsDlg::SaveAlertSettingsByOem()
{
    if (!IsOtherOem())
        return SaveAlertSettings4Veltor();
    if (IsBuildWord(m_strOEMName, "TARKIN"))
        return SaveAlertSettings4Tarkin();
    if (IsBuildWord(m_strOEMName, "OSSIN"))
        return SaveAlertSettings4Ossin();
    if (IsBuildWord(m_strOEMName, "CALDER"))
        return SaveAlertSettings4Calder();
    return 0;
}

// The store has one view, readable on every processor.
REGSAM CSettingsDlg::SetRegPathFromOSVersion()
{
    return KEY_READ;
}

// The stored number, whatever its type.
void CSettingsDlg::ReadWhenPrinting()
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, KeyPath(), SetRegPathFromOSVersion()) != ERROR_SUCCESS)
        return;
    if (const std::optional<DWORD> value = key.getDword(L"WhenPrinting"))
        m_bIsProgress = static_cast<int>(*value);
}

// The choice as a DWORD.
void CSettingsDlg::SaveWhenPrinting()
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, KeyPath()) == ERROR_SUCCESS)
        key.setDword(L"WhenPrinting", static_cast<DWORD>(m_bIsProgress));
}

// The loaded choice written back; a new key starts at 1, an existing one is loaded again (the
// library first when the suite is installed).
void CSettingsDlg::InitWhenPrinting()
{
    plat::RegKey key;
    DWORD disposition = 0;
    if (key.create(HKEY_CURRENT_USER, KeyPath(), KEY_ALL_ACCESS, &disposition) != ERROR_SUCCESS)
        return;
    key.setDword(L"WhenPrinting", static_cast<DWORD>(m_bIsProgress));
    key.close();
    if (disposition == REG_CREATED_NEW_KEY) {
        m_bIsProgress = 1;
        return;
    }
    if (CheckQVRInstallation(IsOtherOem(), m_strOEMName) && LoadAlertSettingsInfoFromXML())
        return;
    ReadWhenPrinting();
}

// Any non-zero number is 1.
int CSettingsDlg::ReadWebTroubleshootingOption()
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, KeyPath(), SetRegPathFromOSVersion()) != ERROR_SUCCESS)
        return 0;
    const std::optional<DWORD> value = key.getDword(L"CheckedWebTSOption");
    if (!value)
        return 0;
    m_bIsCheckWebTS = *value != 0 ? 1 : 0;
    return 1;
}

// 0 or 1.
void CSettingsDlg::SaveWebTroubleshootingOption()
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, KeyPath()) == ERROR_SUCCESS)
        key.setDword(L"CheckedWebTSOption", m_bIsCheckWebTS != 0 ? 1 : 0);
}

// The stored option, else 1 stored.
void CSettingsDlg::InitWebTroubleshootingOption()
{
    if (ReadWebTroubleshootingOption() == 1)
        return;
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, KeyPath()) != ERROR_SUCCESS)
        return;
    m_bIsCheckWebTS = 1;
    key.setDword(L"CheckedWebTSOption", 1);
}
