// The process-wide UI manager: between the screens and the rest of the application. It keeps the
// logic classes by screen name, loads the plug-in libraries, prepares the page folder and routes
// page events; it is also the device-credential service.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ILoginMgr.h"
#include "common/DeviceData.h"
#include "credentials/ICredentialHost.h"
#include "credentials/LoginInfo.h"
#include "uimanager/IUIManagerServices.h"
#include "uimanager/OemDescription.h"
#include "uimanager/PluginLibrary.h"

struct CQVRPopupArgs;

class QDialog;
class QVRCommandLineInfo;

class CQVRPopupDlg;
class DeviceList;
class Dispatch;
class IDialogHost;
class IHtmlView;
class IPopupView;
class PrinterInfo;
class StatusMonitor;

class UIManager : public IUIManagerServices, public ILoginMgr, public ICredentialHost {
public:
    // The process-wide UI manager, created on first call.
    static UIManager* Instance();
    // Deletes the process-wide UI manager; a second call does nothing.
    static void DestroyInstance();

    UIManager();
    ~UIManager() override;
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // A logic class built into the application: its instance, its destruction, and whether it is
    // un-initialised before it is destroyed.
    struct BuiltInLogicClass {
        std::function<ILogicClass*()> instance;
        std::function<void()> destroy;
        bool uninitialize = true;
    };
    // The built-in classes Initialize sets up after the plug-ins, in order.
    void SetBuiltInLogicClasses(std::vector<BuiltInLogicClass> classes);
    // Adds a built-in class after the others (classes of libraries the shell does not name).
    void AddBuiltInLogicClass(BuiltInLogicClass logic);
    // Replaces the program folder that layouts and plug-in names come from (tests); empty restores it.
    void SetProgramFolder(const std::filesystem::path& folder);
    // The program folder in use.
    std::filesystem::path ProgramFolder() override;
    // Why the last Initialize found no pages to show (the folder and the system's word); empty when
    // it did.
    const std::wstring& InitializeFailure() const { return m_initializeFailure; }

    // IUIManager.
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
    // Whether the screen may be left: it holds no unsaved edits, or the user said Yes to leaving them.
    bool ConfirmLeaveScreen();
    int IsModalDlgShown() override;
    int ShowLoadingDialog(int kind, const wchar_t* szScreenId) override;
    int CloseLoadingDialog(const wchar_t* szScreenId) override;
    int RegisterLoadingDialog(const wchar_t* szScreenId, void* window) override;
    int UnregisterLoadingDialog(const wchar_t* szScreenId) override;
    std::wstring GetSnmpCommunityName() override;
    long GetOemProperty(const std::wstring& key, std::wstring& value) override;
    long GetManufacturerProperty(const std::wstring& key, std::wstring& value, bool keyIsComplete) override;
    long IsSupportedManufacturer(const std::wstring& name, std::wstring& listed) override;

    // Page routing outside the interface.
    int OnShown(const wchar_t* szScreenId, const wchar_t* szData, wchar_t* result);
    int OnHidden(const wchar_t* szScreenId, const wchar_t* szData, wchar_t* result);
    int EvaluateReq(const wchar_t* id, wchar_t* result);
    // Whether a logic class is registered under the lower-cased name.
    bool checkAvailbleLogicClass(const std::wstring& name) override;
    int AllowNavigation(int allow) override;
    // Takes the one-shot navigation permission: true once after AllowNavigation(1) or NaviageToUrl.
    bool TakeNavigationPermission() override;
    int EndDialog(const wchar_t* szScreenId, const wchar_t* resultText, int code);
    // The page script's text lookups and the current view's size as "width,height".
    std::wstring LocalizedString(const std::wstring& text) override;
    std::wstring LocalizedStringWithTags(const std::wstring& text, const std::wstring& tagNames,
                                         const std::wstring& tagValues);
    std::wstring GetWindowSize();

    // Views and page objects.
    Dispatch* GetDispatch() override;
    long RegisterHtmlView(IHtmlView* view) override;
    void ForgetHtmlView(IHtmlView* view) override;
    IHtmlView* GetHtmlView() override;
    void RepaintHtmlView();
    void RegisterPopup(const std::wstring& screenId, IPopupView* popup);
    void UnregisterPopup(const std::wstring& screenId, IPopupView* popup = nullptr);
    // The status monitor the UI manager owns: it lives from construction to destruction.
    StatusMonitor* GetSharedStatus() override;

    // Starts the worker that resets the PC-scan prefetch of the selected device, without waiting for
    // the one before; returns 1.
    int ResetPCScanPrefetch() override;
    // Opens the help file "Help/<prefix><language>.chm" of the program folder through the command
    // manager's "ShellExecute" action; its answer.
    int OpenHelpFile() override;

