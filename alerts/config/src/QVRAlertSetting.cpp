#include "QVRAlertSetting.h"

#include <filesystem>

#include "AlertLogger.h"
#include "AlertSettingStore.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace {

std::atomic<long> g_live{0};

// Runs a settings operation on a store of its own; false when the store cannot be made (the mutex
// cannot be created) or the operation raises.
template <class F> bool withStore(F operation)
{
    try {
        AlertSettingStore store;
        return operation(store);
    } catch (...) {
        plat::trace("QVRAlertSetting: the alert settings cannot be reached");
        return false;
    }
}

// The settings failure code, or S_OK.
HRESULT settingResult(bool ok)
{
    return ok ? S_OK : QVR_E_ALERTSETTING;
}

// The process's history, or none.
AlertLogger* history()
{
    return AlertLogger::GetInstance();
}

} // namespace

QVRAlertSetting::QVRAlertSetting(IUnknown* outer) : AggregatableObject(outer)
{
    ++g_live;
}

QVRAlertSetting::~QVRAlertSetting()
{
    --g_live;
}

long QVRAlertSetting::LiveObjects()
{
    return g_live.load();
}

// AlertSettingStore::GetSettings.
HRESULT QVRAlertSetting::GetSetting(_QVR_ALERT_SETTING* pAlertSetting,
                                    _QVR_ALERT_SETTING_STATUS* pAlertOption)
{
    return settingResult(
        withStore([&](AlertSettingStore& s) { return s.GetSettings(pAlertSetting, pAlertOption); }));
}

// AlertSettingStore::ApplySettings.
HRESULT QVRAlertSetting::SetSetting(_QVR_ALERT_SETTING* pAlertSetting, INT flag)
{
    return settingResult(
        withStore([&](AlertSettingStore& s) { return s.ApplySettings(pAlertSetting, flag); }));
}

// AlertSettingStore::Resync.
HRESULT QVRAlertSetting::DoSync()
{
    return settingResult(withStore([](AlertSettingStore& s) { return s.Resync(); }));
}

// The folder's tasks and files, setting.xml too.
HRESULT QVRAlertSetting::OnUninstall(const BSTR& userDir)
{
    const std::filesystem::path folder(plat::toUtf8(userDir.str()));
    return settingResult(
        withStore([&](AlertSettingStore& s) { return s.RemoveUserSettings(folder, false); }));
}

// An uninstall with setting.xml spared, or a resync; S_OK in every case.
HRESULT QVRAlertSetting::OnInstallUpgrade(const BSTR& userDir, LONG bIsUninstall)
{
    const std::filesystem::path folder(plat::toUtf8(userDir.str()));
    withStore([&](AlertSettingStore& s) {
        return bIsUninstall != 0 ? s.RemoveUserSettings(folder, true) : s.Resync();
    });
    return S_OK;
}

HRESULT QVRAlertSetting::LogAlert(AlertHistoryLOG_* pAlertHistoryLog)
{
    AlertLogger* h = history();
    return h ? h->LogAlert(pAlertHistoryLog) : E_FAIL;
}

HRESULT QVRAlertSetting::GetAlertLog(const BSTR& strIpOrPort, const BSTR& strModelName, ALERTTYPE iAlertType,
                                     BSTR* strAlertContent)
{
    AlertLogger* h = history();
    return h ? h->GetAlertLog(strIpOrPort, strModelName, iAlertType, strAlertContent) : E_FAIL;
}

HRESULT QVRAlertSetting::GetFileInfo(BSTR* strFileSize, BSTR* strFileCreated, BSTR* strfileAccessed,
                                     BSTR* strfileModified)
{
    AlertLogger* h = history();
    return h ? h->GetFileInfo(strFileSize, strFileCreated, strfileAccessed, strfileModified) : E_FAIL;
}

HRESULT QVRAlertSetting::DeleteAllAlertHistoryLogs()
{
    AlertLogger* h = history();
    return h ? h->DeleteAllAlertHistoryLogs() : E_FAIL;
}

