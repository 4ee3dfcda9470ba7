// The device settings manager: the selected device's configuration document.
#pragma once

#include <string>

namespace QVR::DevSett {

class DeviceSettingsMgr {
public:
    // The process-wide manager, created on first call.
    static DeviceSettingsMgr* Instance();
    // Deletes the process-wide manager.
    static void DestroyInstance();

    // The selected network device's configuration document ("/QVR/QVR.XML") as text; empty when
    // the device does not deliver it or is not a network device.
    void FetchDeviceDocument(std::wstring& text);
};

} // namespace QVR::DevSett
