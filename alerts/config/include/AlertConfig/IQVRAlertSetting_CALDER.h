// The alert configuration library's class QVRAlertSetting_CALDER and its two dual interfaces: the
// alert settings with the device-task server's tasks kept in line with them, and the alert
// history. Its identities, records and type library.
#pragma once

#include "plat/com.h"
#include "plat/com_typelib.h"
#include "plat/variant.h"

inline constexpr CLSID CLSID_QVRAlertSetting_CALDER =
    plat::com::guid("{BD5E8FE8-B0B8-4A2F-9F45-FDAACE5F9E3F}");
inline constexpr GUID LIBID_QVRAlertConfigLib_CALDER =
    plat::com::guid("{0604EF9A-30B6-48D3-B03A-C29036170FFD}");

// Where the alert history lies in the suite's data folder; a damaged file is kept aside beside it as
// "<name>.damaged" (then "-2", "-3", ...).
inline constexpr const char* kAlertHistoryFolder = "AlertHistory";
inline constexpr const char* kAlertHistoryFileName = "Alerthisory.db";

// The failure of every settings method.
inline constexpr HRESULT QVR_E_ALERTSETTING = static_cast<HRESULT>(0x8000402Au);

// The user's alert settings (ten 32-bit fields).
struct _QVR_ALERT_SETTING {
    INT alertType_ = 0;
    LONG onPrinting_ = 0;
    LONG onWarning_ = 0;
    LONG onError_ = 0;
    LONG emailEnabled_ = 0;
    LONG warningEmail_ = 0;
    LONG errorEmail_ = 0;
    ULONG ulPollingcount_ = 0;
    ULONG ulLatencyTime_ = 0;
    ULONG ulPollingInterval_ = 0;
};

// Which settings can be chosen; GetSetting sets all six.
struct _QVR_ALERT_SETTING_STATUS {
    LONG canOff_ = 0;
    LONG canAnytime_ = 0;
    LONG canOnPrinting_ = 0;
    LONG canErrorCondition_ = 0;
    LONG canOnPrintingCondition_ = 0;
    LONG canWarningCondition_ = 0;
};

enum ALERTTYPE { ALERT_TONER = 0, ALERT_DEVICE = 1, ALERT_ALL = 2 };
enum ERRORTYPE { ALERT_WARNING = 1, ALERT_ERROR = 2, ALERT_OTHER = 3 };

// One alert to log.
struct AlertHistoryLOG_ {
    ::ALERTTYPE ALERTTYPE = ALERT_DEVICE;
    ::ERRORTYPE ERRORTYPE = ALERT_OTHER;
    BSTR strMessage;
    BSTR modelName;
    BSTR ipOrPort;
};

// SetSetting's flag bits: the groups taken from the caller.
inline constexpr INT QVR_ALERT_FLAG_PRINTING = 1;
inline constexpr INT QVR_ALERT_FLAG_DEVICE = 2;
inline constexpr INT QVR_ALERT_FLAG_EMAIL = 4;

struct IQVRAlertSetting_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{2A21CD4A-FE9D-4B4E-898A-D48516A9D1C4}");
    // The stored settings and the six choices; 0x8000402A for a null pointer or a busy lock.
    virtual HRESULT GetSetting(_QVR_ALERT_SETTING* pAlertSetting,
                               _QVR_ALERT_SETTING_STATUS* pAlertOption) = 0;
    // Stores the settings (the groups whose flag bit is clear come from the store, into the
    // caller's record) and brings the tasks in line with them.
    virtual HRESULT SetSetting(_QVR_ALERT_SETTING* pAlertSetting, INT flag) = 0;
    // Brings the tasks in line with the stored settings.
    virtual HRESULT DoSync() = 0;
    // Removes a user's tasks and files below the user's folder.
    virtual HRESULT OnUninstall(const BSTR& userDir) = 0;
    // Uninstall (setting.xml kept) with a non-zero flag, else DoSync; always S_OK.
    virtual HRESULT OnInstallUpgrade(const BSTR& userDir, LONG bIsUninstall) = 0;

protected:
    ~IQVRAlertSetting_CALDER() = default;
};