    // Forwarders to the device list for the detail screens.
    void GetSelectedPrinter(PrinterInfo& copy, int& valid) override;
    void UpdateStatusFetchTiming(const PrinterInfo& entry) override;
    void AssignSelectedPrinter(const PrinterInfo& entry) override;
    PrinterInfo GetEmbeddedRecord() override;
    int UpdateDevice(const PrinterInfo& entry) override;

    // The selected device as slot 17 gives it; the device list holds the selection.
    int GetSelectedDevice(DeviceData& device) override;
    // Makes `entry` the device list's selected device.
    void SetSelectedDevice(const DeviceData& entry);
    // Forgets the device list's selection.
    void ClearSelectedDevice();
    // Fills the record for the selected device, as GetSelectedDevice does.
    void GetCurrentDevice(DeviceData& device) override;

    // Power-save questions about the selected device, asked of the power-save library: a USB
    // device in power save; a network device that answers (status not 5) and sleeps.
    bool IsUSBDeviceInPowerSave() override;
    bool IsNetworkDeviceInPowerSave() override;
    // Wakes the selected USB device when it is in power save and returns when the wait ends, with
    // the library's answer; 0 at once for a device that is not USB.
    int WakeUpUSBDevice() override;

    // The OEM manager's model code for the model name; its HRESULT.
    long GetModelCode(const std::wstring& modelName, std::wstring& code) override;

