// Registers the screen-print task of a USB device with the device-task server: a USB monitor
// record that watches the printer port and an action record that starts the screen-print program.
#pragma once

#include <cstdint>
#include <string>

#include "plat/types.h"

class EnrollScrPrtDevices {
public:
    static constexpr ULONG kMonitorSize = 1844;
    static constexpr ULONG kActionSize = 44;

    // The device's abilities, set before a task is asked for.
    void SetScreenPrint(std::uint32_t flag) { m_screenPrint = flag; }
    void SetAutoPowerOff(std::uint32_t flag) { m_autoPowerOff = flag; }
    std::uint32_t ScreenPrint() const { return m_screenPrint; }
    std::uint32_t AutoPowerOff() const { return m_autoPowerOff; }
    HRESULT Result() const { return m_result; }

    // Builds both records and asks the server for the task; the task number goes to `taskId` when
    // the server made one. True when both records could be built.
    bool CreateTask(const std::wstring& portName, const std::wstring& modelName, std::int32_t* taskId);
    // Writes the USB monitor record; false (nothing written) for a null buffer or a size below 1844.
    bool FillTavUSBMonitor(BYTE* buffer, ULONG* size, const std::wstring& portName,
                           const std::wstring& modelName);
    // Writes the action record; false for a null buffer or a size below 44.
    bool FillTavAction(BYTE* buffer, ULONG* size);

private:
    HRESULT m_result = S_OK;
    std::uint32_t m_autoPowerOff = 0;
    std::uint32_t m_screenPrint = 0;
};
