// The page logic of the alert list: its page events, the saved devices with their current status
// written to AlertList.xml's device list, the help guide's trouble-shooting, the settings, supplies
// and e-mail programs, and the program's one state control.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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
    // The page's "Reload" called later on the GUI thread; the caller does not wait.
    void PostReloadPage();
    // Starts the tray configurator's e-mail alert: 0.
    int LaunchEmailAlert();
    // The device a page shows, from its selected item (one "device" element with "name", "model",
    // "isUSB" and "portname"); false when the text holds none.
    static bool ParseSelectedItem(const std::wstring& data, DEV_INFO& device);
    // A device's current status: 1, or 0 when it cannot be read.
    int GetDeviceStatus(const DEV_INFO& device, DeviceStatusEntry& entry);

    StateControl m_state_mgr;

    // Waits until the device reader has nothing left to do (tests).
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
    // What a device's last reading answers the page's questions with, so that no page call waits
    // on a device.
    struct Reading {
        bool answered = false;
        bool hasNode = false;
        std::wstring node;
        int raw = 0;
        bool lowToner = false;
    };
    // The map's devices into the list element (each replacing the element of its name or address;
    // the devices the alerts wrote stay; one that did not answer says so), the file saved; true
    // when that changed the file.
    bool WriteSortedList();
    // The map's entries read anew (or, with `saved`, the saved device list's), one after another on
    // the reader, the list written and the page reloaded as each is read.
    void Refresh(bool saved);
    // One device read into the map and its reading kept; false when it did not answer.
    bool ReadInto(const DEV_INFO& device);
    // The device read on the device reader, then `then` run on the GUI thread; a read without a
    // follow-up is not queued twice.
    void QueueRead(const DEV_INFO& device, std::function<void()> then);
    // The last reading of the page's selected device; none when it was not read yet.
    bool FindReading(const DEV_INFO& device, Reading& reading);
    // The guide's page of a device's state from its reading.
    void TroubleShoot(const DEV_INFO& device, const Reading& reading);
    // Runs the work on the device reader, a thread of its own started on first use; false when the
    // reader is ending.
    bool Queue(std::function<void()> work);
    // The reader's loop: each piece of work in turn until it is stopped.
    void ReaderLoop();
    // Stops the reader after the device it reads, and joins it; no work waits for the GUI thread.
    void StopReader();
    // Drops the queued work and ends a load under way after its device, without waiting for it.
    void DropWork();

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
    std::map<std::wstring, Reading> readings_;
    std::set<std::wstring> pendingReads_;
    bool reading_ = false;
    std::atomic<IUIManager*> manager_{nullptr};
    // The device reader: its work, off the page's thread.
    std::mutex readerLock_;
    std::condition_variable readerWake_;
    std::condition_variable readerIdle_;
    std::deque<std::function<void()>> work_;
    bool busy_ = false;
    bool stopping_ = false;
    // Moves on when the work is dropped: a load under way ends after its device.
    std::atomic<unsigned> generation_{0};
    std::thread reader_;
    // Lives with the object: work posted to the GUI thread runs only while it does.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace Alert