    // Sets (1) or clears (0) the flag that a modal dialog or message box is open.
    void SetModalDlgShown(int flag) override;
    // 1 while a loading dialog is registered.
    int IsLoadingDialogOpen();
    // The OEM manager's full model name of the manufacturer's model; its HRESULT.
    long GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                          const std::wstring& manufacturer) override;
    // Writes "[thread id] [QVR_WIN] text" to the trace; the level is not used.
    void DebugTrace(const std::wstring& text, int level);
    // Nothing to do on resume; 1.
    int OnPowerResume(int unused);

    // Shows an HTML popup modally, owned by the main window; its return text goes to `result`. 1.
    int ShowDHtmlDialog(const wchar_t* unused, const wchar_t* szDialogData, wchar_t* result, bool noClose);
    // Builds the concrete popups (the program's web-view popup, or a test's fake); without one no
    // popup can be shown.
    using PopupFactory = std::function<std::unique_ptr<CQVRPopupDlg>(UIManager&, const CQVRPopupArgs&)>;
    void SetPopupFactory(PopupFactory factory);
    // The main window (a QWidget) that owns dialogs and hears of closed loading dialogs; null for none.
    void SetMainWindow(void* window);
    // The main window's event on the end of a loading dialog of kind 101 (the message WM_USER+10).
    static constexpr int kLoadingClosedEvent = 1000 + 10;
    // The main window's event that asks for the selected device's status again (WM_USER+4).
    static constexpr int kStatusEvent = 1000 + 4;
    // Posts kStatusEvent with the flag as its parameter to the main window; nothing without one.
    void NotifyMainWindowStatus(bool flag) override;
    // Loads the OEM description from the file instead of the installed one (tests); empty restores it.
    void UseOemDescription(const std::wstring& file);
    // How long CloseLoadingDialog waits for a dialog to register, in milliseconds.
    static constexpr std::uint64_t kLoadingWaitMs = 3000;

    // The SNMP read community stored for the product under HKEY_CURRENT_USER; empty when unreadable.
    std::wstring GetSnmpCommunity() override;

    // Device credentials (ILoginMgr). GetDeviceLogin keeps the log-ins in the credential store,
    // keyed by `key`, the address of the device contacted (the selected device's when empty).
    bool GetAuthCredential(const std::wstring& authType, wchar_t* result, int useStored) override;
    long GetDeviceLogin(const std::wstring& key, std::wstring* out, int silent) override;
    long KeepDeviceLogin(const std::wstring& key, const std::wstring& text) override;
    long GetScanLogin(const std::wstring& key, std::wstring* out, int useStored, int dialog) override;
    // The scan-to-PC login of the device at `address` (the selected one when empty): saved for the
    // device from the stored account (save), the stored one (useStored), else the Scan ID dialog's
    // (dialog 1 for a device with a panel). 0 with the credential text, kNoLoginStored otherwise.
    long GetScanLoginForDevice(const std::wstring& unused, const std::wstring& address, std::wstring* out,
                               int useStored, int save, int dialog);

    // ICredentialHost.
    bool IsConfigReady() override;
    std::wstring SelectedDeviceIp() override;
    int SendScanEvent(const std::wstring& event, const std::wstring& data, std::wstring& reply) override;
    std::wstring ComputerName() override;

    // Test hooks standing in for the boxes: a message-box hook gets the text and style and returns
    // the button; a login-dialog hook stands in for the whole log-in dialog in tests without
    // widgets: it fills user id and password and returns true for Login, and what it gives is
    // stored for the device as the dialog stores it. An empty function removes the hook. Tests that
    // drive the dialog itself use CDevSettingLoginDlg::SetTestHook.
    using MessageBoxHook = std::function<int(const std::wstring& text, unsigned type)>;
    using LoginDialogHook = std::function<bool(std::wstring& userid, std::wstring& password)>;
    void SetMessageBoxTestHook(MessageBoxHook hook);
    void SetLoginDialogTestHook(LoginDialogHook hook);
    // A dialog hook answers each Qt dialog of showModalDlg's table (every id but the HTML popups')
    // as the user would, inside the dialog's own modal loop: it gets the table's id and the shown
    // dialog, and ends it (accept, reject or done); the table then reads the dialog as it ended.
    using ModalDlgHook = std::function<void(const std::wstring& id, QDialog& dialog)>;
    void SetModalDlgTestHook(ModalDlgHook hook);

    static constexpr long kNotAvailable = static_cast<long>(0x8000065BL);
    static constexpr long kNullArgument = static_cast<long>(0x800001E7L);

    // Scan-to-PC registration at the selected device (network devices with and without a panel,
    // USB devices by their tag text vid, pid and model) and the change of its Scan ID and PIN.
    bool ActivateScanToPcPanelDevice(const std::wstring& host, bool add, bool autoauth);
    bool ActivateScanToPcNoPanelDevice(const std::wstring& host, bool add, bool autoauth);
    bool UsbScanToPcRequest(const std::wstring& type, const std::wstring& deviceTags, std::wstring* result,
                            std::wstring* user, bool silent);
    bool ChangeScanToPcCredentials(const std::wstring& host, bool panel);

    // The tab bar of the main frame, as the notifications and command-line requests use it: the
    // current tab and the selection of a tab. The frame sets it; empty functions remove it.
    struct TabBar {
        std::function<int()> current;
        std::function<int(int tab, int flag)> select;
    };
    void SetTabBar(TabBar tabBar);

    // Command-line requests: of another instance (ProcessCommandLine) and the silent start-up ones.
    int ProcessCommandLine(const QVRCommandLineInfo& request, int fromOtherInstance);
    int CleanUpUserData(const std::wstring& command);
    int PrepareInitialDeviceList(const std::wstring& command);
    int NotifyProfileUpdate(const std::wstring& command);
    int UpdateDeviceListForInstaller(const std::wstring& action, const std::wstring& address);
    int AddOrRemoveDevice(const std::wstring& address, bool add);
    int PreselectModel(const std::wstring& model);
    int CheckDeviceAddress(const std::wstring& address, const std::wstring& port, std::wstring& out);
    void RefreshScanToPCSetup();
    // The user-folder list: each user's data folder of the suite (FileUtil::GetUserDataFolderOf)
    // followed by "|".
    std::wstring UserFolderList();
    // The flags of CheckDeviceAddress.
    static constexpr int kAddressIPv4 = 0x01;
    static constexpr int kAddressLinkLocal = 0x02;
    static constexpr int kAddressResolved = 0x04;
    static constexpr int kAddressListed = 0x10;
    // Who may ask for the removal of every user's data: true only for the superuser. Tests replace it.
    void SetInstallerCheck(std::function<bool()> check);
    // Where the uninstall signal goes: a test records it; empty restores the session bus signal.
    void SetUninstallSignal(std::function<void()> signal);
    // Where the user homes of the user-folder list come from: a test gives its own; empty restores
    // the password database (regular users with a home folder).
    void SetUserHomes(std::function<std::vector<std::filesystem::path>()> homes);

    // The main window's events of the private messages (WM_USER+n).
    static constexpr int kReloadDeviceListEvent = 1000 + 2;
    static constexpr int kShowAddressEvent = 1000 + 5;
    static constexpr int kRefreshFunctionListEvent = 1000 + 8;
    static constexpr int kSelectHomeDeviceEvent = 1000 + 12;

