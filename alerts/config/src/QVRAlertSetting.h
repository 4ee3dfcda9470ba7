// The object of QVRAlertSetting_CALDER: the settings interface over a store made for each call,
// and the history interface over the process's AlertLogger. Free-threaded and aggregatable; late
// bound calls go through each interface's member table.
#pragma once

#include <atomic>

#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "plat/com_aggregate.h"
#include "plat/com_dispatch.h"

// IQVRAlertSetting_CALDER's IDispatch, from its own table.
class AlertSettingDispatch : public plat::com::DispatchImpl<IQVRAlertSetting_CALDER> {
protected:
    const plat::com::InterfaceInfo& DispatchInfo() const final { return kIQVRAlertSettingInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) final;
};

// IAlertHistoryLog_CALDER's IDispatch, from its own table.
class AlertHistoryDispatch : public plat::com::DispatchImpl<IAlertHistoryLog_CALDER> {
protected:
    const plat::com::InterfaceInfo& DispatchInfo() const final { return kIAlertHistoryLogInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                         plat::com::Variant* result) final;
};

class QVRAlertSetting : public plat::com::AggregatableObject<AlertSettingDispatch, AlertHistoryDispatch> {
public:
    explicit QVRAlertSetting(IUnknown* outer);
    ~QVRAlertSetting() override;

    HRESULT GetSetting(_QVR_ALERT_SETTING* pAlertSetting, _QVR_ALERT_SETTING_STATUS* pAlertOption) override;
    HRESULT SetSetting(_QVR_ALERT_SETTING* pAlertSetting, INT flag) override;
    HRESULT DoSync() override;
    HRESULT OnUninstall(const BSTR& userDir) override;
    HRESULT OnInstallUpgrade(const BSTR& userDir, LONG bIsUninstall) override;

    HRESULT LogAlert(AlertHistoryLOG_* pAlertHistoryLog) override;
    HRESULT GetAlertLog(const BSTR& strIpOrPort, const BSTR& strModelName, ALERTTYPE iAlertType,
                        BSTR* strAlertContent) override;
    HRESULT GetFileInfo(BSTR* strFileSize, BSTR* strFileCreated, BSTR* strfileAccessed,
                        BSTR* strfileModified) override;
    HRESULT DeleteAllAlertHistoryLogs() override;
    HRESULT GetDeviceCount(short* nCount) override;
    HRESULT GetAlertLogForDeviceIndex(short nIndex, BSTR* strAlertContent) override;
    HRESULT ChangeDBSize(short nSize) override;
    HRESULT DeleteAlertLogsForPrinter(const BSTR& strIpOrPort, const BSTR& strModelName) override;
    HRESULT CanBriselWriteAlertLog(short* bisEnabled) override;
    HRESULT CheckLogExists(short* bisExist) override;

    // Objects alive in this process (for DllCanUnloadNow).
    static long LiveObjects();
};
