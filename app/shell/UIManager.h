// The process-wide UI manager. For now it keeps the selected device that the device list hands it.
#pragma once

#include <mutex>

#include "common/DeviceData.h"

class UIManager {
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

private:
    std::mutex lock_;
    DeviceData selected_;
    int selectedValid_ = 0;
};