struct IAlertHistoryLog_CALDER : IDispatch {
    static constexpr IID iid = plat::com::guid("{491F8FFA-E78B-47DD-856C-A20012E88CBD}");
    // S_OK when the alert was stored; E_FAIL otherwise.
    virtual HRESULT LogAlert(AlertHistoryLOG_* pAlertHistoryLog) = 0;
    // One device's history as XML; E_FAIL for a device never logged.
    virtual HRESULT GetAlertLog(const BSTR& strIpOrPort, const BSTR& strModelName, ALERTTYPE iAlertType,
                                BSTR* strAlertContent) = 0;
    virtual HRESULT GetFileInfo(BSTR* strFileSize, BSTR* strFileCreated, BSTR* strfileAccessed,
                                BSTR* strfileModified) = 0;
    virtual HRESULT DeleteAllAlertHistoryLogs() = 0;
    // The number of devices; -1 when the lock is busy.
    virtual HRESULT GetDeviceCount(short* nCount) = 0;
    // The history of the n-th device (from 1).
    virtual HRESULT GetAlertLogForDeviceIndex(short nIndex, BSTR* strAlertContent) = 0;
    // Drops the oldest alerts until the file is within nSize KB.
    virtual HRESULT ChangeDBSize(short nSize) = 0;
    virtual HRESULT DeleteAlertLogsForPrinter(const BSTR& strIpOrPort, const BSTR& strModelName) = 0;
    // 1 when the status monitor should log alerts itself (alerts while printing only).
    virtual HRESULT CanBriselWriteAlertLog(short* bisEnabled) = 0;
    // 1 when the history holds an alert.
    virtual HRESULT CheckLogExists(short* bisExist) = 0;

protected:
    ~IAlertHistoryLog_CALDER() = default;
};

inline constexpr IID IID_IQVRAlertSetting_CALDER = IQVRAlertSetting_CALDER::iid;
inline constexpr IID IID_IAlertHistoryLog_CALDER = IAlertHistoryLog_CALDER::iid;

// A record passed by reference: no automation value stands for it, so late-bound calls of the
// members taking one are refused.
inline constexpr VARTYPE QVR_VT_RECORD_BYREF = VT_BYREF | 36;

inline const plat::com::InterfaceInfo kIQVRAlertSettingInfo{
    L"IQVRAlertSetting_CALDER",
    IQVRAlertSetting_CALDER::iid,
    L"IQVRAlertSetting Interface",
    {{L"GetSetting",
      1,
      {{L"pAlertSetting", QVR_VT_RECORD_BYREF}, {L"pAlertOption", QVR_VT_RECORD_BYREF}},
      L"method GetSetting"},
     {L"SetSetting", 2, {{L"pAlertSetting", QVR_VT_RECORD_BYREF}, {L"flag", VT_I4}}, L"method SetSetting"},
     {L"DoSync", 3, {}, L"method DoSync"},
     {L"OnUninstall", 4, {{L"userDir", VT_BSTR}}, L"method OnUninstall"},
     {L"OnInstallUpgrade",
      5,
      {{L"userDir", VT_BSTR}, {L"bIsUninstall", VT_I4}},
      L"method OnInstallUpgrade"}}};

inline const plat::com::InterfaceInfo kIAlertHistoryLogInfo{
    L"IAlertHistoryLog_CALDER",
    IAlertHistoryLog_CALDER::iid,
    L"IAlertHistoryLog Interface",
    {{L"LogAlert", 1, {{L"pAlertHistoryLog", QVR_VT_RECORD_BYREF}}, L"method LogAlert"},
     {L"GetAlertLog",
      2,
      {{L"strIpOrPort", VT_BSTR},
       {L"strModelName", VT_BSTR},
       {L"iAlertType", VT_I4},
       {L"strAlertContent", VT_BSTR, true}},
      L"method GetAlertLog"},
     {L"GetFileInfo",
      3,
      {{L"strFileSize", VT_BYREF | VT_BSTR},
       {L"strFileCreated", VT_BYREF | VT_BSTR},
       {L"strfileAccessed", VT_BYREF | VT_BSTR},
       {L"strfileModified", VT_BYREF | VT_BSTR}},
      L"method GetFileInfo"},
     {L"DeleteAllAlertHistoryLogs", 4, {}, L"method DeleteAlertHistoryFile"},
     {L"GetDeviceCount", 5, {{L"nCount", VT_I2, true}}, L"method GetDeviceCount"},
     {L"GetAlertLogForDeviceIndex",
      6,
      {{L"nIndex", VT_I4}, {L"strAlertContent", VT_BSTR, true}},
      L"method GetAlertLogForDeviceIndex"},
     {L"ChangeDBSize", 7, {{L"nSize", VT_I4}}, L"method ChangeDBSize"},
     {L"DeleteAlertLogsForPrinter",
      8,
      {{L"strIpOrPort", VT_BSTR}, {L"strModelName", VT_BSTR}},
      L"method DeleteAlertLogsForPrinter"},
     {L"CanBriselWriteAlertLog", 9, {{L"bisEnabled", VT_I2, true}}, L"method CanBriselWriteLogAlert"},
     {L"CheckLogExists", 10, {{L"bisExist", VT_I2, true}}, L"method CheckLogExists"}}};

inline const plat::com::TypeLibInfo kQVRAlertConfigLib_CALDER{
    L"QVRAlertConfigLib_CALDER",
    LIBID_QVRAlertConfigLib_CALDER,
    L"1.0",
    0x409,
    L"QVRAlertConfig 1.0 Type Library",
    {&kIQVRAlertSettingInfo, &kIAlertHistoryLogInfo},
    {{L"QVRAlertSetting_CALDER", CLSID_QVRAlertSetting_CALDER, L"QVRAlertSetting_CALDER Class",
      IQVRAlertSetting_CALDER::iid, std::nullopt}}};
