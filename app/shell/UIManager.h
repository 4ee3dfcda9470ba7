// The process-wide UI manager. For now it keeps the selected device that the device list hands it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <OEMFramework/COEMManager.h>

#include "ILoginMgr.h"
#include "common/DeviceData.h"

class UIManager : public ILoginMgr {
public:
    // The process-wide UI manager, created on first call.
    static UIManager* Instance();

    // Copies the selected device into `device` and returns 1; with none selected sets only the
    // unique id to 0 and returns the selection flag (0).
    int GetSelectedDevice(DeviceData& device);

    // Makes `entry` the selected device (what the device list does on a selection).
    void SetSelectedDevice(const DeviceData& entry);
    // Forgets the selection.
    void ClearSelectedDevice();

    // Fills the record for the selected device, as GetSelectedDevice does.
    void GetCurrentDevice(DeviceData& device);

    // Prepares the manager and publishes its login manager in g_loginMgr; returns 1.
    int Initialize(int mode);
    // Clears g_loginMgr; returns 1.
    int UnInitialize(int unused);

    // Power-save questions about the selected device, asked of the power-save library: a USB
    // device in power save; a network device that answers (status not 5) and sleeps.
    bool IsUSBDeviceInPowerSave();
    bool IsNetworkDeviceInPowerSave();
    // Wakes the selected USB device when it is in power save and returns when the wait ends, with
    // the library's answer; 0 at once for a device that is not USB.
    int WakeUpUSBDevice();

    // The OEM manager's model code for the model name; its HRESULT.
    long GetModelCode(const std::wstring& modelName, std::wstring& code);

    // Message box button answers and styles.
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdYes = 6;
    static constexpr int kIdNo = 7;
    static constexpr unsigned kIconError = 0x10;

    // Shows a modal message box with the style flags and returns the button pressed; 0 when no box
    // could be shown. The modal-dialog flag is set while it is open.
    int ShowMessageBox(const std::wstring& text, unsigned type, void* owner);
    // Sets (1) or clears (0) the flag that a modal dialog or message box is open.
    void SetModalDlgShown(int flag);
    // The modal-dialog flag.
    int IsModalDlgShown();

    // The SNMP read community stored for the product under HKEY_CURRENT_USER; empty when unreadable.
    std::wstring GetSnmpCommunity();

    // Device credentials (ILoginMgr).
    long GetLoginInfo(const std::wstring& key, std::wstring& credentials, int mode) override;
    // Keeps the device login (what the login dialog stores on OK).
    void StoreDeviceLogin(const std::wstring& userid, const std::wstring& password);
    // Forgets the stored device login.
    void ClearDeviceLogin();

    // Test hooks standing in for the boxes: a message-box hook gets the text and style and returns
    // the button; a login-dialog hook fills user id and password and returns true for OK. An empty
    // function removes the hook.
    using MessageBoxHook = std::function<int(const std::wstring& text, unsigned type)>;
    using LoginDialogHook = std::function<bool(std::wstring& userid, std::wstring& password)>;
    void SetMessageBoxTestHook(MessageBoxHook hook);
    void SetLoginDialogTestHook(LoginDialogHook hook);

private:
    std::mutex lock_;
    DeviceData selected_;
    int selectedValid_ = 0;

    std::mutex hookLock_;
    MessageBoxHook messageBoxHook_;
    LoginDialogHook loginDialogHook_;
    std::atomic<int> modalDlgShown_{0};
    std::mutex loginLock_;
    std::optional<std::pair<std::wstring, std::wstring>> storedLogin_;
    std::mutex communityLock_;
    std::wstring communityKey_;   // registry key path, from the OEM description
    std::wstring communityValue_; // value name: the product code
    std::mutex oemLock_;
    COEMManager m_oem;
    bool oemLoaded_ = false;
};
