// The alert conditions of each device between two DeviceAlert ticks and the set before: a tick
// with a new condition starts the tray configurator's balloon, a tick without one may end the
// program (not while the alert list is shown or an alert window's job is queued). The conditions last seen are kept in AlertList.xml's DevStates. Every operation holds
// the object's lock; the file is edited under the alert list file lock.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "alertcore/DeviceAlertState.h"

namespace Alert {

class StateControl {
public:
    // What a tick may do besides keeping the states.
    struct Hooks {
        // Whether the alert list is on screen (the UI manager by default).
        std::function<bool()> alertListVisible;
        // Whether the device of an open alert window still holds a job of this user's: the window,
        // and so the program, stays while one does.
        std::function<bool()> jobPending;
        // Starts the balloon (the tray configurator "/show_ballon /i" by default).
        std::function<void()> showBalloon;
        // Ends the program.
        std::function<void()> quit;
        // A device's state reached the alert list's device list: the list is shown and updated.
        std::function<void(const DeviceStatusEntry&)> showAlertList;
    };

    // The page folder's AlertList.xml.
    explicit StateControl(Hooks hooks);
    // Another file (tests).
    StateControl(std::filesystem::path file, Hooks hooks);

    // Adds one condition of the device: S_OK when the state took it, E_FAIL otherwise (an
    // information condition that cleared the state removes it).
    HRESULT Update(const std::wstring& key, const unsigned char status[8], const std::wstring& text,
                   const DeviceStatusEntry& entry);
    // The DeviceAlert tick: current conditions become the stored ones; 0.
    int updateAllStates();
    // Empties every state; 0.
    int clearAllStates();
    // The device's stored state: S_OK, or E_FAIL when there is none.
    HRESULT getState(const std::wstring& key, DeviceAlertState& out);
    // Empties the device's states; 0.
    int removeState(const std::wstring& key);
    // Writes the stored states to DevStates (save) or reads them (load); E_FAIL for neither, or when
    // the save fails (told in the journal; the file saved before stays).
    HRESULT SaveStates(bool load, bool save);
    // Reads the list's ticks and the stored states.
    HRESULT LoadSortedList();
    // The active items of a device's stored state (the alert list's info items).
    std::vector<AlertStatusItem> ActiveItems(const std::wstring& key);

    int Ticks() const { return ticks_; }
    bool AutoClose() const { return autoClose_; }
    bool Loaded() const { return loaded_; }
    // The current local time as "%Y:%m:%d:%H:%M:%S"; empty when it cannot be formatted.
    static std::wstring FormatStateTime();

private:
    // Moves the key's current state into the stored one; `changed` for a new condition.
    void updateState(const std::wstring& key, bool& changed);
    // Writes the device to the alert list's device list and shows the list.
    void notifyAlertList(const DeviceStatusEntry& entry);
    // Empties the key's states (the lock held).
    void removeStateLocked(const std::wstring& key);

    const std::filesystem::path file_;
    Hooks hooks_;
    std::recursive_mutex lock_;
    std::map<std::wstring, DeviceAlertState> current_;
    std::map<std::wstring, DeviceAlertState> stored_;
    bool loaded_ = false;
    int ticks_ = DeviceAlertState::kDefaultTicks;
    bool autoClose_ = true;
};

} // namespace Alert
