// What the alert program knows of a device from one device-task event: the event with its task's
// monitor record and data bytes (EventExecutive::Event), the device identity the record names and
// the level of its status bytes.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "alertcore/DEV_INFO.h"
#include "alertcore/DeviceStatusEntry.h"
#include "alertcore/NWAlDeviceIO.h"
#include "alertcore/SMXMLHelper.h"
#include "common/TavTaskInfo.h"

namespace Alert {

struct AlertWindowInfo;

class EventExecutive {
public:
    // One task event: the task's monitor record and its 8 data bytes.
    class Event {
    public:
        static constexpr ULONG kRecordSize = 4096;
        static constexpr ULONG kMinRecordSize = 12;

        // Stores the call, reads the record and (result not tested) the data bytes; true once the
        // record was read.
        bool Initialize(ITavTaskInfo* task, ULONG taskId, ULONG data);
        // The record from the task: at least 12 bytes. On failure the task is dropped.
        bool GetMonitor();
        // The data bytes (8 zero bytes kept when they cannot be read).
        bool GetMonitorData();
        // The identity the record names by its type; false for a record shorter than its type's.
        bool GetDevInfo(DEV_INFO& device) const;
        // Sets the information bit of the record's status mask and writes the record back, while the
        // device reports a warning or an error; false otherwise.
        bool RegisterForInformationStatus(const unsigned char status[8]);
        // Clears the information bit (bits 1 and 2 kept) once the device is back to information,
        // writes the record back and calls `removeDevice`; false otherwise.
        bool UnregisterForInformationStatus(const unsigned char status[8],
                                            const std::function<void()>& removeDevice);
        // The identity and the data bytes as an entry: 1.
        int GetAlertXMLNode(DeviceStatusEntry& entry) const;

        ULONG TaskId() const { return taskId_; }
        ULONG Data() const { return data_; }
        std::uint32_t MonitorType() const { return type_; }
        bool Success() const { return success_; }
        const unsigned char* DataBytes() const { return hasData_ ? bytes_ : nullptr; }
        const std::vector<BYTE>& Record() const { return record_; }

    private:
        // The mask byte's offset for the record's type; 0 for a type without one.
        std::size_t MaskOffset() const;

        ITavTaskInfo* task_ = nullptr;
        ULONG taskId_ = 0;
        ULONG data_ = 0;
        std::vector<BYTE> record_ = std::vector<BYTE>(kRecordSize, 0);
        unsigned char bytes_[8] = {};
        bool hasData_ = false;
        std::uint32_t type_ = 0;
        bool success_ = false;
    };

    // How the device is reached.
    enum DeviceKind : int { kUsb = 0, kNetwork = 1, kOther = 2, kUnknown = 3 };

    EventExecutive() = default;
    EventExecutive(const EventExecutive&) = delete;
    EventExecutive& operator=(const EventExecutive&) = delete;
    virtual ~EventExecutive() = default;

    // Takes the event and the identity its record names; with `identityOnly` the identity's
    // result, else the device is opened, its identity completed and its status document found: 1.
    int Initialize(Event event, bool identityOnly);
    // The own device's status bytes (into the caller's zeroed 8 bytes), the level of byte 0 (kept
    // without a level bit) and the status string; false when the device cannot be read.
    bool GetNewState(std::wstring& statusString, unsigned char status[8], std::wstring& level);
    // The same for a given device, by its USB flag.
    bool GetNewState(std::wstring& statusString, std::wstring& level, unsigned char status[8],
                     DEV_INFO device);
    // The own device's status type " WARNING" (or low toner), " ERROR" and " Info"; an unreadable
    // device counts as information.
    bool IsWarningState();
    bool IsErrorState();
    bool IsInfoState();
    // The event's entry with its status string and display name: 1.
    int GetAlertXMLNode(const Event& event, DeviceStatusEntry& entry);
    // The entry's full model name from the saved device list of the main application; `name` the
    // name to show ("fullmodelname", else "printername"). Nothing changes without a match.
    void GetFullModelNameFromConfig(DeviceStatusEntry& entry, std::wstring& name);
    // The name the alert list shows (the model's) and the device's own name (the saved list's for
    // its address or port, else its queue's).
    void FillDisplayName(DeviceStatusEntry& entry);
    // Whether a print job of the device is still pending, in the spooler's queue or the device's.
    bool isJobInJobTable();

    // What the own device's alert window shows: 1.
    int GetXMLInfo(AlertWindowInfo& info);

    // Alert windows and the alert list (the program's threads).
    int ShowEventWindow();
    bool HideEventWindow();
    int ShowAlertList(int showOnly, int needUpdate, int fromTray);
    int RemoveCurrentDevice();
    int UpdateAlertList();

    // The device identity and its kind.
    const DEV_INFO& Device() const { return device_; }
    int Kind() const { return kind_; }
    // A copy of the current event, under the lock.
    Event CurrentEvent();

    // The key of a device in the program's maps: its port for a USB device, else its address.
    static std::wstring DeviceKey(const DEV_INFO& device);
    // The level of status byte 0: "Info" (bit 0, before the others), "Warning" (bit 1), "Error"
    // (bit 2); the text is left as it was without a level bit.
    static void LevelOf(const unsigned char status[8], std::wstring& level);

protected:
    // Reads the status bytes of a device; false when it cannot be opened or read.
    virtual bool ReadStatus(const DEV_INFO& device, bool usb, bool byPort, unsigned char status[8]);

private:
    // The status type of the own device's current state; false when it cannot be read.
    bool StatusType(std::wstring& type, int& lowToner);

    std::mutex lock_;
    NWAlDeviceIO session_;
    DEV_INFO device_;
    SMXMLHelper helper_;
    int kind_ = kUnknown;
    Event event_;
};

} // namespace Alert
