// The UI manager as logic classes and plug-in libraries see it. Crosses the plug-in boundary as a
// table of virtual functions: keep the slot order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "plat/types.h"
#include "plat/variant.h"

class DeviceData;
class ILogger;
class ILogicClass;
class IConfig;
class ICmdMgr;
class ILocalize;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

class IUIManager {
public:
    // The characters of the result buffer a caller hands showModalDlg, the terminating NUL included.
    static constexpr std::size_t kDialogResultChars = 1024;

    virtual ~IUIManager() = default;

    virtual int Initialize(int mode) = 0;
    virtual int UnInitialize(int unused) = 0;
    virtual int RegisterLogicClass(const wchar_t* name, ILogicClass* logic) = 0;
    virtual int UnRegisterLogicClass(const wchar_t* name) = 0;
    virtual ILogger* GetLogger() = 0;
    virtual IConfig* GetConfig() = 0;
    virtual ICmdMgr* GetCmdMgr() = 0;
    virtual ILocalize* GetLocalize() = 0;
    virtual long GetUIMode(int* mode) = 0;
    virtual long EnterUIMode(int mode) = 0;
    virtual long LeaveUIMode(int mode) = 0;
    // `result` holds at least kDialogResultChars characters.
    virtual int showModalDlg(const wchar_t* szDlgId, const wchar_t* szDialogData, wchar_t* result) = 0;
    virtual BOOL callJavaScript(const wchar_t* szMethodName, DISPPARAMS* params, VARIANT* result,
                                const wchar_t* szScreenId) = 0;
    virtual int onExternalEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                                wchar_t* result) = 0;
    virtual int initializeScreen(const wchar_t* szScreenId, wchar_t* page) = 0;
    virtual int NaviageToUrl(const wchar_t* szUrl) = 0;
    virtual int GetSelectedDevice(DeviceData* out) = 0;
    virtual int GetSelectedDeviceEx(DeviceData* out) = 0;
    virtual int GetAllDevices(std::list<DeviceData*>& out) = 0;
    virtual std::wstring GetDeviceData(DeviceData& device, const std::wstring& kind, bool* renewed,
                                       bool pathOnly) = 0;
    virtual int ShowScreenMessageBox(const wchar_t* text, const wchar_t* szScreenId, unsigned type) = 0;
    virtual int ShowMessageBox(const std::wstring& text, unsigned type, void* owner) = 0;
    virtual int ShowScreenMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                                      const wchar_t* tagValues, const wchar_t* szScreenId,
                                                      unsigned type) = 0;
    virtual int ShowScreenMessageBoxLocalised(const wchar_t* text, const wchar_t* szScreenId,
                                              unsigned type) = 0;
    virtual int ShowMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                                const wchar_t* tagValues, unsigned type, void* owner) = 0;
    virtual int ShowMessageBoxLocalised(const wchar_t* text, unsigned type, void* owner) = 0;
    virtual int NotifyManager(const wchar_t* sMsg, const wchar_t* sParam) = 0;
    virtual int NotifyManagerWithReply(const wchar_t* sMsg, const wchar_t* sParam, wchar_t* reply) = 0;
    virtual int GetLocalIPAddress(int unused, wchar_t* address) = 0;
    virtual LRESULT SendMessageToScreen(const wchar_t* szScreenId, UINT msg, WPARAM wParam,
                                        LPARAM lParam) = 0;
    virtual int IsDirtyUI() = 0;
    virtual int IsModalDlgShown() = 0;
    virtual int ShowLoadingDialog(int kind, const wchar_t* szScreenId) = 0;
    virtual int CloseLoadingDialog(const wchar_t* szScreenId) = 0;
    virtual int RegisterLoadingDialog(const wchar_t* szScreenId, void* window) = 0;
    virtual int UnregisterLoadingDialog(const wchar_t* szScreenId) = 0;
    virtual std::wstring GetSnmpCommunityName() = 0;
    virtual long GetOemProperty(const std::wstring& key, std::wstring& value) = 0;
    virtual long GetManufacturerProperty(const std::wstring& key, std::wstring& value,
                                         bool keyIsComplete) = 0;
    virtual long IsSupportedManufacturer(const std::wstring& name, std::wstring& listed) = 0;
};
