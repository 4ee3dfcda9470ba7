// Device alerts into the suite's alert history: the record, the library's version and permission,
// and the build's history interface.
#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "CMainDlg.h"
#include "UiLog.h"
#include "plat/com.h"
#include "plat/fileversion.h"
#include "plat/library.h"
#include "plat/text.h"
#include "statusmon/Logger.h"
#include "statusmonui/TextLines.h"

namespace {

constexpr CLSID kVeltorClass = plat::com::guid("{8D4072E0-23CB-42B9-B87F-5BD085DEED00}");
constexpr IID kVeltorLog = plat::com::guid("{76D14F4D-84A0-4A2D-A627-BF6DF65B7D83}");
constexpr CLSID kTarkinClass = plat::com::guid("{7E6885CB-E5F4-4912-BE7B-091400291BFA}");
constexpr IID kTarkinLog = plat::com::guid("{E9ECF739-FA87-491E-84B9-33C1F5A445C4}");
constexpr CLSID kOssinClass = plat::com::guid("{CF7F9502-64B3-45BC-AF63-714EFADCACD4}");
constexpr IID kOssinLog = plat::com::guid("{E34DA3FB-18CE-4DEB-ADD9-5262747E6133}");
constexpr CLSID kCalderClass = plat::com::guid("{BD5E8FE8-B0B8-4A2F-9F45-FDAACE5F9E3F}");
constexpr IID kCalderLog = plat::com::guid("{491F8FFA-E78B-47DD-856C-A20012E88CBD}");

// Replaces a record's text by a new copy.
void setText(BSTR& field, const std::wstring& text)
{
    field = SysAllocString(text.c_str());
}

} // namespace

// The model and the port (USB) or address (network) of the record, once at start-up.
int CMainDlg::SetAlertHistoryInitData()
{
    if (m_smFactory.GetIsWexInstalled() == 0 || m_strModelName.empty())
        return 0;
    setText(m_logData.modelName, m_strModelName);
    if (m_strPortName.empty())
        return 0;
    if (m_stModelInfo.byPortKind == 1)
        setText(m_logData.ipOrPort, m_strPortName);
    else if (!m_stModelInfo.szAddress.empty())
        setText(m_logData.ipOrPort, m_stModelInfo.szAddress);
    return 1;
}

// The version our build stamps into a library.
bool CMainDlg::ReadFileVersion(const std::wstring& path, unsigned (&version)[4])
{
    return plat::readFileVersion(plat::toUtf8(path), version);
}

// Version 1.1 or later (a later major number passes whatever its minor number).
bool CMainDlg::VersionAccepted(const unsigned (&version)[4])
{
    return version[0] > 1 || (version[0] == 1 && version[1] >= 1);
}

// The stamped version of the library file in the suite's folder or the "lib" folder beside it, by the rule.
int CMainDlg::CheckAlertConfigDllVersion()
{
    logLine(L"IN CheckAlertConfigDllVersion()");
    const std::wstring path = plat::fromUtf8(
        plat::locateLibrary(L"QVR.AlertConfig.so", plat::toUtf8(m_settingDlg.GetProgramFileDataPath()))
            .string());
    unsigned version[4] = {};
    if (!ReadFileVersion(path, version)) {
        logLine(L"strWexAlertConfigDllPath = %ls, dwInfoSize = %d", path.c_str(), 0);
        logLine(L"dwInfoSize is zero IN CheckAlertConfigDllVersion()");
        return 0;
    }
    logLine(L"AlertConfig.dll version : %d,%d,%d,%d\n", version[0], version[1], version[2], version[3]);
    if (VersionAccepted(version)) {
        logLine(L"check DLL returns TRUE and OUT CheckAlertConfigDllVersion()");
        return 1;
    }
    logLine(L"check DLL returns FALSE and OUT CheckAlertConfigDllVersion()");
    return 0;
}

