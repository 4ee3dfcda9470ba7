// What the main application's device I/O and device list ask of the UI manager beyond the page
// interface: the selected device, the power-save questions, the modal-dialog flag, the SNMP
// community and the OEM model names, the shared status monitor, the main window's status refresh,
// the PC-scan prefetch reset, the detail screens' device-list record, the home view's page object
// and the program folder. The UI manager implements it and registers itself while it lives; a program
// without one gets the services of a program without a UI (HeadlessServices).
#pragma once

#include <filesystem>
#include <string>

#include "uimanager/IUIManager.h"

class Dispatch;
class IHtmlView;
class PrinterInfo;
class StatusMonitor;

class IUIManagerServices : public IUIManager {
public:
    // The registered services, else those of a program without a UI; never null.
    static IUIManagerServices* Instance();
    // Makes the services the ones Instance answers (the UI manager once it is built).
    static void Register(IUIManagerServices* services);
    // Forgets the services when they are the registered ones (the UI manager as it goes).
    static void Unregister(IUIManagerServices* services);

    // Message box button answers and styles.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdAbort = 3;
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;
    static constexpr unsigned kIconError = 0x10;

    using IUIManager::GetSelectedDevice;
    // The selected device: the record filled from the device list's selection and 1, or only its
    // unique id cleared and the list's selection flag.
    virtual int GetSelectedDevice(DeviceData& device) = 0;
    // Fills the record for the selected device after asking the device list again.
    virtual void GetCurrentDevice(DeviceData& device) = 0;
    // A USB device in power save, and a network device that answers and sleeps, as the power-save
    // library tells; false for any other selection.
    virtual bool IsUSBDeviceInPowerSave() = 0;
    virtual bool IsNetworkDeviceInPowerSave() = 0;
    // Wakes the selected USB device when it sleeps and returns when the wait ends; 0 at once for a
    // device that is not USB.
    virtual int WakeUpUSBDevice() = 0;
    // Sets (1) or clears (0) the flag that a modal dialog or message box is open.
    virtual void SetModalDlgShown(int flag) = 0;
    // The SNMP read community stored for the product for this user; empty when unreadable.
    virtual std::wstring GetSnmpCommunity() = 0;
    // The OEM description's full model name of the manufacturer's model, and a model's code; HRESULTs.
    virtual long GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                                  const std::wstring& manufacturer) = 0;
    virtual long GetModelCode(const std::wstring& modelName, std::wstring& code) = 0;
    // The status monitor shared by the screens; it lives as long as the services.
    virtual StatusMonitor* GetSharedStatus() = 0;
    // Asks the main window to read the selected device's status again; nothing without a window.
    virtual void NotifyMainWindowStatus(bool flag) = 0;
    // Starts the worker that resets the PC-scan prefetch of the selected device; 1.
    virtual int ResetPCScanPrefetch() = 0;
    // The device list's selected entry: a copy and `valid` 1, or an empty entry and 0.
    virtual void GetSelectedPrinter(PrinterInfo& copy, int& valid) = 0;
    // Stores the entry's status-fetch time in every listed entry of its address.
    virtual void UpdateStatusFetchTiming(const PrinterInfo& entry) = 0;
    // Makes the entry the device list's selected entry.
    virtual void AssignSelectedPrinter(const PrinterInfo& entry) = 0;
    // The record held inside the device list, and its update, for the detail screens.
    virtual PrinterInfo GetEmbeddedRecord() = 0;
    virtual int UpdateDevice(const PrinterInfo& entry) = 0;
    // The program folder that layouts and outside libraries come from.
    virtual std::filesystem::path ProgramFolder() = 0;
    // Opens the program's help file; 1 when it was started.
    virtual int OpenHelpFile() = 0;
    // The translation of an English text; the text itself when there is none.
    virtual std::wstring LocalizedString(const std::wstring& text) = 0;

    // The home view's page: its registration in the current mode, the view and page object of the
    // current mode, and the one-shot navigation permission.
    virtual long RegisterHtmlView(IHtmlView* view) = 0;
    // A view that ends: no mode keeps it as its view.
    virtual void ForgetHtmlView(IHtmlView* view) = 0;
    virtual IHtmlView* GetHtmlView() = 0;
    virtual Dispatch* GetDispatch() = 0;
    virtual int AllowNavigation(int allow) = 0;
    virtual bool TakeNavigationPermission() = 0;
    // Whether a logic class is registered under the lower-cased name.
    virtual bool checkAvailbleLogicClass(const std::wstring& name) = 0;
};