// -1 when the history cannot be reached, as for a busy mutex.
HRESULT QVRAlertSetting::GetDeviceCount(short* nCount)
{
    if (nCount == nullptr)
        return E_POINTER;
    AlertLogger* h = history();
    if (h == nullptr) {
        *nCount = -1;
        return S_OK;
    }
    return h->GetDeviceCount(nCount);
}

HRESULT QVRAlertSetting::GetAlertLogForDeviceIndex(short nIndex, BSTR* strAlertContent)
{
    AlertLogger* h = history();
    return h ? h->GetAlertLogForDeviceIndex(nIndex, strAlertContent) : E_FAIL;
}

HRESULT QVRAlertSetting::ChangeDBSize(short nSize)
{
    AlertLogger* h = history();
    return h ? h->ChangeDBSize(nSize) : E_FAIL;
}

HRESULT QVRAlertSetting::DeleteAlertLogsForPrinter(const BSTR& strIpOrPort, const BSTR& strModelName)
{
    AlertLogger* h = history();
    return h ? h->DeleteAlertLogsForPrinter(strIpOrPort, strModelName) : E_FAIL;
}

// 1 for alerts while printing only, from the stored settings.
HRESULT QVRAlertSetting::CanBriselWriteAlertLog(short* bisEnabled)
{
    if (bisEnabled == nullptr)
        return E_POINTER;
    _QVR_ALERT_SETTING s;
    _QVR_ALERT_SETTING_STATUS status;
    if (!withStore([&](AlertSettingStore& store) { return store.GetSettings(&s, &status); }))
        return E_FAIL;
    *bisEnabled = s.onPrinting_ == 1 && s.onWarning_ == 0 && s.onError_ == 0 ? 1 : 0;
    return S_OK;
}

HRESULT QVRAlertSetting::CheckLogExists(short* bisExist)
{
    if (bisExist == nullptr)
        return E_POINTER;
    AlertLogger* h = history();
    if (h == nullptr) {
        *bisExist = 0;
        return S_OK;
    }
    return h->CheckLogExists(bisExist);
}

// The members whose arguments are automation values; the record members are refused.
HRESULT AlertSettingDispatch::InvokeMember(const plat::com::MemberInfo& member,
                                           const plat::com::DispatchArgs& args, plat::com::Variant*)
{
    switch (member.id) {
    case 3:
        return DoSync();
    case 4:
        return OnUninstall(args.text(0));
    case 5:
        return OnInstallUpgrade(args.text(0), args.number(1));
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The members whose arguments are automation values; an out value becomes the result.
HRESULT AlertHistoryDispatch::InvokeMember(const plat::com::MemberInfo& member,
                                           const plat::com::DispatchArgs& args, plat::com::Variant* result)
{
    HRESULT hr = DISP_E_TYPEMISMATCH;
    BSTR text;
    short number = 0;
    switch (member.id) {
    case 2:
        hr = GetAlertLog(args.text(0), args.text(1), static_cast<ALERTTYPE>(args.number(2)), &text);
        break;
    case 4:
        return DeleteAllAlertHistoryLogs();
    case 5:
        hr = GetDeviceCount(&number);
        break;
    case 6:
        hr = GetAlertLogForDeviceIndex(static_cast<short>(args.number(0)), &text);
        break;
    case 7:
        return ChangeDBSize(static_cast<short>(args.number(0)));
    case 8:
        return DeleteAlertLogsForPrinter(args.text(0), args.text(1));
    case 9:
        hr = CanBriselWriteAlertLog(&number);
        break;
    case 10:
        hr = CheckLogExists(&number);
        break;
    default:
        return hr;
    }
    if (SUCCEEDED(hr) && result != nullptr) {
        if (member.id == 2 || member.id == 6)
            *result = plat::com::Variant(text);
        else
            *result = plat::com::Variant(static_cast<LONG>(number));
    }
    return hr;
}
