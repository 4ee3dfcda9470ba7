// What the alert program knows of a device from one device-task event: the event with its task's
// monitor record and data bytes (EventExecutive::Event), the device identity the record names and
// the level of its status bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "alertcore/DEV_INFO.h"
#include "alertcore/DeviceStatusEntry.h"
#include "common/TavTaskInfo.h"

namespace Alert {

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

    // The key of a device in the program's maps: its port for a USB device, else its address.
    static std::wstring DeviceKey(const DEV_INFO& device);
    // The level of status byte 0: "Info" (bit 0, before the others), "Warning" (bit 1), "Error"
    // (bit 2); the text is left as it was without a level bit.
    static void LevelOf(const unsigned char status[8], std::wstring& level);
};

} // namespace Alert