private:
    // The scan-to-PC account an activation uses; false when there is none.
    bool ScanAccountFor(const std::wstring& host, bool add, bool autoauth, bool panel, std::wstring& userId,
                        std::wstring& password);
    // Asks the single-user confirmation over the main window; the button.
    int ConfirmSingleUser(const std::wstring& user);
    // The installer's rebuild of the device list from the configuration and the spooler.
    void RebuildDeviceList(DeviceList& list);
    // Sends a private message to the main window and waits until it was handled; nothing without one.
    void SendToMainWindow(int event, std::uintptr_t wParam, std::intptr_t lParam);
    // The notifications that need the device.
    int FaxSettingChange(const std::wstring& data);
    int FaxToPcDeregister(const std::wstring& data);
    int FaxSettingChangeUsb(const DeviceData& device, const std::wstring& request, int activate);
    int ScanToPcActivate(const std::wstring& data);
    int ScanToPcCheckCurrentUser(const std::wstring& data);
    int GetDeviceStatusNotification();
    // Whether another device than the saved one answers at the selected network device's address
    // (its serial number or MAC address differs); with `tell` the user is told so.
    bool AnotherDeviceAnswers(const DeviceData& device, bool tell);
    // The logic class registered under the key, or null.
    ILogicClass* FindLogicClass(const std::wstring& key);
    // Prepares the page folder and langinfo.xml; false when the program has no pages to show, and
    // m_initializeFailure says why.
    bool PreparePageFolder(int mode);
    // Loads the configured plug-ins, then sets up the built-in classes.
    void LoadLogicClasses();
    // Unloads the plug-ins in load order, then the built-in classes.
    void UnloadLogicClasses();
    // OnShown and OnHidden.
    int ShowOrHide(bool shown, const wchar_t* szScreenId, const wchar_t* szData, wchar_t* result);
    // Logs page data at level 4 unless it may carry a secret.
    void LogPageData(const std::wstring& function, const wchar_t* controlId, const wchar_t* data);
    // Stops the prefetch worker's device exchanges and waits for it to end.
    void JoinPrefetch();
    // The popup registered under the screen id, or null.
    IPopupView* FindPopup(const wchar_t* screenId);
    // Shows a box owned by the window (a QWidget, or null) after the right-to-left adjustment.
    int ShowBox(const std::wstring& text, unsigned type, void* owner);
    // The translation for a box: false when there is none or it is 255 characters or longer.
    bool BoxText(const wchar_t* text, const wchar_t* tagNames, const wchar_t* tagValues, std::wstring& out);
    // The window of the screen's open popup, else the main window.
    void* ScreenOwner(const wchar_t* szScreenId);
    // The dialogs of showModalDlg, on the GUI thread with the modal flag set.
    int RunModalDlg(const std::wstring& id, const std::wstring& data, wchar_t* result);
    // Shows an HTML popup with the owner.
    int RunPopup(const std::wstring& dialogData, void* owner, bool noClose, wchar_t* result);

    int m_uiMode = 1;
    std::atomic<bool> m_allowNavigation{false};
    StatusMonitor* m_statusMonitor = nullptr;
    std::mutex statusLock_;
    std::list<std::unique_ptr<DeviceData>> m_devices;
    std::mutex registryLock_;
    std::map<std::wstring, ILogicClass*> m_logicClasses;
    std::vector<std::unique_ptr<PluginLibrary>> m_libraries;
    std::list<std::wstring> m_libraryPaths;
    std::map<std::wstring, std::vector<IPopupView*>> m_popups;
    IHtmlView* m_htmlView = nullptr;
    IHtmlView* m_homeHtmlView = nullptr;
    std::unique_ptr<Dispatch> advancedDispatch_;
    std::unique_ptr<Dispatch> homeDispatch_;
    bool m_comInitialized = false;
    std::wstring m_helpFilePath;
    std::wstring m_initializeFailure;
    std::atomic<int> modalDlgShown_{0};
    OemDescription oem_;
    std::wstring requestedDevices_;
    std::wstring requestedTab_;
    std::mutex loadingLock_;
    std::wstring loadingScreenId_;
    void* loadingWindow_ = nullptr;
    std::wstring pendingClose_; // a close that came before its dialog registered
    std::atomic<void*> mainWindow_{nullptr};
    PopupFactory popupFactory_;
    std::unique_ptr<IDialogHost> dialogHost_; // what the dialogs ask of this manager

    std::vector<BuiltInLogicClass> builtIns_;
    std::mutex folderLock_;
    std::filesystem::path programFolder_;
    std::mutex prefetchLock_;
    std::thread prefetch_; // the latest prefetch worker; it waits for the one before it
    std::shared_ptr<std::atomic<bool>> prefetchStop_; // ends the latest worker's device exchanges

    std::mutex hookLock_;
    MessageBoxHook messageBoxHook_;
    LoginDialogHook loginDialogHook_;
    ModalDlgHook modalDlgHook_;
    std::mutex tabLock_;
    TabBar tabBar_;
    std::function<bool()> installerCheck_;
    std::function<void()> uninstallSignal_;
    std::function<std::vector<std::filesystem::path>()> userHomes_;
};
