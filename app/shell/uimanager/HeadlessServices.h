// The services a program without a UI manager gets: no device is selected, no dialog or message box
// is shown (every question answers 0, as a box that could not open), no power-save library is asked
// and texts stay untranslated; the OEM description and the stored SNMP community answer as they do
// for the UI manager. The device I/O and device list ask it as they ask the UI manager, so a program
// that links them alone runs without the shell.
#pragma once

#include "uimanager/IUIManagerServices.h"
#include "uimanager/OemDescription.h"

class HeadlessServices final : public IUIManagerServices {
public:
    // The one process-wide set.
    static HeadlessServices& Shared();

    int Initialize(int mode) override;
    int UnInitialize(int unused) override;
    int RegisterLogicClass(const wchar_t* name, ILogicClass* logic) override;
    int UnRegisterLogicClass(const wchar_t* name) override;
    ILogger* GetLogger() override;
    IConfig* GetConfig() override;
    ICmdMgr* GetCmdMgr() override;
    ILocalize* GetLocalize() override;
    long GetUIMode(int* mode) override;
    long EnterUIMode(int mode) override;
    long LeaveUIMode(int mode) override;
    int showModalDlg(const wchar_t* szDlgId, const wchar_t* szDialogData, wchar_t* result) override;
    BOOL callJavaScript(const wchar_t* szMethodName, DISPPARAMS* params, VARIANT* result,
                        const wchar_t* szScreenId) override;
    int onExternalEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                        wchar_t* result) override;
    int initializeScreen(const wchar_t* szScreenId, wchar_t* page) override;
    int NaviageToUrl(const wchar_t* szUrl) override;
    int GetSelectedDevice(DeviceData* out) override;
    int GetSelectedDeviceEx(DeviceData* out) override;
    int GetAllDevices(std::list<DeviceData*>& out) override;
    std::wstring GetDeviceData(DeviceData& device, const std::wstring& kind, bool* renewed,
                               bool pathOnly) override;
    int ShowScreenMessageBox(const wchar_t* text, const wchar_t* szScreenId, unsigned type) override;
    int ShowMessageBox(const std::wstring& text, unsigned type, void* owner) override;
    int ShowScreenMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                              const wchar_t* tagValues, const wchar_t* szScreenId,
                                              unsigned type) override;
    int ShowScreenMessageBoxLocalised(const wchar_t* text, const wchar_t* szScreenId, unsigned type) override;
    int ShowMessageBoxLocalisedWithTags(const wchar_t* text, const wchar_t* tagNames,
                                        const wchar_t* tagValues, unsigned type, void* owner) override;
    int ShowMessageBoxLocalised(const wchar_t* text, unsigned type, void* owner) override;
    int NotifyManager(const wchar_t* sMsg, const wchar_t* sParam) override;
    int NotifyManagerWithReply(const wchar_t* sMsg, const wchar_t* sParam, wchar_t* reply) override;
    int GetLocalIPAddress(int unused, wchar_t* address) override;
    LRESULT SendMessageToScreen(const wchar_t* szScreenId, UINT msg, WPARAM wParam, LPARAM lParam) override;
    int IsDirtyUI() override;
    int IsModalDlgShown() override;
    int ShowLoadingDialog(int kind, const wchar_t* szScreenId) override;
    int CloseLoadingDialog(const wchar_t* szScreenId) override;
    int RegisterLoadingDialog(const wchar_t* szScreenId, void* window) override;
    int UnregisterLoadingDialog(const wchar_t* szScreenId) override;
    std::wstring GetSnmpCommunityName() override;
    long GetOemProperty(const std::wstring& key, std::wstring& value) override;
    long GetManufacturerProperty(const std::wstring& key, std::wstring& value, bool keyIsComplete) override;
    long IsSupportedManufacturer(const std::wstring& name, std::wstring& listed) override;

    int GetSelectedDevice(DeviceData& device) override;
    void GetCurrentDevice(DeviceData& device) override;
    bool IsUSBDeviceInPowerSave() override;
    bool IsNetworkDeviceInPowerSave() override;
    int WakeUpUSBDevice() override;
    void SetModalDlgShown(int flag) override;
    std::wstring GetSnmpCommunity() override;
    long GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                          const std::wstring& manufacturer) override;
    long GetModelCode(const std::wstring& modelName, std::wstring& code) override;
    StatusMonitor* GetSharedStatus() override;
    void NotifyMainWindowStatus(bool flag) override;
    int ResetPCScanPrefetch() override;
    void GetSelectedPrinter(PrinterInfo& copy, int& valid) override;
    void UpdateStatusFetchTiming(const PrinterInfo& entry) override;
    void AssignSelectedPrinter(const PrinterInfo& entry) override;
    PrinterInfo GetEmbeddedRecord() override;
    int UpdateDevice(const PrinterInfo& entry) override;
    std::filesystem::path ProgramFolder() override;
    int OpenHelpFile() override;
    std::wstring LocalizedString(const std::wstring& text) override;
    long RegisterHtmlView(IHtmlView* view) override;
    void ForgetHtmlView(IHtmlView* view) override;
    IHtmlView* GetHtmlView() override;
    Dispatch* GetDispatch() override;
    int AllowNavigation(int allow) override;
    bool TakeNavigationPermission() override;
    bool checkAvailbleLogicClass(const std::wstring& name) override;

private:
    OemDescription oem_;
};
