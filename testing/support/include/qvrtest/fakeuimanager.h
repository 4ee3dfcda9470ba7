// A UI manager for logic-class and plug-in tests: keeps registrations by lower-cased name and the
// last class registered, hands out the logger it is given and records the registration calls
// ("+name", "-name"); everything else answers nothing. The including test has the shell's
// interface headers on its include path.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plat/text.h"
#include "uimanager/IUIManager.h"

namespace qvrtest {

class FakeUIManager : public IUIManager {
public:
    std::map<std::wstring, ILogicClass*> classes;
    ILogicClass* registered = nullptr;
    std::vector<std::wstring> calls;
    ILogger* logger = nullptr;

    int RegisterLogicClass(const wchar_t* name, ILogicClass* logic) override
    {
        calls.push_back(L"+" + std::wstring(name));
        classes[plat::toLowerAscii(std::wstring(name))] = logic;
        registered = logic;
        return 1;
    }
    int UnRegisterLogicClass(const wchar_t* name) override
    {
        calls.push_back(L"-" + std::wstring(name));
        classes.erase(plat::toLowerAscii(std::wstring(name)));
        return 1;
    }
    ILogger* GetLogger() override { return logger; }

    int Initialize(int) override { return 0; }
    int UnInitialize(int) override { return 0; }
    IConfig* GetConfig() override { return nullptr; }
    ICmdMgr* GetCmdMgr() override { return nullptr; }
    ILocalize* GetLocalize() override { return nullptr; }
    long GetUIMode(int*) override { return 0; }
    long EnterUIMode(int) override { return 0; }
    long LeaveUIMode(int) override { return 0; }
    int showModalDlg(const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    BOOL callJavaScript(const wchar_t*, DISPPARAMS*, VARIANT*, const wchar_t*) override { return 0; }
    int onExternalEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    int initializeScreen(const wchar_t*, wchar_t*) override { return 0; }
    int NaviageToUrl(const wchar_t*) override { return 0; }
    int GetSelectedDevice(DeviceData*) override { return 0; }
    int GetSelectedDeviceEx(DeviceData*) override { return 0; }
    int GetAllDevices(std::list<DeviceData*>&) override { return 0; }
    std::wstring GetDeviceData(DeviceData&, const std::wstring&, bool*, bool) override { return {}; }
    int ShowScreenMessageBox(const wchar_t*, const wchar_t*, unsigned) override { return 0; }
    int ShowMessageBox(const std::wstring&, unsigned, void*) override { return 0; }
    int ShowScreenMessageBoxLocalisedWithTags(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*,
                                              unsigned) override
    {
        return 0;
    }
    int ShowScreenMessageBoxLocalised(const wchar_t*, const wchar_t*, unsigned) override { return 0; }
    int ShowMessageBoxLocalisedWithTags(const wchar_t*, const wchar_t*, const wchar_t*, unsigned,
                                        void*) override
    {
        return 0;
    }
    int ShowMessageBoxLocalised(const wchar_t*, unsigned, void*) override { return 0; }
    int NotifyManager(const wchar_t*, const wchar_t*) override { return 0; }
    int NotifyManagerWithReply(const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
    int GetLocalIPAddress(int, wchar_t*) override { return 0; }
    LRESULT SendMessageToScreen(const wchar_t*, UINT, WPARAM, LPARAM) override { return 0; }
    int IsDirtyUI() override { return 0; }
    int IsModalDlgShown() override { return 0; }
    int ShowLoadingDialog(int, const wchar_t*) override { return 0; }
    int CloseLoadingDialog(const wchar_t*) override { return 0; }
    int RegisterLoadingDialog(const wchar_t*, void*) override { return 0; }
    int UnregisterLoadingDialog(const wchar_t*) override { return 0; }
    std::wstring GetSnmpCommunityName() override { return {}; }
    long GetOemProperty(const std::wstring&, std::wstring&) override { return 0; }
    long GetManufacturerProperty(const std::wstring&, std::wstring&, bool) override { return 0; }
    long IsSupportedManufacturer(const std::wstring&, std::wstring&) override { return 0; }
};

} // namespace qvrtest
