// The screen-print program's callback of the device-task server. A USB-print task's event carries
// the printer's reply to its screen-print and power-off request: byte 7 asks for the whole screen (1)
// or the active window (2), byte 6 = 1 is an auto-power-off notice, which is stored and shown by the
// tray configurator's balloon. A tray-message task's event (the user acted on that balloon) starts
// the main program on the stored port.
#pragma once

#include <common/TavTaskNotifyCallback.h>
#include <plat/com_localserver.h>

#include <string>

class CTavTaskNotifyCallback : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    // The names of the registry values and programs, from the OEM description; the object holds a
    // lock on the program's module, when there is one, while it lives.
    explicit CTavTaskNotifyCallback(plat::com::LocalServerModule* module = nullptr);
    ~CTavTaskNotifyCallback() override;

    // S_OK when the event was handled or needed nothing; E_FAIL without a task, for a monitor record
    // that cannot be read or is shorter than 12 bytes, a USB-print record without its device text or
    // port, or event data that cannot be read.
    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override;
    // Nothing; S_OK.
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override;

private:
    // Starts the main program with "/T=2" "/P=<stored port>" and sets the balloon's time to 0.
    void TrayMessageAction();
    // Stores the port and device text and starts the tray configurator for its balloon.
    void AutoPowerOffNotice(const std::wstring& portName, const std::wstring& deviceText);

    plat::com::LocalServerModule* m_module;
    std::wstring m_root;           // "HKCU"
    std::wstring m_productKey;     // the product's per-user key
    std::wstring m_userKey;        // the per-user key (not used further)
    std::wstring m_productName;    // (not used further)
    std::wstring m_applicationExe; // the main program's file name
    std::wstring m_pennantExe;     // the tray configurator's file name
    std::wstring m_basePath;       // m_root + "\" + m_productKey
    std::wstring m_portNumberPath;
    std::wstring m_modelNamePath;
    std::wstring m_balloonTimePath;
};
