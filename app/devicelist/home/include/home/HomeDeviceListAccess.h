// The device-list work of the home screen's list: the first fill behind the loading dialog, the
// status pass over the inactive devices, the selection and the list document.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class DeviceList;
class IUIManager;

class HomeDeviceListAccess {
public:
    // Where the status pass reports each device (the home frame's WM_USER+11): its unique id and
    // status, in list order, from the pass's thread.
    using StatusSink = std::function<void(int uniqueId, int status)>;
    static void SetStatusSink(StatusSink sink);

    // The loading dialog's screen name and kind.
    static constexpr const wchar_t* kProgressDialog = L"HOME_UI_PROGRESS";
    static constexpr int kProgressKind = 102;
    // How long the UI thread waits for the first fill once its dialog has closed.
    static constexpr std::uint64_t kLoadWaitMs = 30000;

    HomeDeviceListAccess(DeviceList* list, IUIManager* ui);
    // Stops and joins the workers.
    ~HomeDeviceListAccess();
    HomeDeviceListAccess(const HomeDeviceListAccess&) = delete;
    HomeDeviceListAccess& operator=(const HomeDeviceListAccess&) = delete;

    // Fills the list from the saved devices behind the loading dialog; the list document.
    std::wstring LoadOfflineDevices();
    // Starts the status pass over the inactive devices and returns at once; false when one runs.
    bool StartStatusPass();
    // Stops the status pass before its next device and waits for it.
    void StopStatusPass();
    // Whether a status pass is running.
    bool IsStatusPassRunning();

    // The selected device's id, the device list's selection, else the first device; -1 for none.
    int GetSelectedPrinterId();
    // The selected device's id, else the first device; -1 for none.
    int GetRefreshedSelectionId();
    // Selects the device whose id the text gives; the status word or "nochange", "#", the name or "false".
    std::wstring SelectDevice(const std::wstring& data);
    // The spooler refresh, the list document of both lists and the save with notification.
    std::wstring BuildDeviceListXml();
    // The list document of both lists as they are.
    std::wstring CurrentDeviceListXml();

private:
    // The status pass: each device of the inactive list asked in order, stored and reported.
    void StatusPassThread();
    // The id of the device list's selected record when it names a listed device; -1 otherwise.
    int SelectedRecordId();
    // Joins a first-fill worker that ended after its wait.
    void JoinLoader();

    DeviceList* list_;
    IUIManager* ui_;
    std::mutex lock_;
    std::condition_variable loaded_;
    bool loadDone_ = false;
    std::thread loader_;
    std::thread pass_;
    bool passRunning_ = false;
};
