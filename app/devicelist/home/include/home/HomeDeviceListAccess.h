// The device-list work of the home screen's list: the first fill behind the loading dialog, the
// status pass over the inactive devices, the selection and the list document.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "devicelist/DeviceList.h"

class QObject;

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
    // Ends the selection worker and waits for it; an answer not yet taken is dropped.
    void StopSelection();
    // Whether a status pass is running.
    bool IsStatusPassRunning();

    // The selected device's id, the device list's selection, else the first device; -1 for none.
    int GetSelectedPrinterId();
    // The selected device's id, else the first device; -1 for none.
    int GetRefreshedSelectionId();
    // Selects the device whose id the text gives at once and answers "reading#false" ("nochange#false"
    // when no device has the id); the device is asked on the selection worker and the page's
    // "SelectionRead" gets the id and the status word or "nochange", "#", the new model name or
    // "false". An answer for an older pick is dropped.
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
    // The selection worker: the latest pick's device read, handed to the UI thread.
    void SelectionThread();
    // On the UI thread: the latest pick's read stored and told to the page.
    void TakeSelection(unsigned serial, DeviceList::SelectionRead read, PrinterInfo entry, bool changed);

    struct SelectionJob {
        unsigned serial = 0;
        DeviceList::SelectionRead read;
    };

    DeviceList* list_;
    IUIManager* ui_;
    std::mutex lock_;
    std::condition_variable loaded_;
    bool loadDone_ = false;
    std::thread loader_;
    std::thread pass_;
    bool passRunning_ = false;
    std::unique_ptr<QObject> context_; // the UI thread's end of the worker's answers
    std::thread selector_;
    std::condition_variable selectWake_;
    std::optional<SelectionJob> selectJob_;
    bool selectQuit_ = false;
    unsigned selectSerial_ = 0; // the latest pick, on the UI thread
};
