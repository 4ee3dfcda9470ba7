// The page logic of the alert list: its page events, the saved devices with their current status
// written to AlertList.xml's device list, the help guide's trouble-shooting, the settings, supplies
// and e-mail programs, and the program's one state control.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "alertcore/DeviceStatusEntry.h"
#include "alertbase/ILogicClass.h"
#include "alertcore/StateControl.h"

namespace Alert {

class AlertListLogicClass : public ILogicClass {
public:
    // The process-wide page logic, created on first call.
    static AlertListLogicClass* Instance();
    // Destroys it; a second call does nothing.
    static void DeleteInstance();
    // What the state control does besides keeping states, set before the first Instance.
    static void SetStateHooks(StateControl::Hooks hooks);

    int initializeScreen(const wchar_t* screen, wchar_t* page) override;
    int Initialize(IUIManager* manager) override;
    int UnInitialize() override;
    int OnShown(const wchar_t* text, wchar_t* result) override;
    int OnHidden(const wchar_t* text, wchar_t* data) override;
    int OnEvent(const wchar_t* control, const wchar_t* event, const wchar_t* data, wchar_t* result) override;

    // Calls the page's "Reload": 1.
    int ReloadPage();
    // Starts the tray configurator's e-mail alert: 0.
    int LaunchEmailAlert();
    // The device a page shows, from its selected item (one "device" element with "name", "model",
    // "isUSB" and "portname"); false when the text holds none.
    static bool ParseSelectedItem(const std::wstring& data, DEV_INFO& device);
    // A device's current status: 1, or 0 when it cannot be read.
    int GetDeviceStatus(const DEV_INFO& device, DeviceStatusEntry& entry);

    StateControl m_state_mgr;

    // Waits for a page load's reading of the saved devices (tests).
    void WaitForPageLoad();

    AlertListLogicClass();
    virtual ~AlertListLogicClass();
    AlertListLogicClass(const AlertListLogicClass&) = delete;
    AlertListLogicClass& operator=(const AlertListLogicClass&) = delete;

private:
    using Handler = int (AlertListLogicClass::*)(const std::wstring& data, wchar_t* result);
    int OnPageLoad(const std::wstring& data, wchar_t* result);
    int OnUpdateStatus(const std::wstring& data, wchar_t* result);
    int OnClose(const std::wstring& data, wchar_t* result);
    int OnTroubleShoot(const std::wstring& data, wchar_t* result);
    int IsTroubleShootAvailable(const std::wstring& data, wchar_t* result);
    int OnAlertSettings(const std::wstring& data, wchar_t* result);
    int OnOrderSupply(const std::wstring& data, wchar_t* result);
    int ShowHideOrderSupplies(const std::wstring& data, wchar_t* result);
    // The map's devices into the list element (each replacing the element of its name or address;
    // the devices the alerts wrote stay), the file saved.
    void WriteSortedList();
    // The map's entries read anew (or, with `saved`, the saved device list's).
    void Refresh(bool saved);

    static const std::vector<std::pair<std::wstring, Handler>>& Events();

    std::mutex lock_;
    std::map<std::wstring, DeviceStatusEntry> devices_;
    std::wstring page_;
    std::wstring suppliesProgram_;
    std::wstring trayProgram_;
    std::wstring orderSwitch_;
    std::wstring orderLink_;
    std::wstring manufacturerName_;
    std::wstring manufacturer_;
    IUIManager* manager_ = nullptr;
    // A page load's reading of the saved devices, off the page's thread.
    std::mutex loaderLock_;
    std::thread loader_;
};

} // namespace Alert