// The build's history pointer with its class and interface; null for an OEM name outside the three.
IAlertHistoryLog_CALDER** CMainDlg::ChosenAlertLog(const CLSID*& clsid, const IID*& iid, const wchar_t*& name)
{
    if (!m_settingDlg.IsOtherOem()) {
        clsid = &kVeltorClass;
        iid = &kVeltorLog;
        name = L"";
        return &m_pAlertLog;
    }
    if (IsBuildWord(m_strOEMName, "TARKIN")) {
        clsid = &kTarkinClass;
        iid = &kTarkinLog;
        name = L"_tarkin";
        return &m_pAlertLog_tarkin;
    }
    if (IsBuildWord(m_strOEMName, "OSSIN")) {
        clsid = &kOssinClass;
        iid = &kOssinLog;
        name = L"_ossin";
        return &m_pAlertLog_ossin;
    }
    if (IsBuildWord(m_strOEMName, "CALDER")) {
        clsid = &kCalderClass;
        iid = &kCalderLog;
        name = L"_calder";
        return &m_pAlertLog_calder;
    }
    return nullptr;
}

// The library's permission: alerts while printing only.
int CMainDlg::CanAlertHistoryisWritten()
{
    const CLSID* clsid = nullptr;
    const IID* iid = nullptr;
    const wchar_t* name = nullptr;
    if (!ChosenAlertLog(clsid, iid, name))
        return 0;
    ComPtr<IAlertHistoryLog_CALDER> log;
    if (FAILED(CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, *iid, log.putVoid())))
        return 0;
    short enabled = 0;
    return SUCCEEDED(log->CanBriselWriteAlertLog(&enabled)) && enabled == 1 ? 1 : 0;
}

// One alert of the kind (0 toner, 1 device) when the suite, its version and its permission allow.
void CMainDlg::SetAlertHistoyLogData(int alertKind)
{
    logLine(L"Enter SetAlertHistoyLogData()");
    if (m_smFactory.GetIsWexInstalled() == 0) {
        logLine(L"GetIsWexInstalled() returned FALSE IN SetAlertHistoyLogData()");
        return;
    }
    logLine(L"After checking GetIsWexInstalled() IN SetAlertHistoyLogData()");
    if (CheckAlertConfigDllVersion() == 0)
        return;
    logLine(L"After checking CheckAlertConfigDllVersion() IN SetAlertHistoyLogData()");
    if (CanAlertHistoryisWritten() == 0) {
        logLine(L"CanAlertHistoryisWritten() returned FALSE IN SetAlertHistoyLogData()");
        return;
    }
    logLine(L"After checking CanAlertHistoryisWritten() IN SetAlertHistoyLogData()");
    m_logData.ALERTTYPE = alertKind == 0 ? ALERT_TONER : ALERT_DEVICE;
    const int cls = m_smFactory.GetStatusClass();
    m_logData.ERRORTYPE = cls == 2 ? ALERT_WARNING : cls == 4 ? ALERT_ERROR : ALERT_OTHER;
    setText(m_logData.strMessage, m_smFactory.GetStatusXmlValue());
    LogAlert(&m_logData);
    logLine(L"Exit AlertHistoyLogData()");
}

// The record through the build's interface, made at its first use.
HRESULT CMainDlg::LogAlert(AlertHistoryLOG_* record)
{
    HRESULT hr = S_OK;
    if (m_smFactory.GetIsWexInstalled() != 1)
        return hr;
    const CLSID* clsid = nullptr;
    const IID* iid = nullptr;
    const wchar_t* name = nullptr;
    IAlertHistoryLog_CALDER** chosen = ChosenAlertLog(clsid, iid, name);
    if (!chosen)
        return hr;
    if (*chosen == nullptr)
        hr = CoCreateInstance(*clsid, nullptr, CLSCTX_ALL, *iid, reinterpret_cast<void**>(chosen));
    if (SUCCEEDED(hr) && *chosen) {
        logLine(L"CoCreateInstance(CLSID_QVRAlertSetting%ls) is success", name);
        hr = (*chosen)->LogAlert(record);
        logLine(L"hr of m_pAlertLog%ls->LogAlert(&logData) = %d", name, static_cast<int>(hr));
    }
    return hr;
}

// The four interfaces released.
void CMainDlg::ReleaseAlertLogComInterface()
{
    logLine(L"IN CMainDlg::ReleaseAlertLogComInterface()");
    for (IAlertHistoryLog_CALDER** p :
         {&m_pAlertLog, &m_pAlertLog_tarkin, &m_pAlertLog_ossin, &m_pAlertLog_calder}) {
        if (*p)
            (*p)->Release();
        *p = nullptr;
    }
    logLine(L"OUT CMainDlg::ReleaseAlertLogComInterface()");
}
