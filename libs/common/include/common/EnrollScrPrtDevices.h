// Registers the screen-print task of a USB device with the device-task server: a USB monitor
// record that watches the printer port and an action record that starts the screen-print program.
// It also sends the one-shot notice to the live-update server.
#pragma once

#include <cstdint>
#include <string>

#include "plat/com.h"
#include "plat/types.h"

// The screen-print program's task-notification class, started on the task's events.
inline constexpr CLSID CLSID_ScreenPrintNotify = plat::com::guid("{C2998D82-0650-445E-8DD5-24885C9BBDD3}");
// The live-update server's class.
inline constexpr CLSID CLSID_LiveUpdateNotify = plat::com::guid("{A7E1AFE4-2509-44DF-A6D7-9A4518FD8680}");

class EnrollScrPrtDevices {
public:
    static constexpr ULONG kMonitorSize = 1844;
    static constexpr ULONG kActionSize = 44;
    static constexpr ULONG TAV_MONITOR_TYPE_USB_PRINT = 0x20001;
    // The task number of the live-update notice.
    static constexpr ULONG kLiveUpdateTask = 23;

    // The device's abilities, set before a task is asked for.
    void SetScreenPrint(std::uint32_t flag) { m_screenPrint = flag; }
    void SetAutoPowerOff(std::uint32_t flag) { m_autoPowerOff = flag; }
    std::uint32_t ScreenPrint() const { return m_screenPrint; }
    std::uint32_t AutoPowerOff() const { return m_autoPowerOff; }
    // The outcome of the last attempt: the server's creation, else its task creation.
    HRESULT Result() const { return m_result; }

    // Builds both records and asks the server for the task; the task number goes to `taskId` when
    // the server made one. True only then: a missing or refusing server leaves the id as it was.
    bool CreateTask(const std::wstring& portName, const std::wstring& modelName, std::int32_t* taskId);
    // Asks the server to delete the task of that number (one below 1 is none); true when it did.
    bool DeleteTask(std::int32_t taskId);
    // Writes the USB monitor record; false (nothing written) for a null buffer or a size below 1844.
    bool FillTavUSBMonitor(BYTE* buffer, ULONG* size, const std::wstring& portName,
                           const std::wstring& modelName);
    // Writes the action record; false for a null buffer or a size below 44.
    bool FillTavAction(BYTE* buffer, ULONG* size);
    // Tells the live-update server (task 23, data 0, no task object); true when it took the notice.
    bool NotifyLiveUpdate();

private:
    HRESULT m_result = S_OK;
    std::uint32_t m_autoPowerOff = 0;
    std::uint32_t m_screenPrint = 0;
};
